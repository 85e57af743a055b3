// The e-mail outbox as a buyer uses it, opened from the main screen's Operações menu over the real
// HTTP transport, against the server's methods on loopback, a SQLite demo store and a real SMTP
// server on loopback: a failed notice resent through the branch's SMTP while the server is down
// and again with it up, arriving with its exact lines; another central's notice not listed; the
// filters typed; a notice marked resolved; a resend through the workstation's simple mail (msmtp).
#include "../telahttp.h"
#include "control/Cli_sup03600.h"
#include "framework/dateeditplus.h"
#include "framework/dbgrid.h"
#include "framework/mailservices.h"
#include "framework/promptscript.h"
#include "operations/Cli_sup03614.h"
#include "support/exportacao.h"
#include "support/lojademo.h"
#include "support/smtpsink.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

namespace {

const QString kSenhaSmtp = QStringLiteral("smtp-da-filial-3600");
const QString kCorpo = QStringLiteral("Sr. Fornecedor,\r\n favor alterar\r\n \r\nNúmero:  %1");

struct Aviso
{
    qint64 seq = 0;
    QString filial, pedido, fornecedor, nome, para;
};

class CaixaSaidaHttp : public telahttp::TelaPrincipalHttp
{
protected:
    CaixaSaidaHttp() : TelaPrincipalHttp(QDate(2026, 12, 1)) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(abreLoja(kSenhaSmtp));
        sobeServidor();
        entra(servidor->port());
        ASSERT_NO_FATAL_FAILURE(abreTelaPrincipal());
        ASSERT_TRUE(sink.ok()) << sink.why().toStdString();
    }
    void TearDown() override
    {
        sup::setSendMailSettings({});
        TelaPrincipalHttp::TearDown();
    }

    void exec(const QString &sql, const QVariantList &v)
    {
        QSqlQuery q(store->connection());
        ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
        for (const QVariant &x : v)
            q.addBindValue(x);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    QVariant valor(const QString &sql, const QVariantList &v = {})
    {
        QSqlQuery q(store->connection());
        q.prepare(sql);
        for (const QVariant &x : v)
            q.addBindValue(x);
        EXPECT_TRUE(q.exec() && q.next()) << sql.toStdString();
        return q.value(0);
    }

    // A return notice of an order of the central whose supplier has an address and none of its
    // own, kept in the outbox as a failed run leaves it; suppliers already used are skipped.
    Aviso falhou(const char *central, qint64 seq)
    {
        QSqlQuery q(store->connection());
        q.prepare(QStringLiteral(
            "SELECT P.CDFILIAL, P.NRPEDIDOCOL, P.CDFORNECED, F.NMFANTFORN, F.DSEMAILCOT FROM PEDCOLETA P "
            "JOIN "
            "FORNECEDOR F ON F.CDFORNECED = P.CDFORNECED WHERE P.CDFILIAL = ? AND COALESCE(F.DSEMAILCOT, '') "
            "<> '' AND NOT EXISTS (SELECT 1 FROM PEDCOLETA O WHERE O.CDFILIAL = P.CDFILIAL AND O.NRPEDIDOCOL "
            "= "
            "P.NRPEDIDOCOL AND O.CDFORNECED = P.CDFORNECED AND (COALESCE(O.DSEMAILPEDCOLFO, '') <> '' OR "
            "COALESCE(O.DSMAILPEDCOLCOP, '') <> '')) AND NOT EXISTS (SELECT 1 FROM ERROEMAILPEDCOL E WHERE "
            "E.CDFORNECED = P.CDFORNECED) ORDER BY P.NRPEDCOLETA LIMIT 1"));
        q.addBindValue(QString::fromLatin1(central));
        EXPECT_TRUE(q.exec() && q.next()) << "no order of central " << central;
        Aviso a{seq,
                q.value(0).toString(),
                q.value(1).toString(),
                q.value(2).toString(),
                q.value(3).toString().trimmed(),
                q.value(4).toString().trimmed()};
        exec(QStringLiteral("INSERT INTO ERROEMAILPEDCOL (NRSEQERRO, CDFILIAL, NRPEDIDOCOL, CDFORNECED, "
                            "IDTIPOEMAILPCOL, DSASSUNTOPEDCOL, DSMENSPEDCOL, DSEMAILPEDCOL, CDOPERADOR, "
                            "DTERROEMAIL, DSRETORNOEMAIL, IDSITUERROEMAIL) VALUES (?, ?, ?, ?, 'R', ?, ?, ?, "
                            "'DEMO', ?, '421 fora do ar', 'P')"),
             {seq, a.filial, a.pedido, a.fornecedor,
              QStringLiteral("Pedido de Coleta - Nova Data de Expiração"), kCorpo.arg(a.pedido), a.para,
              QDateTime::currentDateTime().addSecs(-3600)});
        return a;
    }

    void servidorSmtp(const QString &servidor)
    {
        exec(QStringLiteral(
                 "UPDATE ENDEFILI SET DSSMTPEMAILF = ? WHERE CDFILIAL = '0001' AND IDTPENDEFILI = 'P'"),
             {servidor});
    }

    // The grid's texts of a column, row by row.
    static QStringList coluna(TfrmCaixaSaidaEmail *f, const char *campo)
    {
        QStringList out;
        QAbstractItemModel *m = f->dbgPadrao->model();
        const int c = f->dbgPadrao->columnOf(QString::fromLatin1(campo));
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, c)).toString();
        return out;
    }
    // A click on the notice's row, as a buyer picks it.
    static void clica(TfrmCaixaSaidaEmail *f, const Aviso &a)
    {
        const int r = coluna(f, "NMFANTFORN").indexOf(a.nome);
        ASSERT_GE(r, 0) << "notice of " << a.nome.toStdString() << " not listed";
        QAbstractItemModel *m = f->dbgPadrao->model();
        const QPoint p =
            f->dbgPadrao->visualRect(m->index(r, f->dbgPadrao->columnOf(QStringLiteral("NMFANTFORN"))))
                .center();
        QTest::mouseClick(f->dbgPadrao->viewport(), Qt::LeftButton, {}, p);
        ASSERT_EQ(f->cdsCaixaSaida->fieldByName(QStringLiteral("CDFORNECED")).asString(), a.fornecedor);
    }
    // The outbox opened from the Operações menu, used by fill while it is open.
    void abreCaixa(const std::function<void(TfrmCaixaSaidaEmail *)> &fill)
    {
        script.modal(QStringLiteral("frmCaixaSaidaEmail"), [fill](QWidget *w) {
            auto *f = qobject_cast<TfrmCaixaSaidaEmail *>(w);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(f));
            fill(f);
            QTest::mouseClick(f->sbtFechar, Qt::LeftButton);
        });
    }
    QList<QJsonObject> recebidas() { return sink.messages(); }

    sup::test::SmtpSink sink{{QStringLiteral("filial0001@exemplo.test"), kSenhaSmtp, {}, {}}};
};

