#include "app/clientapp.h"

#include "app/logindialog.h"
#include "app/mainwindow.h"
#include "app/serverlogin.h"
#include "framework/form.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/prompts.h"
#include "net/httptransport.h"
#include "net/netconnection.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <iostream>
#include <sodium.h>
#include <string>

namespace sup::app {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ClientApp", text);
}

// Lets the event loop lay out and paint what was just opened, and deletes what was freed.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

QString readPasswordLine()
{
    std::string line;
    std::getline(std::cin, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    QString password = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    if (!line.empty())
        sodium_memzero(line.data(), line.size());
    return password;
}

ClientApp::ClientApp(ClientSettings settings)
    : m_settings(std::move(settings)), m_module(m_settings.moduleFile), m_net(std::make_unique<TNetConnection>()),
      m_passwordSource(&readPasswordLine)
{
    KavrelSession s;
    s.webUrl = m_settings.serverHost;
    s.webPort = m_settings.serverPort;
    s.productPicture = m_settings.productPicture;
    setSession(s);

    m_net->setTransport(std::make_shared<HttpTransport>());
    m_net->beforeConnect = [](TNetConnection &c) {
        c.setHost(WebURL());
        c.setPort(WebPort());
    };
}

ClientApp::~ClientApp()
{
    shutdown();
}

bool ClientApp::start()
{
    if (!m_module.load()) {
        if (m_settings.openMain) {
            m_error = m_module.errorString();
            return false;
        }
        Prompts::error(m_module.errorString());
    }
    if (!login())
        return false;

    m_main = std::make_unique<MainWindow>();
    m_main->setSession(Operador(), FiliProc(), QStringLiteral("%1:%2").arg(WebURL()).arg(WebPort()));
    if (m_module.isLoaded())
        m_main->setModuleEntry([this] { openModule(); });
    m_main->show();
    if (m_settings.openMain) {
        settle();
        openModule();
    }
    return true;
}

bool ClientApp::login()
{
    if (m_settings.demoLogin && demoLogin())
        return true;
    LoginDialog dialog([this](const QString &operador, const QString &senha, const QString &) {
        return serverLogin(*m_net, operador, senha);
    });
    dialog.setOperador(m_settings.demoOperator);
    dialog.setFilial(m_settings.demoBranch);
    if (!dialog.run())
        return false;
    KavrelSession s = session();
    s.operador = m_net->operador().isEmpty() ? dialog.operador() : m_net->operador();
    s.filiProc = dialog.filial();
    setSession(s);
    return true;
}

bool ClientApp::demoLogin()
{
    QString senha = m_passwordSource ? m_passwordSource() : QString();
    if (senha.isEmpty()) {
        Prompts::error(tr("A senha do operador da demonstração não foi informada."));
        return false;
    }
    const QString failure = serverLogin(*m_net, m_settings.demoOperator, senha);
    wipe(senha);
    if (!failure.isEmpty()) {
        Prompts::error(failure);
        return false;
    }
    KavrelSession s = session();
    s.operador = m_net->operador().isEmpty() ? m_settings.demoOperator : m_net->operador();
    s.filiProc = m_settings.demoBranch;
    setSession(s);
    return true;
}

void ClientApp::openModule()
{
    if (!m_module.isLoaded())
        return;
    runHandler([this] { m_module.iniProc(); });
}

bool ClientApp::saveScreenshot(const QString &fileName)
{
    if (!m_main)
        return false;
    settle();
    return m_main->grab().save(fileName);
}

void ClientApp::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // The module's screens are objects of the module: they must be gone before it is unmapped.
    if (m_main) {
        m_main->mdiArea()->closeAllSubWindows();
        settle();
        // A screen that refused to close is freed all the same: the client is ending.
        const auto left = m_main->mdiArea()->subWindowList();
        for (QMdiSubWindow *w : left) {
            if (auto *form = qobject_cast<Form *>(w->widget()))
                form->free();
            else
                delete w;
        }
        settle();
    }
    m_main.reset();
    m_module.unload();
    m_net->logout();
    m_net->disconnect();
}

} // namespace sup::app
