/*
 * Holds one login session and one table of screen openers for the whole process and answers
 * lookups from them. Both live in function-local statics, created at first use, so a module may
 * register a screen during its own static initialization.
 */
#include "framework/kavrel.h"

#include "framework/pesquisagrade.h"
#include "framework/prompts.h"

#include <QHash>

namespace sup {

namespace {
KavrelSession &sessionRef()
{
    static KavrelSession s;
    return s;
}

QHash<QString, ScreenOpener> &screens()
{
    // The host's own screens are there from the start; modules add theirs.
    static QHash<QString, ScreenOpener> s{{kTelaPesquisaGrade, &AbrePesquisaGrade}};
    return s;
}
} // namespace

const KavrelSession &session()
{
    return sessionRef();
}

void setSession(const KavrelSession &s)
{
    // The object is overwritten in place, so references obtained from session() see the new data
    // at once.
    sessionRef() = s;
    if (sessionRef().productPicture.isEmpty())
        sessionRef().productPicture = KavrelSession::defaultProductPicture();
}

QString Operador()
{
    return session().operador;
}

QString FiliProc()
{
    return session().filiProc;
}

QString WebURL()
{
    return session().webUrl;
}

int WebPort()
{
    return session().webPort;
}

QString DBPict(int pictureType)
{
    return pictureType == PictProduto ? session().productPicture : QString();
}

void registerScreen(const QString &screenCode, ScreenOpener opener)
{
    // Codes are trimmed and upper-cased here and in each lookup, so " sup01717 " finds "SUP01717".
    // Registering a code again replaces its opener.
    screens().insert(screenCode.trimmed().toUpper(), std::move(opener));
}

void unregisterScreen(const QString &screenCode)
{
    screens().remove(screenCode.trimmed().toUpper());
}

bool hasScreen(const QString &screenCode)
{
    return screens().contains(screenCode.trimmed().toUpper());
}

bool LoadBPL(const QString &screenCode, const VariantList &params)
{
    const auto it = screens().constFind(screenCode.trimmed().toUpper());
    if (it == screens().constEnd()) {
        Prompts::error(QStringLiteral("Tela %1 não disponível: o módulo que a contém não está carregado.")
                           .arg(screenCode.trimmed()));
        return false;
    }
    // Copied out before the call, because an opener may register or unregister screens, which can
    // invalidate the iterator.
    const ScreenOpener opener = it.value();
    opener(params);
    return true;
}

MsgEventHook &MsgEventForm()
{
    static MsgEventHook hook;
    return hook;
}

} // namespace sup