TEST_F(CaixaSaidaHttp, ReenviaPeloSmtpComOServidorForaEDepoisNoArEMarcaResolvido)
{
    const Aviso a = falhou("0001", 1), b = falhou("0001", 2), outra = falhou("0010", 3);
    QTcpServer fechado;
    ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost));
    const QString ninguem = QStringLiteral("127.0.0.1:%1").arg(fechado.serverPort());
    fechado.close();
    servidorSmtp(ninguem);

    script.modal(QStringLiteral("frmCaixaSaidaEmail"), [&](QWidget *w) {
        auto *f = qobject_cast<TfrmCaixaSaidaEmail *>(w);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        // The pending notices of the buyer's central; the other central's is not there.
        QStringList pedidos = coluna(f, "NMFANTFORN");
        pedidos.sort();
        QStringList esperados{a.nome, b.nome};
        esperados.sort();
        EXPECT_EQ(pedidos, esperados);
        EXPECT_EQ(coluna(f, "IDSITUERROEMAIL"), QStringList({"Pendente", "Pendente"}));
        EXPECT_EQ(coluna(f, "IDTIPOEMAILPCOL").value(0), QStringLiteral("Retorno para \"Não Recebido\""));
        // Dates as the buyers read them.
        const QString quando =
            QDateTime::currentDateTime().addSecs(-3600).toString(QStringLiteral("dd/MM/yyyy"));
        EXPECT_TRUE(coluna(f, "DTERROEMAIL").value(0).startsWith(quando + QLatin1Char(' ')))
            << coluna(f, "DTERROEMAIL").value(0).toStdString();

        // The branch's server is down: the failure is shown and the notice stays pending.
        ASSERT_NO_FATAL_FAILURE(clica(f, a));
        QTest::mouseClick(f->sbtReenviar, Qt::LeftButton);
        EXPECT_EQ(coluna(f, "NMFANTFORN").size(), 2);
        ASSERT_NO_FATAL_FAILURE(clica(f, a));
        EXPECT_EQ(f->cdsCaixaSaida->fieldByName(QStringLiteral("QTTENTATIVAS")).asString(),
                  QStringLiteral("1"));

        // Up again: the notice goes out and leaves the pending list.
        servidorSmtp(sink.server());
        QTest::mouseClick(f->sbtReenviar, Qt::LeftButton);
        EXPECT_EQ(coluna(f, "NMFANTFORN"), QStringList({b.nome}));

        // All states of a's supplier, typed into the filters; Enter loads the list.
        f->cbbSituacao->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f->cbbSituacao, Qt::Key_End);
        EXPECT_EQ(f->cbbSituacao->currentText(), QStringLiteral("Todos"));
        f->edtCdForneced->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(f->edtCdForneced, a.fornecedor);
        QTest::keyClick(f->edtCdForneced, Qt::Key_Return);
        EXPECT_EQ(coluna(f, "NMFANTFORN"), QStringList({a.nome}));
        EXPECT_EQ(coluna(f, "NRPEDIDOCOL"), QStringList({a.pedido}));
        EXPECT_EQ(coluna(f, "IDSITUERROEMAIL"), QStringList({"Reenviado"}));
        EXPECT_EQ(coluna(f, "QTTENTATIVAS"), QStringList({"2"}));

        // A sent notice is not sent again; b is marked resolved.
        ASSERT_NO_FATAL_FAILURE(clica(f, a));
        QTest::mouseClick(f->sbtReenviar, Qt::LeftButton);
        f->edtCdForneced->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f->edtCdForneced, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f->edtCdForneced, Qt::Key_Delete);
        QTest::keyClick(f->edtCdForneced, Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(clica(f, b));
        QTest::mouseClick(f->sbtResolvido, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(clica(f, b));
        EXPECT_EQ(f->cdsCaixaSaida->fieldByName(QStringLiteral("IDSITUERROEMAIL")).asString(),
                  QStringLiteral("R"));
        EXPECT_FALSE(coluna(f, "NMFANTFORN").contains(outra.nome));
        QTest::mouseClick(f->sbtFechar, Qt::LeftButton);
    });
    script.answer(sup::ModalResult::Yes, QStringLiteral("Deseja utilizar SMTP da filial para reenviar"))
        .answer(sup::ModalResult::Ok, QStringLiteral("O e-mail não pôde ser reenviado: "))
        .answer(sup::ModalResult::Yes, QStringLiteral("Deseja utilizar SMTP da filial para reenviar"))
        .expectInformation(QStringLiteral("E-mail reenviado ao fornecedor."))
        .expectMessage(
            sup::DialogType::Warning,
            QStringLiteral(
                "Somente notificações pendentes podem ser reenviadas ou marcadas como resolvidas."))
        .yes(QStringLiteral("Marcar a notificação como resolvida?"));
    tela->mnuCaixaSaidaEmail->trigger();
    ASSERT_TRUE(script.done());
    sup::flushDeferredDeletes();

    // One message, to the supplier's address, with the notice's exact lines.
    const QList<QJsonObject> got = recebidas();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.at(0).value("login").toString(), QStringLiteral("filial0001@exemplo.test"));
    EXPECT_EQ(got.at(0).value("to").toVariant().toStringList(), QStringList({a.para}));
    EXPECT_EQ(got.at(0).value("subject").toString(),
              QStringLiteral("Pedido de Coleta - Nova Data de Expiração"));
    const QStringList linhas = got.at(0).value("body").toString().split(QLatin1Char('\n'));
    ASSERT_GE(linhas.size(), 4);
    EXPECT_EQ(linhas.at(0).trimmed(), QStringLiteral("Sr. Fornecedor,"));
    EXPECT_EQ(linhas.at(1).trimmed(), QStringLiteral("favor alterar"));
    EXPECT_EQ(linhas.at(3).trimmed(), QStringLiteral("Número:  %1").arg(a.pedido));
    // The store: a sent, b resolved by the buyer, the other central's untouched.
    EXPECT_EQ(
        valor(QStringLiteral("SELECT IDSITUERROEMAIL FROM ERROEMAILPEDCOL WHERE NRSEQERRO = 1")).toString(),
        QStringLiteral("E"));
    EXPECT_EQ(valor(QStringLiteral(
                        "SELECT IDSITUERROEMAIL || CDOPERRESOL FROM ERROEMAILPEDCOL WHERE NRSEQERRO = 2"))
                  .toString(),
              QStringLiteral("RDEMO"));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT IDSITUERROEMAIL FROM ERROEMAILPEDCOL WHERE NRSEQERRO = 3")).toString(),
        QStringLiteral("P"));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT GROUP_CONCAT(IDCANALEMAIL || IDRESULTEMAIL, ',') FROM (SELECT * FROM "
                             "ERROEMAILTENT WHERE NRSEQERRO = 1 ORDER BY NRTENTATIVA)"))
            .toString(),
        QStringLiteral("SF,SE"));
}

