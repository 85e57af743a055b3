/*
 * Opens the store, reports its schema version and, for a demo request, fills it with generated
 * data and reports the counts. Passwords go into a copy of the options, so the caller's request
 * stays unchanged.
 */
#include "store/init.h"

namespace sup::store {

std::unique_ptr<Store> initStore(const InitRequest &request, const std::function<void(const QString &)> &say)
{
    auto store = Store::open(request.settings);
    say(QStringLiteral("%1, esquema versão %2")
            .arg(request.settings.connection.describe())
            .arg(store->schemaVersion()));
    if (!request.demo)
        return store;
    DemoOptions o = request.demoOptions;
    // An unset variable reads as empty, which counts as no password; values the caller put in
    // these two fields are overwritten.
    o.demoPassword = qEnvironmentVariable(request.demoPasswordEnv.toLocal8Bit().constData());
    o.smtpPassword = qEnvironmentVariable(request.smtpPasswordEnv.toLocal8Bit().constData());
    if (o.demoPassword.isEmpty())
        say(QStringLiteral("%1 não definida; o comprador %2 fica sem senha")
                .arg(request.demoPasswordEnv, o.demoBuyer));
    // Only a notice: the demo data is still generated.
    if (!o.smtpPassword.isEmpty() && request.settings.secretKey.isEmpty())
        say(QStringLiteral("SUP_STORE_KEY não definida; a senha SMTP não é gravada"));
    const DemoReport r = generateDemo(*store, o);
    say(QStringLiteral("%1 pedidos, %2 itens, %3 cotações, %4 fornecedores, %5 produtos em %6 ms")
            .arg(r.orders)
            .arg(r.items)
            .arg(r.quotations)
            .arg(r.suppliers)
            .arg(r.products)
            .arg(r.milliseconds));
    return store;
}

} // namespace sup::store
