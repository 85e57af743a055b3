/*
 * Translates field types and row kinds to fixed texts and back, finds fields by name and hands out
 * the rows of a column-kept packet. Each pair of translators searches one table, so both
 * directions agree; an enum value without a table row would give an empty name and could not be
 * read back.
 */
#include "core/packet.h"

namespace sup {

namespace {
struct TypeName
{
    FieldType type;
    const char *name;
};
constexpr TypeName kTypeNames[] = {
    {FieldType::String, "string"}, {FieldType::FixedString, "fixed"}, {FieldType::Integer, "integer"},
    {FieldType::Float, "float"},   {FieldType::DateTime, "datetime"}, {FieldType::Boolean, "boolean"},
    {FieldType::Memo, "memo"},
};
struct KindName
{
    RowKind kind;
    const char *name;
};
constexpr KindName kKindNames[] = {
    {RowKind::Data, "data"},         {RowKind::Original, "original"}, {RowKind::Modified, "modified"},
    {RowKind::Inserted, "inserted"}, {RowKind::Deleted, "deleted"},
};
} // namespace

QString fieldTypeName(FieldType type)
{
    for (const auto &t : kTypeNames)
        if (t.type == type)
            return QString::fromLatin1(t.name);
    return QString();
}

// Names match by exact case; when none matches, out keeps its previous value.
bool fieldTypeFromName(const QString &name, FieldType &out)
{
    for (const auto &t : kTypeNames)
        if (name == QLatin1String(t.name)) {
            out = t.type;
            return true;
        }
    return false;
}

QString rowKindName(RowKind kind)
{
    for (const auto &k : kKindNames)
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    return QString();
}

bool rowKindFromName(const QString &name, RowKind &out)
{
    for (const auto &k : kKindNames)
        if (name == QLatin1String(k.name)) {
            out = k.kind;
            return true;
        }
    return false;
}

// If two fields share a name apart from letter case, the first one is found.
int DataPacket::fieldIndex(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Defined out of line so that the class's virtual table is emitted in this library.
PacketColumns::~PacketColumns() = default;

const DataPacket &PacketColumns::packet() const
{
    // Threads asking at once wait for a single makePacket; if it throws, the flag stays unset and
    // the next request tries again.
    std::call_once(m_made, [this] { m_packet = std::make_unique<const DataPacket>(makePacket()); });
    return *m_packet;
}

} // namespace sup
