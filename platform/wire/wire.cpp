/*
 * Translates calls, replies, logins and errors between their structs and JSON bodies. Login and
 * error bodies go whole through QJsonDocument, while call bodies are cut into raw pieces
 * (topMembers for the object, arrayItems for its lists) and each value's own text is handed to the
 * packet codec. Those pieces are views that own nothing, so the body must stay alive and unchanged
 * until the last of them is decoded. A wrong shape ends in badShape, which raises WireError, and a
 * reply is marked ok only once all its parts have been read.
 */
#include "wire/wire.h"

#include "data/packetcodec.h"
#include "data/wirewriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace sup {

namespace {

// Serves the login bodies, whose members are plain texts and numbers. Text that does not parse
// gets errc::Json with the parser's reason and offset; a parsed array gets errc::Request.
QJsonObject parseObject(const QByteArray &body)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError)
        throw WireError(errc::Json,
                        QStringLiteral("Requisição inválida: o corpo não é JSON válido (%1, posição %2).")
                            .arg(err.errorString())
                            .arg(err.offset));
    if (!doc.isObject())
        throw WireError(errc::Request, QStringLiteral("Requisição inválida: esperado um objeto JSON."));
    return doc.object();
}

// Being noreturn, it can stand as the last statement of a function that returns a value, as in
// topMembers.
[[noreturn]] void badShape(const QString &what)
{
    throw WireError(errc::Request, QStringLiteral("Requisição inválida: %1.").arg(what));
}

// An absent key gives an undefined QJsonValue, which is not a string, so a missing member, a null
// and a number are all refused alike. An empty text passes.
QString requiredString(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        badShape(QStringLiteral("falta o texto \"%1\"").arg(QLatin1String(key)));
    return v.toString();
}

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray jsonString(const QString &text)
{
    // A one-element array gives the JSON escaping of the text; the brackets are dropped.
    QByteArray a = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// The members of the top-level object. A body that is not JSON at all is errc::Json; JSON
// that is not an object is errc::Request.
QList<QPair<QString, QByteArrayView>> topMembers(const QByteArray &body)
{
    // Only used to look at the first character. The untrimmed body is what gets split, because
    // views into this local copy would dangle after the return.
    const QByteArray trimmed = body.trimmed();
    if (trimmed.startsWith('{')) {
        try {
            return jsonObjectMembers(body);
        } catch (const PacketNestingError &) {
            // Well-formed JSON, only nested deeper than values may be.
            throw WireError(
                errc::Request,
                QStringLiteral("Requisição inválida: aninhamento profundo demais (mais de %1 níveis).")
                    .arg(kMaxValueNesting));
        } catch (const PacketError &e) {
            throw WireError(errc::Json, QStringLiteral("Requisição inválida: o corpo não é JSON válido (%1).")
                                            .arg(QString::fromUtf8(e.what())));
        }
    }
    // Valid JSON of another kind (an array, a text) is a wrong request; anything else is not
    // JSON. Wrapping in brackets lets the parser take a top-level scalar too.
    QJsonParseError err{};
    QJsonDocument::fromJson("[" + body + "]", &err);
    // The empty test is needed on its own: an empty body becomes "[]" once wrapped, and that
    // parses without error.
    if (trimmed.isEmpty() || err.error != QJsonParseError::NoError)
        throw WireError(errc::Json, QStringLiteral("Requisição inválida: o corpo não é JSON válido."));
    badShape(QStringLiteral("esperado um objeto JSON"));
}

QString stringMember(QByteArrayView raw, const char *key)
{
    // Wrapped in brackets like above, so that the parser accepts a lone string and undoes its
    // escapes.
    const QJsonDocument d = QJsonDocument::fromJson("[" + QByteArray(raw.data(), raw.size()) + "]");
    const QJsonValue v = d.array().at(0);
    if (!v.isString())
        badShape(QStringLiteral("falta o texto \"%1\"").arg(QLatin1String(key)));
    return v.toString();
}

// The raw texts of the elements of a JSON array already checked by the reader (strings may
// hold brackets and escaped quotes; nothing else needs care).
QList<QByteArrayView> arrayItems(QByteArrayView raw, const char *key)
{
    const char *p = raw.data();
    const char *end = p + raw.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    if (p == end || *p != '[')
        badShape(QStringLiteral("\"%1\" deve ser uma lista").arg(QLatin1String(key)));
    ++p;
    QList<QByteArrayView> items;
    // Counts only brackets opened inside the array, not its own. For [ {"a":[1,2]} , 3 ] the comma
    // between 1 and 2 is met at depth 2 and ignored, the one after the brace at depth 0 ends the
    // item, and the result is {"a":[1,2]} and 3.
    int depth = 0;
    bool inString = false;
    const char *start = nullptr;
    for (; p < end; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\')
                ++p;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        // Marks the first character of an item. A closing bracket or comma never starts one, so
        // "[]" gives an empty list.
        if (!start && depth == 0 && c != ']' && c != ',')
            start = p;
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // One counter serves braces and brackets together, which is enough because the text is
            // already known to be balanced.
            ++depth;
        } else if (c == '}' || (c == ']' && depth > 0)) {
            --depth;
        } else if ((c == ',' || c == ']') && depth == 0) {
            if (start) {
                // Blanks before the separator were skipped without ending the item, so they are
                // cut off here.
                const char *e = p;
                while (e > start && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\n' || e[-1] == '\r'))
                    --e;
                items.append(QByteArrayView(start, e - start));
                start = nullptr;
            }
            if (c == ']')
                break;
        }
    }
    return items;
}

// Turns the codec's two kinds of exception into errc::Request, with the place in front of the
// reason, such as "argumento 2: ...". Without this they would reach callers that expect WireError.
Variant valueFromRaw(QByteArrayView raw, const QString &where)
{
    try {
        return decodeVariant(raw);
    } catch (const PacketError &e) {
        badShape(QStringLiteral("%1: %2").arg(where, QString::fromStdString(e.what())));
    } catch (const ConversionError &e) {
        badShape(QStringLiteral("%1: %2").arg(where, QString::fromStdString(e.what())));
    }
}

} // namespace

