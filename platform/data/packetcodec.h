#pragma once
// The wire form of values and data packets (documented in docs/protocol.md). The same codec
// serves server calls, the item cache and deltas. Malformed input raises PacketError; it never
// crashes and never yields a half-read packet.
#include "core/packet.h"
#include "core/variant.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <stdexcept>

namespace sup {

class PacketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whole documents, compact UTF-8 JSON, written and read in one pass without a JSON tree (big
// packets are the common case). The reader takes any JSON layout: blanks, any member order,
// unknown keys. A value is tagged: {"type": "...", "value": ...}; null is {"type": "null"}.
QByteArray encodePacket(const DataPacket &packet);
DataPacket decodePacket(QByteArrayView bytes);
QByteArray encodeVariant(const Variant &value);
Variant decodeVariant(QByteArrayView bytes);

// The members of a JSON object document as raw texts, in document order, so that an envelope
// can hand a big member to decodeVariant or decodePacket without building a tree.
QList<QPair<QString, QByteArrayView>> jsonObjectMembers(QByteArrayView bytes);


} // namespace sup
