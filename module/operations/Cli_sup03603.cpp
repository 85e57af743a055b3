/*
 * Shows supplier e-mail failures in a modal dialog. CriaErroEmailForn picks the failure dataset by
 * origin, builds a fresh form and hangs the dataset on dtsErro, which the constructor has already
 * joined to the grid; the dialog only reads that dataset and never frees it. Enter and the OK
 * button both end in closeScreen, and Ctrl+C in the grid goes through copiaLinha to the clipboard.
 */
#include "operations/Cli_sup03603.h"

#include "core/nucleo.h"
#include "data/datasource.h"
#include "framework/dbgrid.h"
#include "shell/principal.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>

namespace Cli_sup03603 {

TfrmErroEmailForn *frmErroEmailForn = nullptr;
// Borrowed pointer: nothing here frees it. While it is null, origin "2" opens the dialog with no
// dataset behind the grid.
sup::ClientDataSet *cdsErroEmailFornEqualizacao = nullptr;

const sup036::UnitSections sections{
    "Cli_sup03603",
    nullptr,
    nullptr,
    {},
};

void CriaErroEmailForn(const QString &origem)
{
    // Stays null for an origin other than "1" or "2", or for "1" without a main screen; the dialog
    // still opens then, with its message but no dataset.
    sup::ClientDataSet *lista = nullptr;
    Cli_sup03600::NucleoCtrlPedColeta *principal = sup036::nucleoPrincipal();
    if (origem == QLatin1String("1") && principal)
        lista = principal->cdsErroEmailForn;
    else if (origem == QLatin1String("2"))
        lista = cdsErroEmailFornEqualizacao;
    frmErroEmailForn = sup::createForm<TfrmErroEmailForn>();
    QPointer<TfrmErroEmailForn> f = frmErroEmailForn;
    f->dtsErro->setDataSet(lista);
    f->lblErro->setText(f->msgPadrao->Msg(QStringLiteral("Oper_bloq")));
    f->showModal();
    // Freed by its close; the instance variable does not outlive it.
    frmErroEmailForn = nullptr;
}

} // namespace Cli_sup03603

TfrmErroEmailForn::TfrmErroEmailForn(QWidget *parent) : sup::TfrmRotiGeral(parent)
{
    setObjectName(QStringLiteral("frmErroEmailForn"));
    setWindowTitle(QStringLiteral("Erro"));
    setScreenCode(QStringLiteral("SUP03603"));
    // Resizable: a failure text may be long (a server address, the mail system's own sentence).
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // CriaErroEmailForn looks this text up by the same key, so the key must match in both places;
    // lblErro has no text until then.
    msgPadrao->add(QStringLiteral("Oper_bloq"),
                   QStringLiteral("Erro ao enviar e-mail(s) para o(s) fornecedor(es)."));
    panCabecalho->hide();
    panBotoes->hide();

    auto *l = new QGridLayout;
    imgErro = new QLabel(panClient);
    imgErro->setObjectName(QStringLiteral("imgErro"));
    imgErro->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    lblErro = new QLabel(panClient);
    lblErro->setObjectName(QStringLiteral("lblErro"));
    lblErro->setWordWrap(true);
    QFont negrito = lblErro->font();
    negrito.setBold(true);
    lblErro->setFont(negrito);
    dtsErro = new sup::DataSource(this);
    dtsErro->setObjectName(QStringLiteral("dtsErro"));
    dbgPadrao = new sup::DBGrid(panClient);
    dbgPadrao->setObjectName(QStringLiteral("dbgPadrao"));
    dbgPadrao->setRowSelect(true);
    dbgPadrao->setAlwaysShowSelection(true);
    QPalette pal = dbgPadrao->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    dbgPadrao->setPalette(pal);
    dbgPadrao->addColumn(QStringLiteral("COCFORNECED"), QStringLiteral("FORNECEDOR"), 260);
    // 330 is only a nominal width: setStretchLastSection below gives this last column whatever
    // room the supplier column leaves.
    dbgPadrao->addColumn(QStringLiteral("ERRO"), QStringLiteral("ERRO"), 330);
    dbgPadrao->applyColumns();
    dbgPadrao->setDataSource(dtsErro);
    // The failure column takes the width the dialog has and wraps what does not fit; each row is
    // as tall as its text.
    dbgPadrao->horizontalHeader()->setStretchLastSection(true);
    dbgPadrao->setWordWrap(true);
    dbgPadrao->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Ctrl+C copies the whole row, not only the cell the view would copy.
    dbgPadrao->onKeyDown = [this](int &key, Qt::KeyboardModifiers m) {
        // The keypad flag is masked out so that it cannot spoil the match, while Ctrl+Shift+C
        // still fails it; zeroing key marks the press as used up.
        if (key == Qt::Key_C && (m & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            copiaLinha();
            key = 0;
        }
    };
    btnOk = new QPushButton(QStringLiteral("&OK"), panClient);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setAutoDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { closeScreen(); });
    l->addWidget(imgErro, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    l->addWidget(lblErro, 0, 1);
    l->addWidget(dbgPadrao, 1, 0, 1, 2);
    l->addWidget(btnOk, 2, 0, 1, 2, Qt::AlignHCenter);
    // The cast is unchecked: the layout that panClient already has must be a QBoxLayout.
    static_cast<QBoxLayout *>(panClient->layout())->addLayout(l);
    resize(640, 300);
}

void TfrmErroEmailForn::copiaLinha()
{
    const sup::ClientDataSet *ds = dtsErro->dataSet();
    // A null dataset is a real case here, see lista in CriaErroEmailForn. Leaving early keeps what
    // the clipboard held before.
    if (!ds || !ds->active() || ds->isEmpty())
        return;
    QGuiApplication::clipboard()->setText(ds->fieldByName(QStringLiteral("COCFORNECED")).asString() +
                                          QLatin1Char('\t') +
                                          ds->fieldByName(QStringLiteral("ERRO")).asString());
}

void TfrmErroEmailForn::keyPressEvent(QKeyEvent *event)
{

    // The keypad's Enter arrives with KeypadModifier set, so that flag is dropped before the test;
    // Ctrl+Enter or Shift+Enter goes on to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        btnOk->click();
        return;
    }
    sup::TfrmRotiGeral::keyPressEvent(event);
}
