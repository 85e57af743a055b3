#pragma once
// The ERP client's MDI main window: the menu entry that opens the collection-order module, the
// window menu, and the status line with the session (operator, processing branch, server).
#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;

namespace sup::app {

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    QMdiArea *mdiArea() const { return m_mdi; }
    // "Controle de Pedido de Coleta Via Internet": runs the module entry given here.
    QAction *ctrlPedColetaAction() const { return m_ctrlPedColeta; }
    void setModuleEntry(std::function<void()> entry);

    void setSession(const QString &operador, const QString &filial, const QString &server);

    // Closes every MDI child; false when one of them refused to close.
    bool closeAllScreens();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void openModule();

    QMdiArea *m_mdi;
    QAction *m_ctrlPedColeta;
    QLabel *m_session;
    std::function<void()> m_moduleEntry;
};

} // namespace sup::app
