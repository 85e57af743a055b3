#include "data/packetcodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>

namespace sup {

namespace {

[[noreturn]] void bad(const QString &what)
{
    throw PacketError(QStringLiteral("Pacote de dados inválido: %1.").arg(what).toStdString());
}

// "yyyy-MM-ddTHH:mm:ss.zzz" written from the parts: no formatter, no time zone.
QString isoText(DateTime value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    char buf[32];
    const int y = d.year();
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y < 0 ? 0 : y, d.month(), d.day(),
                  t.hour(), t.minute(), t.second(), t.msec());
    return QString::fromLatin1(buf);
}

// An integral JSON number that fits in 64 bits; fractions and huge values are refused.
bool jsonInteger(const QJsonValue &j, qint64 &out)
{
    if (!j.isDouble())
        return false;
    const qint64 a = j.toInteger(0);
    const qint64 b = j.toInteger(1);
    if (a != b)
        return false;
    out = a;
    return true;
}

Variant cellFromJson(const QJsonValue &j, FieldType type, const QString &field)
{
    if (j.isNull())
        return Variant();
    switch (type) {
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
        if (!j.isString())
            bad(QStringLiteral("o campo %1 espera texto").arg(field));
        return j.toString();
    case FieldType::Integer: {
        qint64 i = 0;
        if (!jsonInteger(j, i))
            bad(QStringLiteral("o campo %1 espera inteiro").arg(field));
        return i;
    }
    case FieldType::Float:
        if (!j.isDouble())
            bad(QStringLiteral("o campo %1 espera número").arg(field));
        return j.toDouble();
    case FieldType::DateTime: {
        DateTime d;
        if (!j.isString() || !parseIsoDateTime(j.toString(), d))
            bad(QStringLiteral("o campo %1 espera data/hora").arg(field));
        return d;
    }
    case FieldType::Boolean:
        if (!j.isBool())
            bad(QStringLiteral("o campo %1 espera lógico").arg(field));
        return j.toBool();
    }
    return Variant();
}

} // namespace

