/*
 * Feeds arbitrary bytes to the wire and packet decoders and checks that whatever they accept has a
 * stable encoding. The first byte selects a decoder and its matching encoder, and the rest is the
 * body. Most choices go through one shared round trip, while the last also passes the encoding
 * through Qt's JSON library. The seeds carry the same leading byte, so their tags and the switch
 * must be changed together. No state is kept between inputs.
 */
#include "fuzz/wirefuzz.h"

#include "core/variant.h"
#include "data/packetcodec.h"
#include "wire/wire.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sup::fuzz {

namespace {

// The reader's name leads the message, so a report shows which decoder was at work.
[[noreturn]] void fault(const char *reader, const char *what)
{
    throw WireFuzzFault(std::string(reader) + ": " + what);
}

// Decodes, encodes, decodes the encoding again and encodes once more: the two encodings must be
// the same bytes (a value that does not survive its own codec would change on every hop).
template <class Decode, class Encode>
void roundTrip(const char *reader, const QByteArray &in, Decode decode, Encode encode)
{
    QByteArray first;
    try {
        // Encoding sits inside the same try, so one of the three known errors raised there also
        // counts as a refusal. Any other exception leaves through the caller.
        first = encode(decode(in));
    } catch (const WireError &) {
        return;
    } catch (const PacketError &) {
        return;
    } catch (const ConversionError &) {
        return;
    }
    QByteArray second;
    try {
        // The input is now our own output, so no refusal is acceptable here, not even with the
        // codec's own errors.
        second = encode(decode(first));
    } catch (const std::exception &e) {
        fault(reader, "its own encoding was refused");
    }
    // The first encoding is compared with the second, not with the input, because accepted input
    // may be laid out differently from what the encoder writes.
    if (first != second)
        fault(reader, "its encoding changed on a second pass");
}

} // namespace

void fuzzWireOne(const std::uint8_t *data, std::size_t size)
{
    // An empty input has no byte to select a reader. An input of one byte goes on with an empty
    // body.
    if (size == 0)
        return;
    const QByteArray in(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    // The remainder maps any byte to a case: 9 gives 2, the call reply. Tags 0 to 6 map to
    // themselves.
    switch (data[0] % 7) {
    case 0:
        roundTrip("call request", in, decodeCallRequest, encodeCallRequest);
        break;
    case 1:
        roundTrip("login request", in, decodeLoginRequest, encodeLoginRequest);
        break;
    case 2:
        roundTrip("call reply", in, decodeCallReply, encodeCallReply);
        break;
    case 3:
        roundTrip("login reply", in, decodeLoginReply, encodeLoginReply);
        break;
    case 4:
        roundTrip(
            "packet", in, [](const QByteArray &b) { return decodePacket(b); }, encodePacket);
        break;
    case 5:
        roundTrip(
            "value", in, [](const QByteArray &b) { return decodeVariant(b); }, encodeVariant);
        break;
    case 6: {
        // What the reader took must be plain JSON that another JSON library may lay out anew
        // (indented, members reordered) without changing what it means.
        DataPacket fast;
        try {
            fast = decodePacket(in);
        } catch (const PacketError &) {
            // A refusal ends the case without a fault, as in roundTrip().
            break;
        } catch (const ConversionError &) {
            break;
        }
        const QByteArray ours = encodePacket(fast);
        QJsonParseError pe{};
        const QJsonDocument doc = QJsonDocument::fromJson(ours, &pe);
        if (pe.error != QJsonParseError::NoError)
            fault("packet", "its encoding is not JSON");
        DataPacket rewritten;
        try {
            rewritten = decodePacket(doc.toJson(QJsonDocument::Indented));
        } catch (const std::exception &) {
            fault("packet", "the reader refused its own encoding laid out anew");
        }
        // Both sides come from encodePacket(), so a difference means that the new layout changed
        // the packet's content, not just its spacing.
        if (encodePacket(rewritten) != ours)
            fault("packet", "the encoding laid out anew reads as another packet");
        break;
    }
    }
}

QList<QByteArray> wireSeeds()
{
    DataPacket p;
    p.fields = {FieldDef{QStringLiteral("CDFILIAL"), FieldType::String, 4},
                FieldDef{QStringLiteral("VRPRECO"), FieldType::Float, 0},
                FieldDef{QStringLiteral("DTINI"), FieldType::DateTime, 0}};
    // The second row pairs non-ASCII text with null values, so the seeds cover both beside
    // ordinary values of each field type.
    p.rows = {{Variant(QStringLiteral("0001")), Variant(12.5),
               Variant(DateTime::fromQDateTime(QDateTime(QDate(2024, 3, 1), QTime(10, 0))))},
              {Variant(QStringLiteral("ç¤¥ø")), Variant(), Variant()}};
    CallRequest call;
    call.server = QStringLiteral("Sup03600.rdmCtrlPedColeta");
    call.method = QStringLiteral("GetPedColeta");
    // Arguments with and without the flag are mixed, and a whole packet and a nested list are
    // among the values.
    call.args = {WireArg{Variant(QStringLiteral("_0001_0002_")), false}, WireArg{Variant(qint64(7)), true},
                 WireArg{Variant(true), false}, WireArg{Variant(p), false},
                 WireArg{Variant(VariantList{Variant(1.5), Variant(QStringLiteral("x"))}), true}};
    CallReply ok;
    ok.ok = true;
    ok.result = Variant(p);
    ok.refs = {{1, Variant(qint64(8))}};
    LoginReply lr;
    lr.ok = true;
    lr.token = QStringLiteral("abc");
    lr.operador = QStringLiteral("OPER1");
    lr.lifetimeSeconds = 1800;
    // Puts the selector byte in front of the body, where fuzzWireOne() expects it.
    auto tagged = [](char tag, const QByteArray &b) { return QByteArray(1, tag) + b; };
    return {tagged(0, encodeCallRequest(call)),
            tagged(1, encodeLoginRequest({QStringLiteral("OPER1"), QStringLiteral("segredo")})),
            tagged(2, encodeCallReply(ok)),
            tagged(2, encodeCallReply(CallReply::failure(QStringLiteral("banco"), QStringLiteral("Falha")))),
            tagged(3, encodeLoginReply(lr)),
            tagged(4, encodePacket(p)),
            tagged(5, encodeVariant(Variant(VariantList{Variant(), Variant(p)}))),
            tagged(6, encodePacket(p))};
}

} // namespace sup::fuzz
