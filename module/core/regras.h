#pragma once
// The main screen's small rules that need no window: item percentage and arrow, the totals text,
// the texts of the coded order fields, marks, week spins and the enabling of the delete command.
#include "core/sup036core_export.h"
#include "core/variant.h"

#include <QString>

namespace Cli_sup03600 {

// --- Items --------------------------------------------------------------------------------
// PERCENTUAL: change of the unit price U against the previous price P (null counts as 0):
// (U / P - 1) * 100 when P is not 0; 100 when P is 0 and U above 0; 0 otherwise.
SUP036CORE_EXPORT double percentual(const sup::Variant &precoAnterior, const sup::Variant &precoUnitario);

enum class Tendencia { Mantem, Sobe, Desce }; // imgMantem, imgSobe, imgDesce
SUP036CORE_EXPORT Tendencia tendencia(double percentual);

// --- Totals -------------------------------------------------------------------------------
// A totals value as the strip shows it: the value's text, "0" when its row was not found.
SUP036CORE_EXPORT QString valorTotal(bool encontrado, const sup::Variant &valor);
// lblQtdeTot: Qtde_Total + C + "/" + D + Qtde_Total_1 + A + "/" + B, with C, D the request's
// item counts (all, priced) and A, B the same in the order's region. No blanks of its own.
SUP036CORE_EXPORT QString textoTotais(const QString &qtdeTotal, const QString &qtdeTotal1,
                                      const QString &total, const QString &totalPreco,
                                      const QString &totalRegiao, const QString &totalPrecoRegiao);

// --- Coded fields -------------------------------------------------------------------------
// Message keys of the texts shown for the coded fields; empty for a code without a text.
SUP036CORE_EXPORT QString chaveSituacao(const QString &idSituPedColeta); // IDSITUPEDCOLETA
SUP036CORE_EXPORT QString
chaveTipoJuridico(const QString &idTpIJurForn);                          // IDTPIJURFORN, first character only
SUP036CORE_EXPORT QString chaveMercadum(const QString &idSituEnvPedMcd); // IDSITUENVPEDMCD

// --- Marks --------------------------------------------------------------------------------
// IDMARCADO after a toggle: "N" for a marked row ("S"), "S" for anything else.
SUP036CORE_EXPORT QString alternaMarca(const QString &idMarcado);
SUP036CORE_EXPORT bool marcado(const QString &idMarcado);
// The value the marker-title pass writes into every row for the current boMarcaTodos.
SUP036CORE_EXPORT QString marcaTodos(bool boMarcaTodos);

// --- Weeks --------------------------------------------------------------------------------
// A typed week value clamped: above 53 becomes 53; 53 becomes 52 when 31 December of the year
// lies in week 52 (semanaDe31Dezembro is that week's number).
SUP036CORE_EXPORT int ajustaSemana(int valor, int semanaDe31Dezembro);

// --- Delete -------------------------------------------------------------------------------
// The base delete command: off on an empty list, else on unless the current order is "NA".
SUP036CORE_EXPORT bool excluirHabilitado(bool listaVazia, const QString &idSituPedColeta);

} // namespace Cli_sup03600
