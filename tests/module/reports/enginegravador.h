#pragma once
// A report engine that stands for the definitions: every report declares the parameters it is
// given and asks for the screen's data set, so the screen's own rules decide what is set and when
// the server is called. It records the button that reached it, the parameters as the designer
// set them ("NAME=[value]", dates "NAME=yyyy-mm-dd") and the rows it was handed.
#include "data/clientdataset.h"
#include "report/reportdesigner.h"
#include "report/reportengine.h"
#include "report/reportparams.h"

#include <QDate>

namespace testes {

class EngineGravador : public sup::ReportEngine
{
public:
    EngineGravador(QStringList titulos, QStringList nomes)
        : m_titulos(std::move(titulos)), m_nomes(std::move(nomes))
    {
    }

    QStringList reportNames(const QString &) override { return m_titulos; }
    void preview(sup::ReportDesigner &d, const QString &) override { roda(d, QStringLiteral("preview")); }
    void print(sup::ReportDesigner &d, const QString &) override { roda(d, QStringLiteral("print")); }
    QString saveAs(sup::ReportDesigner &, const QString &) override
    {
        acoes << QStringLiteral("saveAs");
        return {};
    }
    QString edit(sup::ReportDesigner &d, const QString &) override
    {
        roda(d, QStringLiteral("edit"));
        return {};
    }

    // The parameters the designer hands over for the names declared, as text.
    static QStringList valores(sup::ReportDesigner &d, const QStringList &nomes)
    {
        sup::ReportParams p;
        for (const QString &n : nomes)
            p.add(n);
        d.BeforeGetQueryParams(p);
        QStringList out;
        for (const QString &n : p.names()) {
            const sup::Variant v = p.value(n);
            out << n + QLatin1Char('=') +
                       (v.type() == sup::Variant::Type::DateTime
                            ? v.toDateTime().toQDateTime().date().toString(Qt::ISODate)
                            : QLatin1Char('[') + v.toString() + QLatin1Char(']'));
        }
        return out;
    }

    QStringList acoes;      // "preview", "print", "saveAs", "edit", in order
    QStringList parametros; // of the last run
    int linhas = -1;        // rows of the data set handed over; -1 when none was asked for
    int execucoes = 0;

private:
    void roda(sup::ReportDesigner &d, const QString &acao)
    {
        acoes << acao;
        ++execucoes;
        parametros = valores(d, m_nomes);
        const sup::ClientDataSet *ds = d.onNeedData ? d.onNeedData(QStringLiteral("cdsDadosRel")) : nullptr;
        linhas = ds ? ds->recordCount() : -1;
    }

    QStringList m_titulos, m_nomes;
};

} // namespace testes
