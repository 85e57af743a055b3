#pragma once
// The main screen under test: a real company store (SQLite, in a temporary folder) for the
// look-ups, a server connection over the scripted transport (or another one a test installs),
// the prompt script, and helpers that build the server's packets and move the focus as a user
// does.
#include "control/Cli_sup03600.h"
#include "core/dados.h"
#include "framework/adoibquery.h"
#include "framework/kavrel.h"
#include "framework/promptscript.h"
#include "package/sup036.h"
#include "store/store.h"
#include "support/pacotes.h"
#include "support/scriptedtransport.h"
#include "support/telaprincipal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace tela {

using sup::DataPacket;
using sup::Variant;
using sup::VariantList;

// A packet with the data fields of a dataset definition; the named columns take the values.
inline DataPacket pacote(void (*define)(sup::ClientDataSet &), const QStringList &colunas,
                         const QList<VariantList> &linhas)
{
    sup::ClientDataSet ds;
    define(ds);
    return testes::pacote(ds.fieldDefs(), colunas, linhas);
}

inline void definePedidos(sup::ClientDataSet &ds)
{
    Cli_sup03600::defineCdsPedColeta(ds, [](const QString &) { return QString(); });
}
inline void defineItens(sup::ClientDataSet &ds)
{
    Cli_sup03600::defineCdsItemPedCol(ds, QString());
}

// An order: CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, IDSITUPEDCOLETA.
struct Pedido
{
    QString filial, numero, fornecedor, regiao, pedido, situacao = QStringLiteral("NA");
};

inline DataPacket pedidos(const QList<Pedido> &lista)
{
    QList<VariantList> linhas;
    for (const Pedido &p : lista)
        linhas.append({p.filial, p.numero, p.numero, p.fornecedor, p.regiao, p.pedido, p.situacao, "N",
                       QStringLiteral("Regiao ") + p.regiao, QStringLiteral("Fornecedor ") + p.fornecedor});
    return pacote(definePedidos,
                  {"CDFILIAL", "NRPEDCOLETA", "NRPEDGRID", "CDFORNECED", "CDREGIAO", "NRPEDIDOCOL",
                   "IDSITUPEDCOLETA", "IDMARCADO", "NMREGIAO", "NMFANTFORN"},
                  linhas);
}

// Totals per request (CDFILIAL, NRPEDIDOCOL, value) or per request and region.
inline DataPacket totais(bool porRegiao, const QList<VariantList> &linhas)
{
    DataPacket p;
    p.fields << sup::FieldDef{QStringLiteral("CDFILIAL"), sup::FieldType::String, 4};
    if (porRegiao)
        p.fields << sup::FieldDef{QStringLiteral("CDREGIAO"), sup::FieldType::String, 3};
    p.fields << sup::FieldDef{QStringLiteral("NRPEDIDOCOL"), sup::FieldType::String, 10}
             << sup::FieldDef{porRegiao ? QStringLiteral("QTDETOTALREGIAO") : QStringLiteral("QTDETOTAL"),
                              sup::FieldType::Integer, 0};
    p.rows = linhas;
    return p;
}

inline DataPacket cotacoes(const QList<VariantList> &linhas)
{
    return pacote(
        Cli_sup03600::defineCdsCotacao,
        {"CDFILIAL", "NRPEDIDOCOL", "NRCOLEPRECO", "CDREGIAO", "CDFORNECED", "CDMARCA", "CDPRODUTO"}, linhas);
}

// The six packets of GetPedColeta.
inline VariantList resultado(const DataPacket &lista, const DataPacket &cotacao = cotacoes({}),
                             const QList<VariantList> &countRegiao = {}, const QList<VariantList> &count = {},
                             const QList<VariantList> &precoRegiao = {}, const QList<VariantList> &preco = {})
{
    return {Variant(lista),
            Variant(totais(true, countRegiao)),
            Variant(totais(false, count)),
            Variant(totais(true, precoRegiao)),
            Variant(totais(false, preco)),
            Variant(cotacao)};
}

// Items: CDPRODUTO, CDMARCA, NMPRODUTO, VRANTITPEDCOL, VRITEMPEDCOL, IDSELELEILAO, IDITPEDPRIONEG.
inline DataPacket itens(const QList<VariantList> &linhas)
{
    return pacote(defineItens,
                  {"CDPRODUTO", "CDMARCA", "NMPRODUTO", "VRANTITPEDCOL", "VRITEMPEDCOL", "IDSELELEILAO",
                   "IDITPEDPRIONEG"},
                  linhas);
}
inline DataPacket umItem()
{
    return itens({{"P1", "M1", "Arroz", 10.0, 11.0, "N", "N"}});
}