QJsonValue packetToJson(const DataPacket &packet)
{
    // Qt's parser builds a big tree several times faster than a tree grows value by value, so
    // the tree is read back from the one-pass text (which also checks the packet).
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(encodePacket(packet), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        bad(QStringLiteral("JSON malformado (%1)").arg(err.errorString()));
    return doc.object();
}

DataPacket packetFromJson(const QJsonValue &json)
{
    if (!json.isObject())
        bad(QStringLiteral("esperado um objeto"));
    const QJsonObject o = json.toObject();
    const QJsonValue fv = o.value(QLatin1String("fields"));
    const QJsonValue rv = o.value(QLatin1String("rows"));
    if (!fv.isArray() || !rv.isArray())
        bad(QStringLiteral("faltam \"fields\" ou \"rows\""));
    DataPacket p;
    const QJsonArray fields = fv.toArray();
    p.fields.reserve(fields.size());
    for (const QJsonValue &f : fields) {
        if (!f.isObject())
            bad(QStringLiteral("definição de campo inválida"));
        const QJsonObject fo = f.toObject();
        FieldDef d;
        d.name = fo.value(QLatin1String("name")).toString();
        if (d.name.isEmpty())
            bad(QStringLiteral("campo sem nome"));
        if (!fieldTypeFromName(fo.value(QLatin1String("type")).toString(), d.type))
            bad(QStringLiteral("tipo desconhecido no campo %1").arg(d.name));
        const QJsonValue size = fo.value(QLatin1String("size"));
        if (!size.isUndefined()) {
            if (!size.isDouble() || size.toDouble() < 0 || size.toDouble() > 1e9)
                bad(QStringLiteral("tamanho inválido no campo %1").arg(d.name));
            d.size = size.toInt();
        }
        d.required = fo.value(QLatin1String("required")).toBool(false);
        if (p.fieldIndex(d.name) >= 0)
            bad(QStringLiteral("campo repetido %1").arg(d.name));
        p.fields.append(d);
    }
    const QJsonArray rows = rv.toArray();
    p.rows.reserve(rows.size());
    for (const QJsonValue &r : rows) {
        if (!r.isArray())
            bad(QStringLiteral("linha inválida"));
        const QJsonArray ra = r.toArray();
        if (ra.size() != p.fields.size())
            bad(QStringLiteral("linha com %1 valores para %2 campos").arg(ra.size()).arg(p.fields.size()));
        QList<Variant> row;
        row.reserve(ra.size());
        for (int i = 0; i < ra.size(); ++i)
            row.append(cellFromJson(ra.at(i), p.fields.at(i).type, p.fields.at(i).name));
        p.rows.append(std::move(row));
    }
    const QJsonValue kv = o.value(QLatin1String("kinds"));
    if (!kv.isUndefined()) {
        if (!kv.isArray() || kv.toArray().size() != p.rows.size())
            bad(QStringLiteral("tipos de linha não correspondem às linhas"));
        for (const QJsonValue &k : kv.toArray()) {
            RowKind kind;
            if (!rowKindFromName(k.toString(), kind))
                bad(QStringLiteral("tipo de linha desconhecido"));
            p.kinds.append(kind);
        }
    }
    return p;
}

QJsonValue variantToJson(const Variant &v)
{
    const auto tagged = [](const char *type, const QJsonValue &value) {
        return QJsonObject{{QStringLiteral("type"), QLatin1String(type)}, {QStringLiteral("value"), value}};
    };
    switch (v.type()) {
    case Variant::Type::Null: return QJsonObject{{QStringLiteral("type"), QStringLiteral("null")}};
    case Variant::Type::String: return tagged("string", v.toString());
    case Variant::Type::Integer: return tagged("integer", QJsonValue(v.toInt()));
    case Variant::Type::Double: {
        if (!std::isfinite(v.toDouble()))
            bad(QStringLiteral("número não finito"));
        return tagged("double", v.toDouble());
    }
    case Variant::Type::Boolean: return tagged("boolean", v.toBool());
    case Variant::Type::DateTime: return tagged("datetime", isoText(v.toDateTime()));
    case Variant::Type::Packet: return tagged("packet", packetToJson(v.toPacket()));
    case Variant::Type::Array: {
        QJsonArray a;
        for (const Variant &e : v.toArray())
            a.append(variantToJson(e));
        return tagged("array", a);
    }
    }
    return QJsonValue();
}

Variant variantFromJson(const QJsonValue &json)
{
    if (!json.isObject())
        bad(QStringLiteral("valor sem tipo"));
    const QJsonObject o = json.toObject();
    const QString type = o.value(QLatin1String("type")).toString();
    const QJsonValue value = o.value(QLatin1String("value"));
    if (type == QLatin1String("null"))
        return Variant();
    if (type == QLatin1String("string")) {
        if (!value.isString())
            bad(QStringLiteral("texto esperado"));
        return value.toString();
    }
    if (type == QLatin1String("integer")) {
        qint64 i = 0;
        if (!jsonInteger(value, i))
            bad(QStringLiteral("inteiro esperado"));
        return i;
    }
    if (type == QLatin1String("double")) {
        if (!value.isDouble())
            bad(QStringLiteral("número esperado"));
        return value.toDouble();
    }
    if (type == QLatin1String("boolean")) {
        if (!value.isBool())
            bad(QStringLiteral("lógico esperado"));
        return value.toBool();
    }
    if (type == QLatin1String("datetime")) {
        DateTime d;
        if (!value.isString() || !parseIsoDateTime(value.toString(), d))
            bad(QStringLiteral("data/hora esperada"));
        return d;
    }
    if (type == QLatin1String("packet"))
        return packetFromJson(value);
    if (type == QLatin1String("array")) {
        if (!value.isArray())
            bad(QStringLiteral("lista esperada"));
        VariantList list;
        for (const QJsonValue &e : value.toArray())
            list.append(variantFromJson(e));
        return list;
    }
    bad(QStringLiteral("tipo de valor desconhecido \"%1\"").arg(type.left(20)));
}

} // namespace sup