// Joined as text because encodeVariant already returns JSON; only the server and method names need
// escaping here.
QByteArray encodeCallRequest(const CallRequest &request)
{
    QByteArray out;
    out += "{\"server\":" + jsonString(request.server) + ",\"method\":" + jsonString(request.method) +
           ",\"args\":[";
    for (int i = 0; i < request.args.size(); ++i) {
        if (i)
            out += ',';
        QByteArray v = encodeVariant(request.args.at(i).value);
        if (request.args.at(i).byRef) {
            // Relies on the encoded value being an object with at least one member: the text added
            // after the chop begins with a comma.
            v.chop(1); // the closing brace of the tagged value
            v += ",\"ref\":true}";
        }
        out += v;
    }
    out += "]}";
    return out;
}

// Members may come in any order and unknown ones are skipped. A request with no "args" is a call
// with no arguments.
CallRequest decodeCallRequest(const QByteArray &body)
{
    const auto members = topMembers(body);
    CallRequest r;
    // These flags tell an absent member from an empty text, which is accepted here.
    bool hasServer = false, hasMethod = false;
    for (const auto &[key, raw] : members) {
        if (key == QLatin1String("server")) {
            r.server = stringMember(raw, "server");
            hasServer = true;
        } else if (key == QLatin1String("method")) {
            r.method = stringMember(raw, "method");
            hasMethod = true;
        } else if (key == QLatin1String("args")) {
            const QList<QByteArrayView> items = arrayItems(raw, "args");
            r.args.reserve(items.size());
            for (int i = 0; i < items.size(); ++i) {
                // Counted from 1 for the user's message, unlike the positions in a reply's refs,
                // which start at 0.
                const QString where = QStringLiteral("argumento %1").arg(i + 1);
                bool byRef = false;
                QList<QPair<QString, QByteArrayView>> inner;
                try {
                    inner = jsonObjectMembers(items.at(i));
                } catch (const PacketError &) {
                    badShape(QStringLiteral("%1 sem tipo").arg(where));
                }
                for (const auto &[k, v] : inner)
                    if (k == QLatin1String("ref")) {
                        // Compares the raw JSON text, so only the bare words true and false pass;
                        // a quoted "true", 1 or null is refused.
                        if (v == "true")
                            byRef = true;
                        else if (v != "false")
                            badShape(QStringLiteral("%1: \"ref\" deve ser lógico").arg(where));
                    }
                // The whole item is decoded, its "ref" member included, so decodeVariant has to
                // put up with that extra member.
                r.args.append({valueFromRaw(items.at(i), where), byRef});
            }
        }
    }
    if (!hasServer)
        badShape(QStringLiteral("falta o texto \"server\""));
    if (!hasMethod)
        badShape(QStringLiteral("falta o texto \"method\""));
    return r;
}

// Gives {"error":{"code":...,"message":...}}, the same shape for failed calls and failed logins.
QByteArray encodeErrorBody(const QString &code, const QString &message)
{
    return compact({{QStringLiteral("error"),
                     QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}});
}

// Returns false, with both outputs untouched, for anything but an object whose "error" is an
// object with a text "message". A missing code is no obstacle and comes out empty. Either pointer
// may be null when the caller does not want that part.
bool decodeErrorBody(const QByteArray &body, QString *code, QString *message)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonValue e = doc.object().value(QLatin1String("error"));
    if (!e.isObject())
        return false;
    const QJsonObject eo = e.toObject();
    if (!eo.value(QLatin1String("message")).isString())
        return false;
    if (code)
        *code = eo.value(QLatin1String("code")).toString();
    if (message)
        *message = eo.value(QLatin1String("message")).toString();
    return true;
}

