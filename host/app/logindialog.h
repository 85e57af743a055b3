#pragma once
// The login dialog: operator, password and processing branch, checked by the application server.
// The password lives only in the password edit until "Entrar" is pressed; then it is taken out
// of the edit (which also drops the edit's undo history), handed to the check and wiped.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace sup::app {

class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    // Checks the login; returns an empty text on success, otherwise the text to show. It must
    // not keep the password.
    using Check =
        std::function<QString(const QString &operador, const QString &senha, const QString &filial)>;

    explicit LoginDialog(Check check, QWidget *parent = nullptr);

    // Checks the processing branch before the server is asked; an empty text lets it pass.
    using BranchCheck = std::function<QString(const QString &filial)>;
    void setBranchCheck(BranchCheck check) { m_branchCheck = std::move(check); }

    // Logging in again after the server refused the session: operator and branch stay the
    // session's (fixed), a line says why the password is asked again.
    void setRenewal(const QString &operador, const QString &filial);

    void setOperador(const QString &operador);
    void setFilial(const QString &filial);
    QString operador() const;
    QString filial() const;

    QLabel *lblAviso() const { return m_aviso; }
    QLineEdit *edtOperador() const { return m_operador; }
    QLineEdit *edtSenha() const { return m_senha; }
    QLineEdit *edtFilial() const { return m_filial; }
    QPushButton *btnEntrar() const { return m_entrar; }
    QPushButton *btnCancelar() const { return m_cancelar; }

    // Opens the dialog through the prompt service; true when the login succeeded.
    bool run();

private:
    void btnEntrarClick();

    Check m_check;
    BranchCheck m_branchCheck;
    QLabel *m_aviso;
    QLineEdit *m_operador;
    QLineEdit *m_senha;
    QLineEdit *m_filial;
    QPushButton *m_entrar;
    QPushButton *m_cancelar;
};

// Overwrites the characters of a text with zeros in place when this copy owns them alone (true);
// a shared text is left as it is (false).
bool zeroFill(QString &text);
bool zeroFill(QByteArray &bytes);
// zeroFill, then the text is released.
void wipe(QString &text);
void wipe(QByteArray &bytes);

} // namespace sup::app
