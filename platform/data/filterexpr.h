#pragma once
// The filter language of ClientDataSet (internal): comparisons of fields with literals or other
// fields, joined by AND, OR, NOT and parentheses. Parsed once when the filter is applied.
#include "core/variant.h"

#include <QString>
#include <functional>
#include <memory>

namespace sup::detail {

struct FilterNode;

class FilterExpr
{
public:
    // Value of a field of the row being tested.
    using RowValue = std::function<Variant(int field)>;
    // Field position for a name; -1 when there is no such field.
    using FieldLookup = std::function<int(const QString &name)>;
    // Field type (FieldType as an int) for a position.
    using FieldTypeOf = std::function<int(int field)>;

    ~FilterExpr();
    // Raises DataSetError with the position of the fault.
    static std::unique_ptr<FilterExpr> parse(const QString &text, const FieldLookup &lookup,
                                             const FieldTypeOf &typeOf);
    bool matches(const RowValue &row, bool caseInsensitive) const;

private:
    FilterExpr() = default;
    std::unique_ptr<FilterNode> m_root;
};

} // namespace sup::detail
