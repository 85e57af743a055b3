/*
 * Keeps query parameters as name and value pairs in the order they were first added, searched from
 * the front without regard to letter case. Both ways of adding look for the name first, so a name
 * occurs once.
 */
#include "report/reportparams.h"

namespace sup {

void ReportParams::add(const QString &name, const Variant &value)
{
    if (!contains(name))
        m_items.append({name, value});
}

bool ReportParams::contains(const QString &name) const
{
    for (const auto &it : m_items)
        if (it.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ReportParams::setValue(const QString &name, const Variant &value)
{
    for (auto &it : m_items)
        if (it.first.compare(name, Qt::CaseInsensitive) == 0) {
            // Replacing only the value leaves the entry where it stands in the order names()
            // returns.
            it.second = value;
            return;
        }
    m_items.append({name, value});
}

Variant ReportParams::value(const QString &name) const
{
    for (const auto &it : m_items)
        if (it.first.compare(name, Qt::CaseInsensitive) == 0)
            return it.second;
    return Variant();
}

QStringList ReportParams::names() const
{
    QStringList out;
    for (const auto &it : m_items)
        out << it.first;
    return out;
}

bool ExistParam(const ReportParams &params, const QString &name)
{
    return params.contains(name);
}

} // namespace sup
