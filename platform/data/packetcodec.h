#pragma once
// The wire form of values and data packets (documented in docs/protocol.md). The same codec
// serves server calls, the item cache and deltas. Malformed input raises PacketError; it never
// crashes and never yields a half-read packet.
#include "core/packet.h"
#include "core/variant.h"
#include "data/data_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <stdexcept>

namespace sup {

class SUP_DATA_EXPORT PacketError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Whole documents, compact UTF-8 JSON, written and read in one pass without a JSON tree (big
// packets are the common case). The reader takes any JSON layout: blanks, any member order,
// unknown keys. A value is tagged: {"type": "...", "value": ...}; null is {"type": "null"}.
SUP_DATA_EXPORT QByteArray encodePacket(const DataPacket &packet);
SUP_DATA_EXPORT DataPacket decodePacket(QByteArrayView bytes);
SUP_DATA_EXPORT QByteArray encodeVariant(const Variant &value);
SUP_DATA_EXPORT Variant decodeVariant(QByteArrayView bytes);

// As decodeVariant, but every packet comes as columns ready for client datasets
// (Variant::packetColumns; toPacket still gives its rows): what a client reads results with.
SUP_DATA_EXPORT Variant decodeVariantColumns(QByteArrayView bytes);

// A successful call reply {"result": ..., "refs": [{"index": n, "value": ...}]} read in one pass,
// its packets straight into columns (as decodeVariantColumns). False, or PacketError, for
// anything else (an error body, a repeated or missing member, a malformed value); the caller
// then reads the body the strict way, which names the fault.
struct ReplyBody
{
    Variant result;
    QList<QPair<int, Variant>> refs;
};
SUP_DATA_EXPORT bool readReplyBody(QByteArrayView bytes, ReplyBody &out);

// The members of a JSON object document as raw texts, in document order, so that an envelope
// can hand a big member to decodeVariant or decodePacket without building a tree.
SUP_DATA_EXPORT QList<QPair<QString, QByteArrayView>> jsonObjectMembers(QByteArrayView bytes);

} // namespace sup
