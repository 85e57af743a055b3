#pragma once
// Parameters of a report's queries, by name. The engine fills in the names its queries use, asks
// the screen for their values (ReportDesigner::BeforeGetQueryParams) and binds them, so a value
// never becomes SQL text.
#include "core/variant.h"
#include "report/report_export.h"

#include <QList>
#include <QStringList>
#include <utility>

namespace sup {

// Names compare without letter case; the first spelling added is kept.
class SUP_REPORT_EXPORT ReportParams
{
public:
    // Adds a parameter unless one of that name exists.
    void add(const QString &name, const Variant &value = Variant());
    bool contains(const QString &name) const;
    // Sets the value, adding the parameter when it is missing.
    void setValue(const QString &name, const Variant &value);
    // The value, null for a missing parameter.
    Variant value(const QString &name) const;
    QStringList names() const;

private:
    QList<std::pair<QString, Variant>> m_items;
};

// Whether the engine's queries use a parameter of that name (the screens' test before setting one).
SUP_REPORT_EXPORT bool ExistParam(const ReportParams &params, const QString &name);

} // namespace sup