TEST_F(CaixaSaidaHttp, ReenviaPeloCorreioSimplesDaEstacao)
{
    const Aviso a = falhou("0001", 1);
    sup::SendMailSettings s;
    s.command = sink.msmtpCommand(dir.path(), QStringLiteral("filial0001@exemplo.test"), kSenhaSmtp);
    ASSERT_FALSE(s.command.isEmpty());
    sup::setSendMailSettings(s);

    abreCaixa([&](TfrmCaixaSaidaEmail *f) {
        ASSERT_NO_FATAL_FAILURE(clica(f, a));
        // Through the menu entry this time, with the keyboard's focus on the grid.
        f->dbgPadrao->setFocus(Qt::TabFocusReason);
        f->mnuReenviar->trigger();
        EXPECT_TRUE(coluna(f, "NMFANTFORN").isEmpty());
    });
    script.no(QStringLiteral("Deseja utilizar SMTP da filial para reenviar"))
        .expectInformation(QStringLiteral("E-mail reenviado ao fornecedor."));
    tela->mnuCaixaSaidaEmail->trigger();
    ASSERT_TRUE(script.done());
    sup::flushDeferredDeletes();

    const QList<QJsonObject> got = recebidas();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.at(0).value("to").toVariant().toStringList(), QStringList({a.para}));
    const QStringList linhas = got.at(0).value("body").toString().split(QLatin1Char('\n'));
    ASSERT_GE(linhas.size(), 4);
    EXPECT_EQ(linhas.at(3).trimmed(), QStringLiteral("Número:  %1").arg(a.pedido));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT IDCANALEMAIL || IDRESULTEMAIL || CDOPERADOR FROM ERROEMAILTENT WHERE "
                             "NRSEQERRO = 1"))
            .toString(),
        QStringLiteral("MEDEMO"));
}

