#pragma once
// The report designer slot of a report screen: the report code, the engine, and the screen's
// hooks that the engine calls for parameter values and data.
#include "report/report_export.h"
#include "report/reportengine.h"
#include "report/reportparams.h"

#include <QMap>
#include <QObject>
#include <functional>
#include <memory>

namespace sup {

class ClientDataSet;

class SUP_REPORT_EXPORT ReportDesigner : public QObject
{
    Q_OBJECT
public:
    // Starts with the default engine.
    explicit ReportDesigner(QObject *parent = nullptr);

    QString reportCode;
    std::shared_ptr<ReportEngine> engine;
    std::function<void(ReportParams &params)> BeforeGetQueryParams;
    // Asks the screen for the rows of a data source that is not a query (the screen's dataset);
    // dataOptions holds the report's options for it while the hook runs.
    std::function<ClientDataSet *(const QString &dataName)> onNeedData;
    QMap<QString, QString> dataOptions;
    // The screen's text under a message key (NovoPrompt, NovoCaption, Arq_Rel_Err).
    std::function<QString(const QString &key)> messageText;

    // The engine new designer slots get (null until an engine is registered). One instance for
    // the client and the module it loads, since this library is shared.
    static void setDefaultEngine(std::shared_ptr<ReportEngine> engine);
    static std::shared_ptr<ReportEngine> defaultEngine();
};

} // namespace sup
