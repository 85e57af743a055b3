/*
 * Builds variants holding packets and lists, and converts a stored value to the type a caller asks
 * for. Each conversion switches on the stored type and either returns a value or ends in fail(),
 * which throws ConversionError with a Portuguese message. Text goes through parseNumber or
 * parseDate, which take Brazilian forms first and plain decimal or ISO forms after. Packets and
 * lists sit behind shared pointers to const data, and a packet may be kept as rows or as columns;
 * toPacket hides the difference.
 */
#include "core/variant.h"

#include "core/format.h"
#include "core/packet.h"

#include <QRegularExpression>
#include <cmath>

namespace sup {

Variant::Variant(const DataPacket &p) : m_v(std::make_shared<const DataPacket>(p)) {}
Variant::Variant(DataPacket &&p) : m_v(std::make_shared<const DataPacket>(std::move(p))) {}
// A null pointer leaves m_v at its default, so toPacket never finds a packet alternative without a
// packet behind it.
Variant::Variant(std::shared_ptr<const DataPacket> p)
{
    if (p)
        m_v = std::move(p);
}
Variant::Variant(std::shared_ptr<const PacketColumns> c)
{
    if (c)
        m_v = std::move(c);
}
Variant::Variant(const VariantList &a) : m_v(std::make_shared<const VariantList>(a)) {}
Variant::Variant(VariantList &&a) : m_v(std::make_shared<const VariantList>(std::move(a))) {}

QString Variant::typeName(Type t)
{
    switch (t) {
    case Type::Null:
        return QStringLiteral("nulo");
    case Type::String:
        return QStringLiteral("texto");
    case Type::Integer:
        return QStringLiteral("inteiro");
    case Type::Double:
        return QStringLiteral("número");
    case Type::Boolean:
        return QStringLiteral("lógico");
    case Type::DateTime:
        return QStringLiteral("data");
    case Type::Packet:
        return QStringLiteral("pacote de dados");
    case Type::Array:
        return QStringLiteral("lista de valores");
    }
    return QString();
}

// Does not return: the conversions rely on the throw to leave their switch. Only text values are
// quoted in the message, cut to 40 characters.
void Variant::fail(Type wanted) const
{
    QString shown;
    if (type() == Type::String)
        shown = QStringLiteral(" '%1'").arg(std::get<QString>(m_v).left(40));
    // One arg() call with all three texts replaces the markers in a single pass, so a "%2" inside
    // the quoted value stays as it is.
    throw ConversionError(QStringLiteral("Não é possível converter o valor%1 do tipo %2 para %3.")
                              .arg(shown, typeName(type()), typeName(wanted))
                              .toStdString());
}

namespace {

// Reads "1.234,56", "1234,56", "1234.56" or "-3"; false when the text is no number.
bool parseNumber(const QString &text, double &out)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Points count as thousands separators only when groups of exactly three digits follow, so
    // "1.234" is 1234 while "1.23" does not match and is read below as 1.23.
    static const QRegularExpression ptBr(QStringLiteral("^[+-]?(\\d{1,3}(\\.\\d{3})+|\\d+)(,\\d+)?$"));
    if (ptBr.match(t).hasMatch()) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool ok = false;
    out = t.toDouble(&ok);
    return ok && std::isfinite(out);
}

// Reads d/m/yyyy with an optional h:mm or h:mm:ss, otherwise ISO text. Two-digit years are
// refused.
bool parseDate(const QString &text, DateTime &out)
{
    const QString t = text.trimmed();
    static const QRegularExpression br(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const auto m = br.match(t);
    if (m.hasMatch()) {
        // Text of the Brazilian shape with an impossible date, such as "31/02/2024", fails here
        // without trying ISO.
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (!d.isValid())
            return false;
        QTime tm(0, 0);
        if (!m.captured(4).isEmpty()) {
            // Missing seconds are captured as empty text, which toInt turns into 0: "8:05" is
            // 08:05:00.
            tm = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
            if (!tm.isValid())
                return false;
        }
        out = DateTime::fromDateAndTime(d, tm);
        return true;
    }
    return DateTime::fromIso(t, out);
}

} // namespace

QString Variant::toString() const
{
    switch (type()) {
    case Type::Null:
        return QString();
    case Type::String:
        return std::get<QString>(m_v);
    case Type::Integer:
        return QString::number(std::get<qint64>(m_v));
    case Type::Double:
        return FloatToStr(std::get<double>(m_v));
    case Type::Boolean:
        return std::get<bool>(m_v) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::DateTime: {
        const DateTime d = std::get<DateTime>(m_v);
        QString s = d.date().toString(QStringLiteral("dd/MM/yyyy"));
        // The time is added only when it is not midnight: 45000 gives "15/03/2023", 45000.25 gives
        // "15/03/2023 06:00:00". Milliseconds are dropped.
        if (d.timePart().days() != 0)
            s += QLatin1Char(' ') + d.time().toString(QStringLiteral("HH:mm:ss"));
        return s;
    }
    case Type::Packet:
    case Type::Array:
        fail(Type::String);
    }
    return QString();
}

// Null is 0. A double is rounded but a fractional text is refused: 2.5 gives 3, while "2,5"
// throws.
qint64 Variant::toInt() const
{
    switch (type()) {
    case Type::Null:
        return 0;
    case Type::Integer:
        return std::get<qint64>(m_v);
    case Type::Double: {
        const double d = std::get<double>(m_v);
        // The limit lies just below the 64-bit maximum of about 9.22e18; beyond that range the
        // result of llround is unspecified.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            fail(Type::Integer);
        return std::llround(d);
    }
    case Type::Boolean:
        return std::get<bool>(m_v) ? 1 : 0;
    case Type::String: {
        bool ok = false;
        // Direct reading comes first because it keeps every digit, whereas a double is exact only
        // up to 2^53. Texts such as "1.234" or "10,0" need parseNumber.
        const qint64 i = std::get<QString>(m_v).trimmed().toLongLong(&ok);
        if (ok)
            return i;
        double d;
        if (parseNumber(std::get<QString>(m_v), d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return static_cast<qint64>(d);
        fail(Type::Integer);
    }
    case Type::DateTime:
        // Whole days only, cut towards zero: -1.25 gives -1.
        return static_cast<qint64>(std::trunc(std::get<DateTime>(m_v).days()));
    case Type::Packet:
    case Type::Array:
        fail(Type::Integer);
    }
    return 0;
}

double Variant::toDouble() const
{
    switch (type()) {
    case Type::Null:
        return 0.0;
    case Type::Integer:
        return static_cast<double>(std::get<qint64>(m_v));
    case Type::Double:
        return std::get<double>(m_v);
    case Type::Boolean:
        return std::get<bool>(m_v) ? 1.0 : 0.0;
    case Type::DateTime:
        return std::get<DateTime>(m_v).days();
    case Type::String: {
        double d;
        // Empty text is no number, so it throws here, unlike a null value, which gives 0.
        if (parseNumber(std::get<QString>(m_v), d))
            return d;
        fail(Type::Double);
    }
    case Type::Packet:
    case Type::Array:
        fail(Type::Double);
    }
    return 0.0;
}

// Unlike the other scalar conversions, null is refused here rather than given a default. Text must
// be "true" or "false" in any letter case; "1" throws.
bool Variant::toBool() const
{
    switch (type()) {
    case Type::Boolean:
        return std::get<bool>(m_v);
    case Type::Integer:
        return std::get<qint64>(m_v) != 0;
    case Type::Double:
        return std::get<double>(m_v) != 0.0;
    case Type::String: {
        const QString s = std::get<QString>(m_v).trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        fail(Type::Boolean);
    }
    default:
        fail(Type::Boolean);
    }
}

// Numbers are taken as day counts. Null and blank text both give the empty date 0, but a boolean
// throws.
DateTime Variant::toDateTime() const
{
    switch (type()) {
    case Type::Null:
        return DateTime();
    case Type::DateTime:
        return std::get<DateTime>(m_v);
    case Type::Integer:
        return DateTime(static_cast<double>(std::get<qint64>(m_v)));
    case Type::Double:
        return DateTime(std::get<double>(m_v));
    case Type::String: {
        if (std::get<QString>(m_v).trimmed().isEmpty())
            return DateTime();
        DateTime d;
        if (parseDate(std::get<QString>(m_v), d))
            return d;
        fail(Type::DateTime);
    }
    default:
        fail(Type::DateTime);
    }
}

// The reference points into data this value shares, so it must not outlive the last holder. For a
// column-kept packet the first call builds all the rows.
const DataPacket &Variant::toPacket() const
{
    if (type() != Type::Packet)
        fail(Type::Packet);
    if (m_v.index() == kColumnsIndex)
        return std::get<std::shared_ptr<const PacketColumns>>(m_v)->packet();
    return *std::get<std::shared_ptr<const DataPacket>>(m_v);
}

std::shared_ptr<const DataPacket> Variant::packetPtr() const
{
    if (type() != Type::Packet)
        fail(Type::Packet);
    if (m_v.index() == kColumnsIndex) {
        const auto &c = std::get<std::shared_ptr<const PacketColumns>>(m_v);
        // The pointer shares ownership of the columns object while pointing at the packet inside
        // it.
        return std::shared_ptr<const DataPacket>(c, &c->packet()); // lives as long as the columns
    }
    return std::get<std::shared_ptr<const DataPacket>>(m_v);
}

// Gives nullptr instead of throwing for anything not kept as columns, including a packet held as
// rows, so a caller can test for columns and fall back to toPacket.
std::shared_ptr<const PacketColumns> Variant::packetColumns() const
{
    if (m_v.index() != kColumnsIndex)
        return nullptr;
    return std::get<std::shared_ptr<const PacketColumns>>(m_v);
}

const VariantList &Variant::toArray() const
{
    if (type() != Type::Array)
        fail(Type::Array);
    return *std::get<std::shared_ptr<const VariantList>>(m_v);
}

const Variant &Variant::operator[](qsizetype i) const
{
    const VariantList &a = toArray();
    // Checked here because QList::at only asserts its range, and not in release builds. Index 3 of
    // a list of 3 values throws.
    if (i < 0 || i >= a.size())
        throw ConversionError(
            QStringLiteral("Índice %1 fora da lista de %2 valores.").arg(i).arg(a.size()).toStdString());
    return a.at(i);
}

qsizetype Variant::arraySize() const
{
    return toArray().size();
}

bool Variant::operator==(const Variant &o) const
{
    if (type() != o.type()) {
        // Numbers of different types compare as doubles, so integer 2 equals 2.0; above 2^53
        // neighbouring integers may compare equal to the same double.
        if (isNumber() && o.isNumber())
            return toDouble() == o.toDouble();
        return false;
    }
    switch (type()) {
    case Type::Packet:
        // Compared by content, since comparing m_v would compare the shared pointers' addresses. A
        // packet kept as columns can thus equal one kept as rows, at the cost of building its
        // rows.
        return toPacket() == o.toPacket();
    case Type::Array:
        return toArray() == o.toArray();
    default:
        return m_v == o.m_v;
    }
}

} // namespace sup
