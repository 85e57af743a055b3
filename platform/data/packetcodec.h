#pragma once
// The wire form of values and data packets (documented in docs/protocol.md). The same codec
// serves server calls, the item cache and deltas. Malformed input raises PacketError; it never
// crashes and never yields a half-read packet.
#include "core/packet.h"
#include "core/variant.h"

#include <QByteArray>
#include <QJsonValue>
#include <stdexcept>

namespace sup {

class PacketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QJsonValue packetToJson(const DataPacket &packet);
DataPacket packetFromJson(const QJsonValue &json);

// Tagged value: {"type": "...", "value": ...}; null is {"type": "null"}.
QJsonValue variantToJson(const Variant &value);
Variant variantFromJson(const QJsonValue &json);

// Whole documents, compact UTF-8 JSON.
QByteArray encodePacket(const DataPacket &packet);
DataPacket decodePacket(const QByteArray &bytes);

} // namespace sup