// GetHistoricoPreco's answer: CDFORNECED, DTINIVALCOLE, VRCOLEPRECO.
inline DataPacket historicoPreco(const QList<VariantList> &linhas)
{
    DataPacket p;
    p.fields = {{"CDFORNECED", sup::FieldType::String, 21},
                {"DTINIVALCOLE", sup::FieldType::DateTime},
                {"VRCOLEPRECO", sup::FieldType::Float}};
    for (const VariantList &l : linhas)
        p.rows.append(l);
    return p;
}

inline DataPacket paramGeral(const QString &mercadum)
{
    DataPacket p;
    p.fields = {{QStringLiteral("IDUTINTMERCADUM"), sup::FieldType::String, 1}};
    if (!mercadum.isNull())
        p.rows = {{Variant(mercadum)}};
    return p;
}

class Tela : public testing::Test
{
protected:
    void SetUp() override
    {
        SupModuleInitialize();
        ASSERT_TRUE(dir.isValid());
        sup::store::StoreSettings s;
        s.connection = sup::ConnectionSettings::sqlite(dir.filePath(QStringLiteral("empresa.db")));
        store = sup::store::Store::open(s);
        sup::dtmDBGeral()->setDatabase(&store->database());
        // Product codes as the tests type them, whatever the host's default picture.
        sessaoAnterior = sup::session();
        sup::KavrelSession k = sessaoAnterior;
        k.productPicture = QStringLiteral("99.999.9999;1;_");
        sup::setSession(k);
        transporte->setFailureHandler([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
        auto t = transporte;
        Cli_sup03600::TfrmCtrlPedColeta::setPreparaConexao(
            [t](sup::TNetConnection &net) { net.setTransport(t); });
    }
    void TearDown() override
    {
        delete tela;
        sup::flushDeferredDeletes();
        Cli_sup03600::TfrmCtrlPedColeta::setPreparaConexao(nullptr);
        sup::dtmDBGeral()->setDatabase(nullptr);
        sup::setSession(sessaoAnterior);
        SupModuleFinalize();
        EXPECT_EQ(transporte->pendingAnswers(), 0)
            << transporte->pendingMethods().join(QLatin1Char(' ')).toStdString();
    }

    void sql(const QString &texto)
    {
        QSqlQuery q(store->connection());
        ASSERT_TRUE(q.exec(texto)) << texto.toStdString();
    }

    // Creates, shows and activates the screen; the creation asks for the general parameters.
    void abre(const QString &mercadum = QStringLiteral("N"))
    {
        transporte->expect(QStringLiteral("GetParamGeral"), paramGeral(mercadum));
        tela = telaprincipal::mostra();
        ASSERT_TRUE(QTest::qWaitForWindowActive(tela));
    }

    // A validity period that passes the checks.
    void periodo()
    {
        tela->depDataIni->SetDate(sup::DateTime::fromDate(2026, 12, 6));
        tela->depDataFin->SetDate(sup::DateTime::fromDate(2026, 12, 12));
    }

    // Focus into the filter panel, then out of it to the order grid, as a click would.
    void entraNoPainel() { foca(tela->chbAceito); }
    void saiDoPainel()
    {
        // After a dialog the screen is the active window again, its focus where it was.
        if (QApplication::activeWindow() != tela) {
            QApplication::setActiveWindow(tela);
            ASSERT_TRUE(QTest::qWaitForWindowActive(tela));
        }
        if (!tela->panFilial->isAncestorOf(QApplication::focusWidget()))
            entraNoPainel();
        foca(tela->dbgPadrao);
    }
    static void foca(QWidget *w) { w->setFocus(Qt::MouseFocusReason); }

    // Loads a list through the panel: GetPedColeta answers with it and the first order's items.
    void carrega(const VariantList &seis, const DataPacket &itensDoPrimeiro = umItem())
    {
        transporte->expect(QStringLiteral("GetPedColeta"), seis);
        if (seis.at(0).toPacket().rowCount() > 0)
            transporte->expect(QStringLiteral("GetItemPedCol"), itensDoPrimeiro);
        saiDoPainel();
    }

    int chamadas(const QString &metodo) const
    {
        int n = 0;
        for (const auto &c : transporte->calls())
            n += c.method == metodo;
        return n;
    }
    const sup::ScriptedTransport::RecordedCall &ultima(const QString &metodo) const
    {
        for (qsizetype i = transporte->calls().size() - 1; i >= 0; --i) {
            if (transporte->calls().at(i).method == metodo)
                return transporte->calls().at(i);
        }
        static const sup::ScriptedTransport::RecordedCall nenhuma;
        ADD_FAILURE() << "no call of " << metodo.toStdString();
        return nenhuma;
    }

    QString focado() const
    {
        QWidget *w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }

    QTemporaryDir dir;
    std::unique_ptr<sup::store::Store> store;
    sup::KavrelSession sessaoAnterior;
    std::shared_ptr<sup::ScriptedTransport> transporte = std::make_shared<sup::ScriptedTransport>();
    sup::PromptScript script;
    Cli_sup03600::TfrmCtrlPedColeta *tela = nullptr;
};

} // namespace tela
