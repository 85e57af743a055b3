#pragma once
// The main screen's small rules that need no window: item percentage and arrow, the totals text,
// the texts of the coded order fields, marks, week spins and the enabling of the delete command.
#include "core/variant.h"

#include <QString>

namespace Cli_sup03600 {

// --- Items --------------------------------------------------------------------------------
// PERCENTUAL: change of the unit price U against the previous price P (null counts as 0):
// (U / P - 1) * 100 when P is not 0; 100 when P is 0 and U above 0; 0 otherwise.
double percentual(const sup::Variant &precoAnterior, const sup::Variant &precoUnitario);

enum class Tendencia { Mantem, Sobe, Desce }; // imgMantem, imgSobe, imgDesce
Tendencia tendencia(double percentual);

// --- Totals -------------------------------------------------------------------------------
// A totals value as the strip shows it: the value's text, "0" when its row was not found.
QString valorTotal(bool encontrado, const sup::Variant &valor);
// lblQtdeTot: Qtde_Total + C + "/" + D + Qtde_Total_1 + A + "/" + B, with C, D the request's
// item counts (all, priced) and A, B the same in the order's region. No blanks of its own.
QString textoTotais(const QString &qtdeTotal, const QString &qtdeTotal1, const QString &total,
                    const QString &totalPreco, const QString &totalRegiao,
                    const QString &totalPrecoRegiao);

// --- Coded fields -------------------------------------------------------------------------
// Message keys of the texts shown for the coded fields; empty for a code without a text.
QString chaveSituacao(const QString &idSituPedColeta);   // IDSITUPEDCOLETA
QString chaveTipoJuridico(const QString &idTpIJurForn);  // IDTPIJURFORN, first character only
QString chaveMercadum(const QString &idSituEnvPedMcd);   // IDSITUENVPEDMCD

// --- Marks --------------------------------------------------------------------------------
// IDMARCADO after a toggle: "N" for a marked row ("S"), "S" for anything else.
QString alternaMarca(const QString &idMarcado);
bool marcado(const QString &idMarcado);
// The value the marker-title pass writes into every row for the current boMarcaTodos.
QString marcaTodos(bool boMarcaTodos);

// --- Weeks --------------------------------------------------------------------------------
// A typed week value clamped: above 53 becomes 53; 53 becomes 52 when 31 December of the year
// lies in week 52 (semanaDe31Dezembro is that week's number).
int ajustaSemana(int valor, int semanaDe31Dezembro);

// --- Delete -------------------------------------------------------------------------------
// The base delete command: off on an empty list, else on unless the current order is "NA".
bool excluirHabilitado(bool listaVazia, const QString &idSituPedColeta);

} // namespace Cli_sup03600
