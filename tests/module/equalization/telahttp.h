#pragma once
// The equalization as a buyer reaches it over the real HTTP transport, from the main screen of the
// shared fixture (../telahttp.h). A test loads the orders of some weeks, marks them with the space
// key and opens the equalization answering its questions. With an SMTP password the store seals it
// for the branches and the workstation gets the store's key, so that the screen deciphers the
// branch's account as it does in the demo.
#include "../../support/smtpsink.h"
#include "../telahttp.h"
#include "equalization/Cli_sup03601.h"
#include "framework/mailservices.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace equalizacao {

using Cli_sup03600::TfrmCtrlPedColeta;
using Cli_sup03601::TfrmEqualizacaoForn;

class TelaHttp : public telahttp::TelaPrincipalHttp
{
protected:
    explicit TelaHttp(QString senhaSmtp = {})
        : TelaPrincipalHttp(QDate(2026, 11, 18)), m_senhaSmtp(std::move(senhaSmtp))
    {
    }

    void SetUp() override
    {
        QByteArray chave;
        ASSERT_NO_FATAL_FAILURE(abreLoja(m_senhaSmtp, &chave));
        if (!chave.isEmpty())
            sup::setCompanyKey(QString::fromLatin1(chave.toHex()));
        sobeServidor();
        // Two weeks of the demo pass the default row limit; a company may raise it.
        entra(servidor->port(), [](sup::KavrelSession &k) { k.maxLinhasEqualizacao = 100000; });
        ASSERT_NO_FATAL_FAILURE(abreTelaPrincipal());
    }
    void TearDown() override
    {
        Cli_sup03601::LiberaEqualizacaoForn();
        TelaPrincipalHttp::TearDown();
        sup::clearCompanyKey();
        sup::setSendMailSettings({});
    }

    // The orders from semanasAntes weeks before the reference week to its end, loaded as the buyer
    // loads them (leaving the filter panel for the list), every one marked with the space key.
    void carregaEMarca(int semanasAntes)
    {
        carregaValidade(segunda.addDays(-7 * semanasAntes), segunda.addDays(6));
        ASSERT_FALSE(tela->cdsPedColeta->isEmpty());
        alternaMarcas(tela->cdsPedColeta->recordCount());
    }
    // The space key on the first n orders of the list, from the top.
    void alternaMarcas(int n)
    {
        tela->cdsPedColeta->first();
        for (int i = 0; i < n; ++i) {
            QTest::keyClick(tela->dbgPadrao, Qt::Key_Space);
            QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
        }
    }
    int marcados() const
    {
        int n = 0;
        const int c = tela->cdsPedColeta->fieldByName(QStringLiteral("IDMARCADO")).index();
        for (int i = 0; i < tela->cdsPedColeta->recordCount(); ++i)
            n += tela->cdsPedColeta->valueAt(i, c).toString() == QStringLiteral("S");
        return n;
    }

    // Opens the equalization with the button as the buyer does (yes; brands as marca says; no
    // subgroup search) and runs passos on the screen once it is shown and loaded. The screen is
    // closed after unless passos closed it.
    void abre(bool marca, const std::function<void(TfrmEqualizacaoForn *)> &passos)
    {
        bool viu = false;
        script.yes(QStringLiteral("Deseja realizar a equalização"));
        if (marca)
            script.yes(QStringLiteral("Considerar marca dos produtos?"));
        else
            script.no(QStringLiteral("Considerar marca dos produtos?"));
        script.no(QStringLiteral("subgrupos de produtos"))
            .modal(QStringLiteral("frmEqualizacaoForn"), [&](QWidget *w) {
                auto *f = qobject_cast<TfrmEqualizacaoForn *>(w);
                ASSERT_NE(f, nullptr);
                ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
                QTRY_VERIFY(!f->primeiraAtivacao);
                QTRY_VERIFY(f->desAnalise->active());
                passos(f);
                viu = true;
                if (f->isVisible())
                    f->closeScreen();
            });
        QTest::mouseClick(tela->btnEqualizacaoForn, Qt::LeftButton);
        EXPECT_TRUE(viu);
    }

    // Statements and reads on the demo store, with bound values.
    QSqlQuery consulta(const QString &sql, const QVariantList &valores)
    {
        QSqlQuery q(store->connection());
        q.prepare(sql);
        for (const QVariant &v : valores)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    }
    int executa(const QString &sql, const QVariantList &valores = {})
    {
        return consulta(sql, valores).numRowsAffected();
    }
    QVariant valor(const QString &sql, const QVariantList &valores = {})
    {
        QSqlQuery q = consulta(sql, valores);
        EXPECT_TRUE(q.next()) << sql.toStdString();
        return q.value(0);
    }
    // One column of a query, in its order.
    QStringList coluna(const QString &sql, const QVariantList &valores = {})
    {
        QSqlQuery q = consulta(sql, valores);
        QStringList v;
        while (q.next())
            v << q.value(0).toString();
        return v;
    }
    static QStringList valores(sup::ClientDataSet &ds, const char *campo)
    {
        QStringList v;
        const int c = ds.fieldByName(QString::fromLatin1(campo)).index();
        for (int i = 0; i < ds.recordCount(); ++i)
            v << ds.valueAt(i, c).toString().trimmed();
        return v;
    }

private:
    QString m_senhaSmtp;
};

inline const QString kContaFilial = QStringLiteral("filial0001@exemplo.test");
inline const QString kSenhaSmtp = QStringLiteral("smtp-da-filial-3601");

// The same with the processing branch's outgoing mail server: a real SMTP server on loopback that
// takes the branch's account.
class TelaHttpComCorreio : public TelaHttp
{
protected:
    TelaHttpComCorreio() : TelaHttp(kSenhaSmtp) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TelaHttp::SetUp());
        ASSERT_TRUE(sink.ok()) << sink.why().toStdString();
        executa(QStringLiteral(
                    "UPDATE ENDEFILI SET DSSMTPEMAILF = ? WHERE CDFILIAL = '0001' AND IDTPENDEFILI = 'P'"),
                {sink.server()});
    }
    // Simple mail through msmtp, the workstation's sendmail-compatible program, to the same server
    // with the branch's account; false when msmtp is not installed (scripts/bootstrap installs it).
    bool correioSimplesPeloMsmtp()
    {
        if (!QFile::exists(QStringLiteral("/usr/bin/msmtp")))
            return false;
        sup::SendMailSettings s;
        s.command = sink.msmtpCommand(dir.path(), kContaFilial, kSenhaSmtp);
        EXPECT_FALSE(s.command.isEmpty());
        sup::setSendMailSettings(s);
        return !s.command.isEmpty();
    }

    sup::test::SmtpSink sink{{kContaFilial, kSenhaSmtp, {}, {}}};
};

} // namespace equalizacao
