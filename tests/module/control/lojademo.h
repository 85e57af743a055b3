#pragma once
// A SQLite store in a temporary folder filled with the demo data of a reference date; the demo
// buyer DEMO logs in with kSenhaDemo. With an SMTP password the store gets a fresh key and the
// branches' SMTP password sealed under it (given back in chave when asked: the workstation's
// company key).
#include "store/demo.h"
#include "store/secrets.h"
#include "store/store.h"

#include <QDate>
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

} // namespace testes
