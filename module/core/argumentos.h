#pragma once
// The filter arguments of GetPedColeta as a pure function of the filter panel's state, so that the
// encodings can be checked without a window. The screen copies its controls into a
// FiltroPedColeta and sends what argumentosGetPedColeta gives.
#include "core/cacheitens.h"
#include "core/datetime.h"
#include "core/sup036core_export.h"
#include "core/variant.h"

#include <QString>

namespace Cli_sup03600 {

// The four situation boxes of the "Situação" group.
struct FiltroSituacao
{
    bool aceito = true;     // chbAceito
    bool recusado = true;   // chbRecusado
    bool nRecebido = true;  // chbNRecebido
    bool negociacao = true; // chbNegociacao
};

// The quotation radio buttons; Nenhum when none of the three is checked.
enum class FiltroCotacao { Todos, Gerados, NaoGerados, Nenhum };

// sSituacoes: "_A", "_R", "_N", "_S" for the checked boxes, in that order.
SUP036CORE_EXPORT QString situacoes(const FiltroSituacao &f);
// sCodSituacoes: "_SA_SR_SN" for negotiation first, then "_NA_SA", "_NR_SR", "_NN_SN" for
// accepted, refused and not received. Codes may repeat; "SS" is never listed.
SUP036CORE_EXPORT QString codSituacoes(const FiltroSituacao &f);
// sGerados: "GN", "G" or "N"; with no button checked the previous value stays.
SUP036CORE_EXPORT QString gerados(FiltroCotacao f, const QString &anterior);
// The "all" flag sent beside a list: "T" when the list is "T", otherwise one blank.
SUP036CORE_EXPORT QString flagTodos(const QString &lista);

// What Vd_Parametro reads: the lists as the last validation left them, the dates, the product
// edits' texts as the masked edits give them, and the boxes and buttons.
struct FiltroPedColeta
{
    QString listaFornecedor; // sListaFornecedor
    QString listaRegiao;     // sListaRegiao
    QString listaComprador;  // sListaComprador
    QString listaOperador;   // sListaOperador
    sup::DateTime dataIni;
    sup::DateTime dataFin;
    QString produtoIni;
    QString produtoFin;
    FiltroSituacao situacao;
    FiltroCotacao cotacao = FiltroCotacao::NaoGerados;
};

// The fields Vd_Parametro rebuilds before the call.
struct CodigosFiltro
{
    QString sGerados;
    QString sSituacoes;
    QString sCodSituacoes;
};
SUP036CORE_EXPORT CodigosFiltro codigosFiltro(const FiltroPedColeta &f, const QString &geradosAnterior);

// The 14 arguments of GetPedColeta in order: strings by reference except the two product texts
// (by value), the two dates by value.
SUP036CORE_EXPORT sup::ArgList argumentosGetPedColeta(const FiltroPedColeta &f, const CodigosFiltro &c);

// The 8 arguments of GetItemPedCol for an order of a list: its five key strings by reference,
// the two product texts by value and sSituacoes by reference, all taken from the filter and
// codes that produced the list.
SUP036CORE_EXPORT sup::ArgList argumentosGetItemPedCol(const ChavePedido &pedido, const FiltroPedColeta &f,
                                                       const CodigosFiltro &c);

} // namespace Cli_sup03600
