#pragma once
// The price chart drawn with Qt Charts from what core/graficopreco.h builds: a line per supplier,
// the target price dashed across, dates as dd/mm/yyyy and prices with "," decimals.
#include "core/graficopreco.h"

#include <QString>

class QChartView;

namespace Cli_sup03601 {

// Caption of the target price's line.
inline const QString kSeriePrecoObjetivo = QStringLiteral("Preço Objetivo");

// A chart view with the pt-BR number format and no series yet.
QChartView *novoGraficoPreco(QWidget *pai, const char *nome);
// Replaces what the view shows; an empty chart says so in its title.
void desenhaGraficoPreco(QChartView *view, const GraficoPreco &g, const QString &titulo);

} // namespace Cli_sup03601
