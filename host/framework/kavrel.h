#pragma once
// Login data of the session and the host services that screens reach by name: the logged-in
// operator, the processing branch, the application server's address, the pictures of coded
// fields, opening a screen of another module by its code, and a dialog's message hook.
// The ERP client fills the session after the login (setSession); nothing here holds a password.
// The default product picture, "99.999.9999;1;_" (group, subgroup and sequence), stands until the client's
// settings give another: product codes are typed and stored with its literals ("01.02.003-4").
#include <QString>
#include <QStringList>
#include <functional>

#include "core/variant.h"
#include "framework/framework_export.h"

class QEvent;
class QWidget;

namespace sup {

struct KavrelSession
{
    QString operador; // operator code
    QString filiProc; // processing branch
    QString webUrl = QStringLiteral("127.0.0.1");
    int webPort = 8036;
    // The application server's session of the login, for the screens' connections. Kept in
    // memory only; never shown, logged or stored.
    QString sessionToken;
    // Picture (edit mask) of the product code CDARVPROD, as typed and stored with its literals.
    QString productPicture = defaultProductPicture();
    // Analysis rows at which the supplier equalization refuses a load (a client setting).
    int maxLinhasEqualizacao = 1000;

    static QString defaultProductPicture() { return QStringLiteral("99.999.9999;1;_"); }
};

SUP_FRAMEWORK_EXPORT const KavrelSession &session();
// Replaces the session; an empty product picture falls back to the default.
SUP_FRAMEWORK_EXPORT void setSession(const KavrelSession &s);

SUP_FRAMEWORK_EXPORT QString Operador();
SUP_FRAMEWORK_EXPORT QString FiliProc();
SUP_FRAMEWORK_EXPORT QString WebURL();
SUP_FRAMEWORK_EXPORT int WebPort();

// Picture (edit mask) of a kind of coded field: 0 is the product code. Other kinds have none.
SUP_FRAMEWORK_EXPORT QString DBPict(int pictureType);
constexpr int PictProduto = 0;

// Screens of other modules, opened by their screen code. A module registers an opener for each
// screen it offers; the host's own search screen over a decision grid, "SUP01717"
// (pesquisagrade.h), is there from the start. LoadBPL with a code nobody registered shows
// "Tela <code> não disponível: o módulo que a contém não está carregado." and returns false.
using ScreenOpener = std::function<void(const VariantList &params)>;
SUP_FRAMEWORK_EXPORT void registerScreen(const QString &screenCode, ScreenOpener opener);
SUP_FRAMEWORK_EXPORT void unregisterScreen(const QString &screenCode);
bool hasScreen(const QString &screenCode);
SUP_FRAMEWORK_EXPORT bool LoadBPL(const QString &screenCode, const VariantList &params = {});

// A dialog's message hook: when set, base screens pass it every event first, and an event for
// which it returns true goes no further. Dialogs that want none clear it (MsgEventForm() = {}).
using MsgEventHook = std::function<bool(QWidget *screen, QEvent *event)>;
SUP_FRAMEWORK_EXPORT MsgEventHook &MsgEventForm();

} // namespace sup
