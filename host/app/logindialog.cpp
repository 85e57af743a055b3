/*
 * Asks for operator, password and branch and stays open until a login succeeds or the user
 * cancels. run shows the dialog through the prompt service; a click on the enter button goes to
 * btnEntrarClick, which tests for empty fields, then the branch, then calls the login check, and
 * accepts only when all pass. The server's part lies in the two callbacks, so the dialog knows
 * only the texts they return. The wipe helpers clear the password's memory after the check.
 */
#include "app/logindialog.h"

#include "framework/handlers.h"
#include "framework/prompts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <sodium.h>

namespace sup::app {

// data() on a shared text would first make a private copy and zero that one, leaving the original
// untouched; hence the isDetached test. The length is in bytes: 8 characters are 16 bytes.
// sodium_memzero is used because a plain memset may be optimised away.
bool zeroFill(QString &text)
{
    if (text.isEmpty() || !text.isDetached())
        return false;
    sodium_memzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    return true;
}

bool zeroFill(QByteArray &bytes)
{
    if (bytes.isEmpty() || !bytes.isDetached())
        return false;
    sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    return true;
}

// The text ends up empty in either case, but when it was shared the other holders still have the
// characters.
void wipe(QString &text)
{
    zeroFill(text);
    text = QString();
}

void wipe(QByteArray &bytes)
{
    zeroFill(bytes);
    bytes = QByteArray();
}

LoginDialog::LoginDialog(Check check, QWidget *parent)
    : QDialog(parent), m_check(std::move(check)), m_aviso(new QLabel(this)), m_operador(new QLineEdit(this)),
      m_senha(new QLineEdit(this)), m_filial(new QLineEdit(this)),
      m_entrar(new QPushButton(tr("&Entrar"), this)), m_cancelar(new QPushButton(tr("&Cancelar"), this))
{
    setObjectName("frmLogin");
    setWindowTitle(tr("Acesso ao sistema"));
    m_aviso->setObjectName("lblAviso");
    m_aviso->setWordWrap(true);
    m_aviso->hide();
    m_operador->setObjectName("edtOperador");
    m_senha->setObjectName("edtSenha");
    m_filial->setObjectName("edtFilial");
    m_entrar->setObjectName("btnEntrar");
    m_cancelar->setObjectName("btnCancelar");
    m_senha->setEchoMode(QLineEdit::Password);
    // The limits also cut what setOperador and setFilial put in: 00012 as branch becomes 0001.
    m_operador->setMaxLength(20);
    m_filial->setMaxLength(4);

    auto *form = new QFormLayout;
    form->addRow(tr("&Operador:"), m_operador);
    form->addRow(tr("&Senha:"), m_senha);
    form->addRow(tr("&Filial de processamento:"), m_filial);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_entrar, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelar, QDialogButtonBox::RejectRole);
    m_entrar->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_aviso);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // The accept role would close the dialog: the check decides instead.
    disconnect(buttons, nullptr, this, nullptr);
    connectHandler(m_entrar, &QPushButton::clicked, this, [this] { btnEntrarClick(); });
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// The fixed fields are read-only, not disabled, so btnEntrarClick reads and checks them as in a
// first login.
void LoginDialog::setRenewal(const QString &operador, const QString &filial)
{
    setOperador(operador);
    setFilial(filial);
    m_operador->setReadOnly(true);
    m_filial->setReadOnly(true);
    m_aviso->setText(tr("A sessão no servidor de aplicação terminou. Informe a senha para continuar."));
    m_aviso->show();
}

void LoginDialog::setOperador(const QString &operador)
{
    m_operador->setText(operador);
}

void LoginDialog::setFilial(const QString &filial)
{
    m_filial->setText(filial);
}

QString LoginDialog::operador() const
{
    return m_operador->text().trimmed();
}

QString LoginDialog::filial() const
{
    return m_filial->text().trimmed();
}

bool LoginDialog::run()
{
    // The cursor starts where typing is needed: with the operator known, as in a renewal, that is
    // the password.
    if (operador().isEmpty())
        m_operador->setFocus();
    else
        m_senha->setFocus();
    // finish ends the dialog from outside only while it is still open.
    const int result = Prompts::modal(
        this, [this] { return exec(); },
        [this](int r) {
            if (isVisible())
                done(r == ModalResult::Ok ? QDialog::Accepted : QDialog::Rejected);
        });
    return result == QDialog::Accepted;
}

void LoginDialog::btnEntrarClick()
{
    struct Field
    {
        QLineEdit *edit;
        QString message;
    };
    const Field required[] = {
        {m_operador, tr("Informe o operador.")},
        {m_senha, tr("Informe a senha.")},
        {m_filial, tr("Informe a filial de processamento.")},
    };
    // Tested in form order, stopping at the first empty field. Spaces alone count as empty, the
    // password's included.
    for (const Field &f : required) {
        if (f.edit->text().trimmed().isEmpty()) {
            f.edit->setFocus();
            Prompts::error(f.message);
            return;
        }
    }
    if (m_branchCheck) {
        const QString refused = m_branchCheck(filial());
        if (!refused.isEmpty()) {
            m_filial->setFocus();
            Prompts::error(refused);
            return;
        }
    }
    // Take the password out of the edit first: setText drops the edit's copy and its undo
    // history, so the only copy left is ours, wiped right after the check.
    QString senha = m_senha->text();
    m_senha->setText(QString());
    QString failure;
    try {
        // Operator and branch go trimmed, the password exactly as typed. If the check kept a copy,
        // the text would be shared and wipe could not zero it.
        failure = m_check(operador(), senha, filial());
    } catch (...) {
        // An exception must not skip the wiping; it then goes on, and the dialog is not accepted.
        wipe(senha);
        m_senha->setFocus();
        throw;
    }
    wipe(senha);
    // The password edit is already empty here, so after a refusal it must be typed again.
    if (!failure.isEmpty()) {
        m_senha->setFocus();
        Prompts::error(failure);
        return;
    }
    accept();
}

} // namespace sup::app
