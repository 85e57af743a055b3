/*
 * Sets up an empty chart view once and later redraws it in place from a GraficoPreco value. Each
 * redraw drops the old series and axes and sets the title, then adds new axes and lines unless the
 * value is empty. Points are placed by epoch milliseconds, the unit a QDateTimeAxis works in.
 */
#include "shell/graficopreco.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QLocale>
#include <QPen>
#include <QValueAxis>

namespace Cli_sup03601 {

namespace {

qreal msDe(sup::DateTime d)
{
    return qreal(d.toQDateTime().toMSecsSinceEpoch());
}

} // namespace

QChartView *novoGraficoPreco(QWidget *pai, const char *nome)
{
    auto *chart = new QChart;
    // Axis labels in the buyers' format whatever locale the workstation runs.
    chart->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    chart->setLocalizeNumbers(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(2, 2, 2, 2));
    auto *view = new QChartView(chart, pai);
    view->setObjectName(QString::fromLatin1(nome));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(320, 180);
    return view;
}

void desenhaGraficoPreco(QChartView *view, const GraficoPreco &g, const QString &titulo)
{
    QChart *chart = view->chart();
    chart->removeAllSeries();
    // axes() returns a list of its own, so removing an axis does not disturb the loop. removeAxis
    // hands ownership back to the caller, hence the delete.
    for (QAbstractAxis *a : chart->axes())
        chart->removeAxis(a), delete a;
    chart->setTitle(g.vazio() ? titulo + QStringLiteral(": sem cotações") : titulo);
    if (g.vazio())
        return;

    auto *eixoX = new QDateTimeAxis;
    eixoX->setFormat(QStringLiteral("dd/MM/yyyy"));
    eixoX->setRange(g.dataMin.toQDateTime(), g.dataMax.toQDateTime());
    eixoX->setTickCount(4);
    auto *eixoY = new QValueAxis;
    eixoY->setLabelFormat(QStringLiteral("%.2f"));
    eixoY->setRange(g.precoMin, g.precoMax);
    chart->addAxis(eixoX, Qt::AlignBottom);
    chart->addAxis(eixoY, Qt::AlignLeft);

    // A series has to be in the chart before an axis can be attached to it, so addSeries comes
    // first. Without the attachments the line would not follow the ranges set above.
    const auto acrescenta = [&](QLineSeries *s) {
        chart->addSeries(s);
        s->attachAxis(eixoX);
        s->attachAxis(eixoY);
    };
    for (const SeriePreco &serie : g.series) {
        auto *s = new QLineSeries;
        s->setName(serie.nome);
        s->setPointsVisible(true);
        for (const PontoPreco &p : serie.pontos)
            s->append(msDe(p.data), p.preco);
        acrescenta(s);
    }
    if (g.precoObjetivo) {
        auto *s = new QLineSeries;
        s->setName(kSeriePrecoObjetivo);
        QPen pen(Qt::darkRed);
        pen.setStyle(Qt::DashLine);
        pen.setWidth(2);
        s->setPen(pen);
        // Two points at the same price, one at each end of the date range, give a level line
        // across the plot.
        s->append(msDe(g.dataMin), *g.precoObjetivo);
        s->append(msDe(g.dataMax), *g.precoObjetivo);
        acrescenta(s);
    }
}

} // namespace Cli_sup03601
