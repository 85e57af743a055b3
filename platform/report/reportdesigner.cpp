/*
 * Keeps one default engine in a function-local static and copies its pointer into each designer on
 * construction, so replacing the default leaves existing designers unchanged.
 */
#include "report/reportdesigner.h"

namespace sup {

namespace {
std::shared_ptr<ReportEngine> &defaultEngineRef()
{
    static std::shared_ptr<ReportEngine> e;
    return e;
}
} // namespace

ReportDesigner::ReportDesigner(QObject *parent) : QObject(parent), engine(defaultEngineRef()) {}

void ReportDesigner::setDefaultEngine(std::shared_ptr<ReportEngine> engine)
{
    defaultEngineRef() = std::move(engine);
}

std::shared_ptr<ReportEngine> ReportDesigner::defaultEngine()
{
    return defaultEngineRef();
}

} // namespace sup
