/*
 * Declares the fields of the main screen's datasets and the rules for the texts they display. The
 * small helpers at the top create a field and set its label and visibility, and the define
 * functions call them once per field. Stored values stay as codes: display texts are made on
 * demand by onGetText handlers and the percentage by onCalcFields. Fields are added
 * unconditionally, so each define function expects a dataset that does not have them yet. Other
 * code finds fields and indexes by name, so a renamed field must be changed in the index lists and
 * handlers too.
 */
#include "core/dados.h"

#include "core/editmask.h"
#include "core/regras.h"

namespace Cli_sup03600 {

using sup::ClientDataSet;
using sup::Field;
using sup::FieldType;

namespace {

// The name is read as Latin-1, but the label as UTF-8 because labels hold accented letters. A null
// label leaves the field's default label in place.
Field &campo(ClientDataSet &ds, FieldType tipo, const char *nome, int tamanho, const char *rotulo,
             bool visivel)
{
    Field &f = ds.addField(QString::fromLatin1(nome), tipo, tamanho);
    if (rotulo)
        f.setDisplayLabel(QString::fromUtf8(rotulo));
    f.setVisible(visivel);
    return f;
}

Field &texto(ClientDataSet &ds, const char *nome, int tamanho, const char *rotulo = nullptr,
             bool visivel = true)
{
    return campo(ds, FieldType::String, nome, tamanho, rotulo, visivel);
}

Field &fixo(ClientDataSet &ds, const char *nome, int tamanho, const char *rotulo = nullptr,
            bool visivel = true)
{
    return campo(ds, FieldType::FixedString, nome, tamanho, rotulo, visivel);
}

// The format comes before the visibility flag, so hiding a number means passing a format, or
// nullptr, first. The size is 0 because a Float has no text length.
Field &numero(ClientDataSet &ds, const char *nome, const char *rotulo = nullptr,
              const char *formato = nullptr, bool visivel = true)
{
    Field &f = campo(ds, FieldType::Float, nome, 0, rotulo, visivel);
    if (formato)
        f.setDisplayFormat(QString::fromLatin1(formato));
    return f;
}

// msg is not called for an empty key, so a code without a message shows as blank rather than as a
// failed message look-up.
QString textoDe(const TextoChave &msg, const QString &chave)
{
    return chave.isEmpty() ? QString() : msg(chave);
}

} // namespace

QString textoTipoJuridico(const QString &idTpIJurForn, const TextoChave &msg)
{
    return textoDe(msg, chaveTipoJuridico(idTpIJurForn));
}

QString textoInscricao(const QString &idTpIJurForn, const sup::Variant &nrInsJurForn)
{
    // A null number gives an empty text whatever the type is.
    if (nrInsJurForn.isNull())
        return QString();
    const QString numero = nrInsJurForn.toString();
    // Only the first character of the type decides. F, I, J and O go through their mask; an empty
    // type or one such as "X" takes the branch that returns the number unchanged.
    const QString tipo = idTpIJurForn.left(1);
    if (tipo != QLatin1String("F") && tipo != QLatin1String("I") && tipo != QLatin1String("J") &&
        tipo != QLatin1String("O"))
        return numero;
    return sup::FormatMaskText(sup::PictPess(tipo), numero);
}

void defineCdsPedColeta(ClientDataSet &ds, const TextoChave &msg)
{
    texto(ds, "CDFILIAL", 4, "Central", false);
    texto(ds, "NMFILIAL", 30, "Central de Compras");
    texto(ds, "NRPEDCOLETA", 10, "Número", false);
    ds.addField(QStringLiteral("DTPEDCOLETA"), FieldType::DateTime)
        .setDisplayLabel(QStringLiteral("Data/Hora"));
    ds.fieldByName(QStringLiteral("DTPEDCOLETA")).setVisible(false);
    texto(ds, "NRPEDGRID", 10, "Número");
    texto(ds, "CDFORNECED", 21, nullptr, false);
    texto(ds, "CDREGIAO", 3, nullptr, false);
    fixo(ds, "IDMARCADO", 1, nullptr, false);
    Field &tipo = texto(ds, "IDTPIJURFORN", 1, nullptr, false);
    // msg is captured by copy because the handler runs long after this function has returned.
    // Anything msg itself refers to must live as long as the dataset.
    tipo.onGetText = [msg](const Field &f) { return textoTipoJuridico(f.asString(), msg); };
    Field &inscricao = texto(ds, "NRINSJURFORN", 20, "Inscrição");
    // The mask depends on another field of the same row, so IDTPIJURFORN must stay declared in
    // this dataset although it is hidden.
    inscricao.onGetText = [](const Field &f) {
        return textoInscricao(f.dataSet()->fieldByName(QStringLiteral("IDTPIJURFORN")).asString(), f.value());
    };
    texto(ds, "NMREGIAO", 30, "Região");
    texto(ds, "NMFANTFORN", 40, "Fornecedor");
    texto(ds, "CDLEILAO", 10, nullptr, false);
    texto(ds, "NRPEDIDOCOL", 10, nullptr, false);
    Field &situacao = fixo(ds, "IDSITUPEDCOLETA", 2, "Situação", false);
    // The field stores two characters but displays a message text, hence a width far above its
    // size.
    situacao.setDisplayWidth(20);
    situacao.onGetText = [msg](const Field &f) { return textoDe(msg, chaveSituacao(f.asString())); };
    Field &expira = ds.addField(QStringLiteral("DTEXPIRAPEDCOL"), FieldType::DateTime);
    expira.setDisplayLabel(QStringLiteral("Expiração"));
    expira.setDisplayFormat(QStringLiteral("c"));
    expira.setVisible(false);
    Field &mercadum = texto(ds, "IDSITUENVPEDMCD", 1, nullptr, false);
    mercadum.onGetText = [msg](const Field &f) { return textoDe(msg, chaveMercadum(f.asString())); };
}

void defineCdsItemPedCol(ClientDataSet &ds, const QString &mascaraProduto)
{
    texto(ds, "CDPRODUTO", 10, nullptr, false).setEditMask(mascaraProduto);
    texto(ds, "CDMARCA", 5, nullptr, false);
    texto(ds, "NMPRODUTO", 50, "Produto");
    texto(ds, "NMMARCA", 20, "Marca");
    numero(ds, "QTPRODPEDCOL", "Quantidade a Comprar", "#0.000", false);
    numero(ds, "VRITEMPEDCOL", "Valor Unitário", "#0.00000", false);
    texto(ds, "IDSELELEILAO", 1, nullptr, false);
    numero(ds, "QTDISPPRODMARC", "Qtde. Disponível", "#0.000", false);
    numero(ds, "VRANTITPEDCOL", "Preço Anterior", "#0.00000", false);
    // Not stored: the onCalcFields handler below fills it from the two prices of the row, so both
    // must remain in the dataset although they are hidden.
    Field &perc = ds.addCalcField(QStringLiteral("PERCENTUAL"), FieldType::Float);
    perc.setDisplayLabel(QStringLiteral("%"));
    perc.setDisplayFormat(QStringLiteral("#0.000"));
    numero(ds, "VRPRECOOBJETIVO", "Preço Objetivo", "#0.00000");
    texto(ds, "IDITPEDPRIONEG", 10, "Negociação", false);
    ds.setIndexFieldNames(QStringLiteral("NMPRODUTO"));
    // The handler captures nothing and works on the dataset it is given. The argument order
    // matters: the previous price goes first, the current one second.
    ds.onCalcFields = [](ClientDataSet &d) {
        d.fieldByName(QStringLiteral("PERCENTUAL"))
            .setAsFloat(percentual(d.fieldByName(QStringLiteral("VRANTITPEDCOL")).value(),
                                   d.fieldByName(QStringLiteral("VRITEMPEDCOL")).value()));
    };
}

// NRCOLEPRECO is carried along but is no part of the index, so quotations that differ only in it
// share one index key.
void defineCdsCotacao(ClientDataSet &ds)
{
    texto(ds, "CDFILIAL", 4, nullptr, false);
    texto(ds, "NRPEDIDOCOL", 10, nullptr, false);
    texto(ds, "NRCOLEPRECO", 10, nullptr, false);
    texto(ds, "CDREGIAO", 3, nullptr, false);
    texto(ds, "CDFORNECED", 21, nullptr, false);
    texto(ds, "CDMARCA", 5, nullptr, false);
    texto(ds, "CDPRODUTO", 10, nullptr, false);
    // Every move in the item list looks its quotation up by these six fields, ignoring case: an
    // index on them, in that order and that way, turns the look-up into a halving search.
    ds.addIndex(QStringLiteral("IXCOTACAOITEM"),
                QStringLiteral("CDFILIAL;NRPEDIDOCOL;CDREGIAO;CDFORNECED;CDMARCA;CDPRODUTO"),
                sup::IndexOption::CaseInsensitive);
    ds.setIndexName(QStringLiteral("IXCOTACAOITEM"));
}

void defineCdsParamGeral(ClientDataSet &ds)
{
    texto(ds, "IDUTINTMERCADUM", 1);
}

void defineCdsAuxiliarPed(ClientDataSet &ds)
{
    texto(ds, "COCREGIAO", 35);
    texto(ds, "COCFORNECED", 63);
    texto(ds, "COCPRODUTO", 91);
    for (const char *n : {"PRECOUNIT", "PRECOECON", "PRECOECONPI", "MENORPRECO", "QTDE"})
        numero(ds, n);
    texto(ds, "UN", 5);
    numero(ds, "CONTA");
    numero(ds, "VRPERDESITM");
    // Calculated, so it cannot be loaded like the stored fields around it; this function installs
    // no onCalcFields handler for it.
    ds.addCalcField(QStringLiteral("IDCOTALTER"), FieldType::String, 1);
    texto(ds, "CDARVPROD", 20);
    texto(ds, "CDREGITMAP", 3);
    texto(ds, "CDFORNITMAP", 21);
    texto(ds, "CDPRODITMAP", 10);
    texto(ds, "CDMARCITMAP", 5);
    texto(ds, "CDFILIAL", 4);
    texto(ds, "NRPEDCOLETA", 10);
    texto(ds, "IDTIPOAPUR", 1);
    fixo(ds, "IDITEMPEDCOLALT", 1);
    fixo(ds, "DSJUSTITPEDCOL", 100);
    // The rest of the analysis row, which the equalization screen loads from this copy.
    texto(ds, "TIPO", 7);
    numero(ds, "PRECANTERIOR");
    texto(ds, "ANTERIORDIME", 1);
    numero(ds, "QTDMAIOR");
    // Rows are ordered by region, then supplier, then product, so the rows of one supplier within
    // a region stand together.
    ds.setIndexFieldNames(QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO"));
}

// Note the two spellings, DSMAILPEDCOLCOP and DSEMAILPEDCOLFO: a look-up by name must use each
// exactly as declared.
void defineCdsFornEmailRetorna(ClientDataSet &ds)
{
    texto(ds, "CDFILIAL", 4);
    texto(ds, "NRPEDIDOCOL", 10);
    texto(ds, "CDFORNECED", 21);
    texto(ds, "DSMAILPEDCOLCOP", 400);
    texto(ds, "DSEMAILPEDCOLFO", 100);
}

// Only the order number and IDTIPOEMAILPCOL are visible; the hidden fields keep the rest of the
// message with its row.
void defineCdsErroEnvioEmail(ClientDataSet &ds)
{
    texto(ds, "CDFILIAL", 4, nullptr, false);
    texto(ds, "NRPEDIDOCOL", 10, "Número").setDisplayWidth(12);
    texto(ds, "CDFORNECED", 21, nullptr, false);
    fixo(ds, "IDTIPOEMAILPCOL", 1, "Identificador");
    texto(ds, "DSASSUNTOPEDCOL", 500, nullptr, false);
    texto(ds, "DSMENSPEDCOL", 2000, nullptr, false);
    texto(ds, "DSEMAILPEDCOL", 50, nullptr, false);
    // The failure text, so that ErroEnvioEmail stores why the message did not go out.
    texto(ds, "DSRETORNOEMAIL", 200, nullptr, false);
}

// COCFORNECED has the same size, 63, as in defineCdsAuxiliarPed, so a value copied from there
// fits.
void defineCdsErroEmailForn(ClientDataSet &ds)
{
    texto(ds, "COCFORNECED", 63, "FORNECEDOR");
    texto(ds, "ERRO", 200);
}

// IDITPEDPRIONEG holds one character here but ten in defineCdsItemPedCol, so the two fields are
// not interchangeable.
void defineCdsObsItmPedCol(ClientDataSet &ds)
{
    texto(ds, "CDFILIAL", 4);
    texto(ds, "NRPEDIDOCOL", 10, nullptr, false);
    texto(ds, "NRPEDCOLETA", 10);
    texto(ds, "CDFORNECED", 21);
    texto(ds, "CDREGIAO", 3);
    texto(ds, "CDPRODUTO", 10);
    texto(ds, "CDMARCA", 5);
    texto(ds, "DSOBSRENEGOCIA", 2000);
    numero(ds, "VRITEMPEDCOL");
    texto(ds, "IDITPEDPRIONEG", 1);
    numero(ds, "VRPRECOOBJETIVO");
}

// These are the five key fields of ChavePedido, in its order and with the sizes used in
// defineCdsPedColeta, so an order's key can be copied over whole.
void defineCdsPedColetaAux(ClientDataSet &ds)
{
    texto(ds, "CDFILIAL", 4, "Central", false);
    texto(ds, "NRPEDCOLETA", 10, "Número", false);
    texto(ds, "CDFORNECED", 21, nullptr, false);
    texto(ds, "CDREGIAO", 3, nullptr, false);
    texto(ds, "NRPEDIDOCOL", 10, nullptr, false);
}

// Both codes are wider than in the other datasets: 4 against 3 for CDREGIAO and 20 against 10 for
// CDPRODUTO. A value that fits here need not fit there.
void defineCdsQtdAComp(ClientDataSet &ds)
{
    texto(ds, "CDREGIAO", 4);
    texto(ds, "CDPRODUTO", 20);
    numero(ds, "QTACOMPRAR");
}

void defineCdsVerifiCot(ClientDataSet &ds)
{
    texto(ds, "NRPEDIDOCOL", 10);
}

// One column of product codes, sized like CDPRODUTO in defineCdsItemPedCol so that codes from both
// can be compared.
void defineCdsPrSubGrProd(ClientDataSet &ds)
{
    texto(ds, "CDPRODUTO", 10);
}

} // namespace Cli_sup03600
