/*
 * Converts calls, logins and their replies to compact JSON bodies and back. Each throwing decoder
 * first parses the body into an object, then checks its keys and hands call values to the packet
 * codec, so malformed input surfaces as a WireError with a text for the user. Failed replies of
 * both kinds share one shape, an "error" object with code and message, which the reply decoders
 * look for before they expect any result. No state is kept between calls.
 */
#include "net/wire.h"

#include "data/packetcodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace sup {

namespace {

// Two failures are kept apart: text that does not parse gives errc::Json with the position, while
// valid JSON of another shape, such as [1], gives errc::Request.
QJsonObject parseObject(const QByteArray &body)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError)
        throw WireError(errc::Json, QStringLiteral("Requisição inválida: o corpo não é JSON válido (%1, posição %2).")
                                        .arg(err.errorString())
                                        .arg(err.offset));
    if (!doc.isObject())
        throw WireError(errc::Request, QStringLiteral("Requisição inválida: esperado um objeto JSON."));
    return doc.object();
}

// The noreturn mark matters to valueFrom, whose catch branches end here without returning a value.
[[noreturn]] void badShape(const QString &what)
{
    throw WireError(errc::Request, QStringLiteral("Requisição inválida: %1.").arg(what));
}

// A missing key reads as undefined, which is not a string either, so absent and wrongly typed
// values get the same message. An empty string passes.
QString requiredString(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        badShape(QStringLiteral("falta o texto \"%1\"").arg(QLatin1String(key)));
    return v.toString();
}

QByteArray compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Both exception types of the codec are turned into a WireError here, prefixed with the place, for
// example "argumento 2: ...", so callers have one type to catch.
Variant valueFrom(const QJsonValue &j, const QString &where)
{
    try {
        return variantFromJson(j);
    } catch (const PacketError &e) {
        badShape(QStringLiteral("%1: %2").arg(where, QString::fromStdString(e.what())));
    } catch (const ConversionError &e) {
        badShape(QStringLiteral("%1: %2").arg(where, QString::fromStdString(e.what())));
    }
}

} // namespace

QByteArray encodeCallRequest(const CallRequest &request)
{
    QJsonArray args;
    for (const WireArg &a : request.args) {
        // The flag sits in the same object as the encoded value and is written only when true; the
        // decoder takes its absence as false.
        QJsonObject o = variantToJson(a.value).toObject();
        if (a.byRef)
            o.insert(QStringLiteral("ref"), true);
        args.append(o);
    }
    return compact({{QStringLiteral("server"), request.server},
                    {QStringLiteral("method"), request.method},
                    {QStringLiteral("args"), args}});
}

CallRequest decodeCallRequest(const QByteArray &body)
{
    const QJsonObject o = parseObject(body);
    CallRequest r;
    r.server = requiredString(o, "server");
    r.method = requiredString(o, "method");
    const QJsonValue args = o.value(QLatin1String("args"));
    // A missing "args" means a call without arguments, since toArray() of an undefined value is
    // empty. An explicit null is refused.
    if (!args.isUndefined() && !args.isArray())
        badShape(QStringLiteral("\"args\" deve ser uma lista"));
    int i = 0;
    for (const QJsonValue &a : args.toArray()) {
        // Incremented before the checks, so messages count arguments from 1.
        ++i;
        if (!a.isObject())
            badShape(QStringLiteral("argumento %1 sem tipo").arg(i));
        // Tested explicitly because toBool(false) would quietly read a value such as 1 as false,
        // and the argument would lose its by-reference mark.
        const QJsonValue ref = a.toObject().value(QLatin1String("ref"));
        if (!ref.isUndefined() && !ref.isBool())
            badShape(QStringLiteral("argumento %1: \"ref\" deve ser lógico").arg(i));
        r.args.append({valueFrom(a, QStringLiteral("argumento %1").arg(i)), ref.toBool(false)});
    }
    return r;
}

QByteArray encodeErrorBody(const QString &code, const QString &message)
{
    return compact({{QStringLiteral("error"),
                     QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}});
}

// Unlike the other decoders this one reports failure by returning false, and then leaves both
// outputs untouched. The message must be a string; a missing code becomes empty. Either pointer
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
    // A failed reply carries the error alone; result and refs are dropped.
    if (!reply.ok)
        return encodeErrorBody(reply.errorCode, reply.errorMessage);
    QJsonArray refs;
    // Each value travels with its index, so the list need not cover every position.
    for (const auto &[index, value] : reply.refs)
        refs.append(QJsonObject{{QStringLiteral("index"), index}, {QStringLiteral("value"), variantToJson(value)}});
    return compact({{QStringLiteral("result"), variantToJson(reply.result)}, {QStringLiteral("refs"), refs}});
}

CallReply decodeCallReply(const QByteArray &body)
{
    const QJsonObject o = parseObject(body);
    const QJsonValue e = o.value(QLatin1String("error"));
    // Must come before the "result" check, because an error body has no result and would be
    // refused as malformed.
    if (e.isObject()) {
        const QJsonObject eo = e.toObject();
        return CallReply::failure(eo.value(QLatin1String("code")).toString(),
                                  eo.value(QLatin1String("message")).toString());
    }
    CallReply r;
    // Tests presence rather than value, so that a "result" of null still reaches the codec and
    // only an absent key is refused here.
    if (!o.contains(QLatin1String("result")))
        badShape(QStringLiteral("resposta sem \"result\""));
    r.result = valueFrom(o.value(QLatin1String("result")), QStringLiteral("resultado"));
    const QJsonValue refs = o.value(QLatin1String("refs"));
    if (!refs.isUndefined() && !refs.isArray())
        badShape(QStringLiteral("\"refs\" deve ser uma lista"));
    for (const QJsonValue &ref : refs.toArray()) {
        const QJsonObject ro = ref.toObject();
        const QJsonValue idx = ro.value(QLatin1String("index"));
        // An entry that is not an object becomes an empty one and fails here too, as its index is
        // undefined. Both limits are accepted: 0 and 10000 pass, -1 and 10001 do not.
        if (!idx.isDouble() || idx.toDouble() < 0 || idx.toDouble() > 10000)
            badShape(QStringLiteral("referência sem posição"));
        r.refs.append({idx.toInt(), valueFrom(ro.value(QLatin1String("value")), QStringLiteral("referência"))});
    }
    r.ok = true;
    return r;
}

QByteArray encodeLoginRequest(const LoginRequest &request)
{
    return compact({{QStringLiteral("operador"), request.operador}, {QStringLiteral("senha"), request.password}});
}

LoginRequest decodeLoginRequest(const QByteArray &body)
{
    const QJsonObject o = parseObject(body);
    // Braced initializers run left to right, so when both keys are missing the operator is the one
    // reported.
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

LoginReply decodeLoginReply(const QByteArray &body)
{
    const QJsonObject o = parseObject(body);
    LoginReply r;
    const QJsonValue e = o.value(QLatin1String("error"));
    // Returns before ok is set, so the caller sees the failure with its code and message.
    if (e.isObject()) {
        r.errorCode = e.toObject().value(QLatin1String("code")).toString();
        r.errorMessage = e.toObject().value(QLatin1String("message")).toString();
        return r;
    }
    r.token = requiredString(o, "token");
    // Only the token is indispensable. A missing operator or lifetime becomes an empty text or 0
    // without an error.
    r.operador = o.value(QLatin1String("operador")).toString();
    r.lifetimeSeconds = o.value(QLatin1String("lifetime")).toInt();
    r.ok = true;
    return r;
}

} // namespace sup