// A period whose start is after its end is refused with the focus on the start, and the list
// stays as it was.
TEST_F(CaixaSaidaHttp, PeriodoInvertidoNaoCarrega)
{
    const Aviso a = falhou("0001", 1);
    abreCaixa([&](TfrmCaixaSaidaEmail *f) {
        EXPECT_EQ(coluna(f, "NMFANTFORN"), QStringList({a.nome}));
        const QDate hoje = QDate::currentDate();
        f->depDataIni->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f->depDataIni, Qt::Key_Home);
        QTest::keyClicks(f->depDataIni, hoje.addDays(1).toString(QStringLiteral("ddMMyyyy")));
        QTest::keyClick(f->depDataIni, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), f->depDataIni);
        EXPECT_EQ(coluna(f, "NMFANTFORN"), QStringList({a.nome}));
    });
    script.expectError(QStringLiteral("A data inicial deve ser anterior ou igual à data final."));
    tela->mnuCaixaSaidaEmail->trigger();
    ASSERT_TRUE(script.done());
}

// The outbox's grid to XLSX with Ctrl+E and to CSV with the menu entry, both read back as shown.
TEST_F(CaixaSaidaHttp, ExportaAGradeComCtrlE)
{
    falhou("0001", 1);
    falhou("0001", 2);
    QTemporaryDir saida;
    const QString xlsx = saida.filePath(QStringLiteral("caixa.xlsx"));
    const QString csv = saida.filePath(QStringLiteral("caixa.csv"));
    abreCaixa([&](TfrmCaixaSaidaEmail *f) {
        f->dbgPadrao->setFocus(Qt::MouseFocusReason);
        sup::test::salvaExportacao(script, xlsx);
        QTest::keyClick(f->dbgPadrao, Qt::Key_E, Qt::ControlModifier);
        sup::test::salvaExportacao(script, csv);
        f->mnuExportar->trigger();
        EXPECT_EQ(
            sup::test::confereGradeExportada(f->dbgPadrao, sup::test::leXlsx(xlsx), sup::test::leCsv(csv)),
            2);
    });
    tela->mnuCaixaSaidaEmail->trigger();
    ASSERT_TRUE(script.done());
}

} // namespace
