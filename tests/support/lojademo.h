#pragma once
// A SQLite store in a temporary folder filled with the demo data of a reference date; the demo
// buyer DEMO logs in with kSenhaDemo. With an SMTP password the store gets a fresh key and the
// branches' SMTP password sealed under it (given back in chave when asked: the workstation's
// company key).
#include "store/demo.h"
#include "store/secrets.h"
#include "store/store.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace testes {

inline const QString kSenhaDemo = QStringLiteral("demo-3600");

inline std::unique_ptr<sup::store::Store> lojaDemo(const QTemporaryDir &dir, const QDate &hoje,
                                                   const QString &senhaSmtp = {}, QByteArray *chave = nullptr)
{
    sup::store::StoreSettings s;
    s.connection = sup::ConnectionSettings::sqlite(dir.filePath(QStringLiteral("demo.db")));
    if (!senhaSmtp.isEmpty())
        s.secretKey = sup::store::SecretBox::generateKey();
    if (chave)
        *chave = s.secretKey;
    auto store = sup::store::Store::open(s);
    sup::store::DemoOptions o;
    o.today = hoje;
    o.demoPassword = kSenhaDemo;
    o.smtpPassword = senhaSmtp;
    sup::store::generateDemo(*store, o);
    return store;
}

// The rows of a query with its values bound in order, each as its columns joined by "|"; empty
// when the query fails (the test then fails on what it expected).
inline QStringList linhas(const QSqlDatabase &db, const QString &sql, const QVariantList &valores)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    QStringList out;
    if (!q.exec())
        return {QStringLiteral("erro: ") + q.lastError().text()};
    while (q.next()) {
        QStringList c;
        for (int i = 0; i < q.record().count(); ++i)
            c << q.value(i).toString();
        out << c.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace testes