QByteArray encodeCallReply(const CallReply &reply)
{
    if (!reply.ok)
        return encodeErrorBody(reply.errorCode, reply.errorMessage);
    // The ok reply is written piece by piece into the sink: opening, result, then the refs with
    // the closing. The three calls must keep this order.
    ByteArraySink out;
    WireWriter w(out);
    w.beginReply();
    w.value(reply.result);
    w.endReply(reply.refs);
    return out.take();
}

// Empties its argument: the result and each reference value are moved out, which spares a copy of
// large packets.
CallReply callReplyOf(ReplyValues &&read)
{
    CallReply r;
    r.ok = true;
    r.result = std::move(read.result);
    for (auto &[index, value] : read.refs)
        r.refs.append({index, std::move(value)});
    return r;
}

CallReply decodeCallReply(const QByteArray &body)
{
    // The usual reply in one pass, its packets straight into the columns client datasets take;
    // an error body or a fault is read again below, which names it as before.
    try {
        // Local to the try block, so values read before a failure are dropped and the slower
        // reading below starts from nothing.
        ReplyValues fast;
        if (readReplyBody(body, fast))
            return callReplyOf(std::move(fast));
    } catch (const PacketError &) {
    } catch (const ConversionError &) {
    }
    const auto members = topMembers(body);
    CallReply r;
    bool hasResult = false;
    for (const auto &[key, raw] : members) {
        // An error ends the decoding at once, even when a result was read before it.
        if (key == QLatin1String("error")) {
            QString code, message;
            if (!decodeErrorBody(body, &code, &message))
                badShape(QStringLiteral("erro sem texto"));
            return CallReply::failure(code, message);
        }
        if (key == QLatin1String("result")) {
            r.result = valueFromRaw(raw, QStringLiteral("resultado"));
            hasResult = true;
        } else if (key == QLatin1String("refs")) {
            for (const QByteArrayView item : arrayItems(raw, "refs")) {
                // Stays -1 until a position is read, which the check after the loop takes as
                // missing.
                int index = -1;
                Variant value;
                bool hasValue = false;
                QList<QPair<QString, QByteArrayView>> inner;
                try {
                    inner = jsonObjectMembers(item);
                } catch (const PacketError &) {
                    badShape(QStringLiteral("referência inválida"));
                }
                for (const auto &[k, v] : inner) {
                    if (k == QLatin1String("index")) {
                        bool ok = false;
                        index = QByteArray(v.data(), v.size()).toInt(&ok);
                        // Bounds the position before it is used: -1, 10001 and 1.5 are all
                        // refused.
                        if (!ok || index < 0 || index > 10000)
                            badShape(QStringLiteral("referência sem posição"));
                    } else if (k == QLatin1String("value")) {
                        value = valueFromRaw(v, QStringLiteral("referência"));
                        hasValue = true;
                    }
                }
                if (index < 0 || !hasValue)
                    badShape(QStringLiteral("referência sem posição ou valor"));
                r.refs.append({index, std::move(value)});
            }
        }
    }
    // Refs alone do not make a reply; without this check a body such as {} would pass as a
    // successful call with no value.
    if (!hasResult)
        badShape(QStringLiteral("resposta sem \"result\""));
    r.ok = true;
    return r;
}

QByteArray encodeLoginRequest(const LoginRequest &request)
{
    return compact(
        {{QStringLiteral("operador"), request.operador}, {QStringLiteral("senha"), request.password}});
}

// Both texts must be present, though either may be empty; other members are ignored.
LoginRequest decodeLoginRequest(const QByteArray &body)
{
    const QJsonObject o = parseObject(body);
    return {requiredString(o, "operador"), requiredString(o, "senha")};
}

QByteArray encodeLoginReply(const LoginReply &reply)
{
    if (!reply.ok)
        return encodeErrorBody(reply.errorCode, reply.errorMessage);
    return compact({{QStringLiteral("token"), reply.token},
                    {QStringLiteral("operador"), reply.operador},
                    {QStringLiteral("lifetime"), reply.lifetimeSeconds}});
}

// Unlike decodeErrorBody, it accepts an error with no message and returns it as a failed reply.
// Otherwise only the token is required: a missing operator becomes an empty text and a missing
// lifetime 0.
LoginReply decodeLoginReply(const QByteArray &body)
{
    const QJsonObject o = parseObject(body);
    LoginReply r;
    const QJsonValue e = o.value(QLatin1String("error"));
    if (e.isObject()) {
        r.errorCode = e.toObject().value(QLatin1String("code")).toString();
        r.errorMessage = e.toObject().value(QLatin1String("message")).toString();
        return r;
    }
    r.token = requiredString(o, "token");
    r.operador = o.value(QLatin1String("operador")).toString();
    r.lifetimeSeconds = o.value(QLatin1String("lifetime")).toInt();
    // Set last, after requiredString has had its chance to raise.
    r.ok = true;
    return r;
}

} // namespace sup
