#pragma once
// Creating a store: the one implementation behind `sup036-store --init` and
// `sup036-server --init-store`. Creates or migrates the schema and, when asked, fills the
// empty store with demo data; the demo passwords come from the environment only.
#include "store/demo.h"
#include "store/store.h"

#include <functional>

namespace sup::store {

struct InitRequest
{
    StoreSettings settings;
    bool demo = false;
    DemoOptions demoOptions; // size, seed and date; the passwords are read from the environment
    QString demoPasswordEnv = QStringLiteral("SUP_DEMO_PASSWORD");      // the demo buyer's password
    QString smtpPasswordEnv = QStringLiteral("SUP_DEMO_SMTP_PASSWORD"); // the branches' SMTP password
};

// Texts for whoever runs the command go to say (never a password). Raises DbError. Gives
// the open store (for a content hash, say).
std::unique_ptr<Store> initStore(const InitRequest &request, const std::function<void(const QString &)> &say);

} // namespace sup::store
