#pragma once
// A packet kept as the column storage of client datasets (internal): what the reply decoder
// fills straight from the body (data/packetcodec.h) and what ClientDataSet::setData takes
// without going through rows of values.
#include "core/packet.h"
#include "data/columns.h"

#include <vector>

namespace sup::detail {

class ColumnTable final : public PacketColumns
{
public:
    QList<FieldDef> fields;
    QList<RowKind> kinds;     // empty, or one per row
    std::vector<Column> cols; // one per field, `rows` records each
    int rows = 0;

protected:
    DataPacket makePacket() const override;
};

} // namespace sup::detail
