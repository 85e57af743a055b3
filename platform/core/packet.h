#pragma once
// A data packet: field definitions and rows, the tabular value that server methods return, that
// client datasets load and hand back, and that deltas are made of. The codec lives in data/.
#include "core/core_export.h"
#include "core/variant.h"

#include <QList>
#include <QString>
#include <memory>
#include <mutex>

namespace sup {

enum class FieldType : quint8 {
    String,      // text up to `size` characters
    FixedString, // text of exactly `size` characters as stored (shown as given)
    Integer,     // 64-bit integer
    Float,       // double
    DateTime,    // day count (core/datetime.h)
    Boolean,
    Memo, // text without a size limit
};

SUP_CORE_EXPORT QString fieldTypeName(FieldType type);
SUP_CORE_EXPORT bool fieldTypeFromName(const QString &name, FieldType &out);

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters, for String and FixedString; 0 elsewhere
    bool required = false;

    bool operator==(const FieldDef &) const = default;
};

// How a row of a delta relates to the loaded data. Plain packets carry no kinds.
enum class RowKind : quint8 {
    Data,     // a row of a plain packet
    Original, // values before a modification; the Modified row follows it
    Modified, // values after the modification
    Inserted, // a row added since the last merge
    Deleted,  // values of a loaded row that was deleted
};

SUP_CORE_EXPORT QString rowKindName(RowKind kind);
SUP_CORE_EXPORT bool rowKindFromName(const QString &name, RowKind &out);

struct SUP_CORE_EXPORT DataPacket
{
    QList<FieldDef> fields;
    QList<QList<Variant>> rows; // one value per field, Null where the value is null
    QList<RowKind> kinds;       // empty, or one per row (deltas)

    // Index of the field, compared without regard to letter case; -1 when absent.
    int fieldIndex(const QString &name) const;
    int rowCount() const { return static_cast<int>(rows.size()); }
    bool isDelta() const { return !kinds.isEmpty(); }
    RowKind kind(int row) const { return kinds.isEmpty() ? RowKind::Data : kinds.at(row); }

    bool operator==(const DataPacket &) const = default;
};

// A packet whose rows a reader kept as columns instead of rows of values: the client's reply
// decoder fills the column storage of client datasets straight from the body, and a dataset
// loading it takes the columns as they are (data/columntable.h). Whoever asks for the packet
// itself (Variant::toPacket) gets its rows, made once on the first request and kept from then on.
class SUP_CORE_EXPORT PacketColumns
{
public:
    PacketColumns() = default;
    PacketColumns(const PacketColumns &) = delete;
    PacketColumns &operator=(const PacketColumns &) = delete;
    virtual ~PacketColumns();

    const DataPacket &packet() const;

protected:
    virtual DataPacket makePacket() const = 0;

private:
    mutable std::once_flag m_made;
    mutable std::unique_ptr<const DataPacket> m_packet;
};

} // namespace sup
