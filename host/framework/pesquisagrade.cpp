/*
 * Looks for a piece of text in the labels of a decision grid and moves the grid's selection from
 * match to match. AbrePesquisaGrade turns a parameter list into an existing grid and opens the
 * form over it. search() rebuilds m_matches, column labels before row labels; next() and
 * previous() only step m_current round that list, and search again when it is empty. showMatch()
 * moves the grid's selection, and status() brings the buttons and the message line in step with
 * the list.
 */
#include "framework/pesquisagrade.h"

#include "framework/handlers.h"
#include "framework/prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace sup {

namespace {

// The grid whose object reference the number is, among the grids that exist; null for any other
// number, so that a stale or made-up number is never taken for a widget.
TNewDecisionGrid *liveGrid(qint64 reference)
{
    // The number is only compared with the addresses of existing widgets and not turned into a
    // pointer, so a wrong one is not dereferenced. An address that belongs to another kind of
    // widget gives null through qobject_cast.
    for (QWidget *w : QApplication::allWidgets()) {
        if (qint64(reinterpret_cast<quintptr>(w)) == reference)
            return qobject_cast<TNewDecisionGrid *>(w);
    }
    return nullptr;
}

} // namespace

// The grid must not be null, since its source is read here to fill the dimension list. The
// dimension is an index in the source's cube; -1, or one that is not laid out in the grid, leaves
// "Todas" chosen.
TfrmPesquisaGrade::TfrmPesquisaGrade(TNewDecisionGrid *grid, int dimension, QWidget *parent)
    : TfrmRotiGeral(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("frmPesquisaGrade"));
    setWindowTitle(QStringLiteral("Procurar na Grade"));
    setScreenCode(kTelaPesquisaGrade);
    panCabecalho->lblTitulo->setText(windowTitle());
    sbtConfirma->hide();
    sbtCancel->setText(QStringLiteral("Fechar"));

    auto *g = new QGridLayout;
    panClient->layout()->addItem(g);
    edtTexto = new QLineEdit(panClient);
    edtTexto->setObjectName(QStringLiteral("edtTexto"));
    edtTexto->setMaxLength(60);
    edtTexto->installEventFilter(this);
    auto *lblTexto = new QLabel(QStringLiteral("&Localizar:"), panClient);
    lblTexto->setBuddy(edtTexto);
    cbbDimensao = new QComboBox(panClient);
    cbbDimensao->setObjectName(QStringLiteral("cbbDimensao"));
    auto *lblDimensao = new QLabel(QStringLiteral("&Procurar em:"), panClient);
    lblDimensao->setBuddy(cbbDimensao);
    // The item data is the cube dimension's index, and -1 stands for no restriction; search()
    // tests for dim >= 0.
    cbbDimensao->addItem(QStringLiteral("Todas"), -1);
    if (cube::DecisionSource *s = grid->source(); s && s->cube()) {
        const auto addDim = [&](int dim) {
            cbbDimensao->addItem(grid->dimensionDisplayName(dim), dim);
            // Chooses the item just added. This starts no search: the handler is connected later,
            // and to activated, which only a user's choice emits.
            if (dim == dimension)
                cbbDimensao->setCurrentIndex(cbbDimensao->count() - 1);
        };
        for (int l = 0; l < s->columnLevels(); ++l)
            addDim(s->columnDimension(l));
        for (int l = 0; l < s->rowLevels(); ++l)
            addDim(s->rowDimension(l));
    }
    sbtAnterior = new SpeedButton(QStringLiteral("sbtAnterior"),
                                  QStringLiteral("Ocorrência anterior (Shift+F3)"), panClient);
    sbtAnterior->setText(QStringLiteral("&Anterior"));
    sbtAnterior->setToolButtonStyle(Qt::ToolButtonTextOnly);
    sbtProximo = new SpeedButton(QStringLiteral("sbtProximo"),
                                 QStringLiteral("Próxima ocorrência (Enter, F3)"), panClient);
    sbtProximo->setText(QStringLiteral("Pró&ximo"));
    sbtProximo->setToolButtonStyle(Qt::ToolButtonTextOnly);
    lblSituacao = new QLabel(panClient);
    lblSituacao->setObjectName(QStringLiteral("lblSituacao"));
    g->addWidget(lblTexto, 0, 0);
    g->addWidget(edtTexto, 0, 1, 1, 2);
    g->addWidget(lblDimensao, 1, 0);
    g->addWidget(cbbDimensao, 1, 1, 1, 2);
    g->addWidget(sbtAnterior, 2, 1);
    g->addWidget(sbtProximo, 2, 2);
    g->addWidget(lblSituacao, 3, 0, 1, 3);
    setTabOrder(edtTexto, cbbDimensao);

    // textEdited comes only from the user's editing, so each change of the text searches at once,
    // while text set by code does not.
    connectHandler(edtTexto, &QLineEdit::textEdited, this, [this] { search(); });
    connectHandler(cbbDimensao, &QComboBox::activated, this, [this] { search(); });
    connectHandler(sbtAnterior, &QToolButton::clicked, this, [this] { previous(); });
    connectHandler(sbtProximo, &QToolButton::clicked, this, [this] { next(); });
    status();
    resize(420, 170);
}

int TfrmPesquisaGrade::chosenDimension() const
{
    return cbbDimensao->currentData().toInt();
}

void TfrmPesquisaGrade::search()
{
    // Emptied before the tests below, so cleared text or a closed source leaves no old matches to
    // step through.
    m_matches.clear();
    m_current = -1;
    const QString text = edtTexto->text().trimmed();
    cube::DecisionSource *s = m_grid ? m_grid->source() : nullptr;
    if (!text.isEmpty() && s && s->active()) {
        const int dim = chosenDimension();
        // The drawing hook may show something other than the stored value, so either text counts
        // as a match. The stored value is tried first, and the hook runs only if that fails.
        const auto holds = [&](const QString &value, int col, int row) {
            return value.contains(text, Qt::CaseInsensitive) ||
                   m_grid->drawnCell(col, row).text.contains(text, Qt::CaseInsensitive);
        };
        for (int c = 0; c < s->columnCount(); ++c) {
            for (int l = 0; l < s->columnLevels(); ++l) {
                // A label over several columns counts once, at its first column. One spanning
                // columns 3 to 5 has its span start at 3, so columns 4 and 5 are skipped.
                if ((dim >= 0 && s->columnDimension(l) != dim) || s->columnSpanStart(l, c) != c)
                    continue;
                // Turns a level into the grid's label row: with two column levels, level 0 is row
                // -2 and level 1 is row -1. The row labels below get their column number the same
                // way.
                if (holds(s->columnValue(l, c), c, l - s->columnLevels()))
                    m_matches.push_back({true, l, c});
            }
        }
        for (int r = 0; r < s->rowCount(); ++r) {
            for (int l = 0; l < s->rowLevels(); ++l) {
                if ((dim >= 0 && s->rowDimension(l) != dim) || s->rowSpanStart(l, r) != r)
                    continue;
                if (holds(s->rowValue(l, r), l - s->rowLevels(), r))
                    m_matches.push_back({false, l, r});
            }
        }
    }
    // showMatch() calls status() itself, so the message line is updated on either path.
    if (m_matches.empty())
        status();
    else
        showMatch(0);
}

void TfrmPesquisaGrade::next()
{
    // With no matches the search runs again, which finds labels that have appeared since the last
    // one. Otherwise it wraps at the end: at the last of three, (2 + 1) % 3 gives 0.
    if (m_matches.empty())
        search();
    else
        showMatch((m_current + 1) % int(m_matches.size()));
}

void TfrmPesquisaGrade::previous()
{
    // The size is added before the remainder because % keeps a negative sign in C++: at the first
    // of three, (0 - 1 + 3) % 3 gives 2, the last.
    if (m_matches.empty())
        search();
    else
        showMatch((m_current - 1 + int(m_matches.size())) % int(m_matches.size()));
}

// The index must lie from 0 to the number of matches less one. m_current is set even when the grid
// is gone, as status() shows it.
void TfrmPesquisaGrade::showMatch(int index)
{
    m_current = index;
    if (m_grid) {
        const Match &m = m_matches.at(size_t(index));
        // Keeps the selection's other coordinate: from cell (1, 7), a column match at 4 goes to
        // (4, 7). Without a selection both are -1 and are raised to 0, since GotoCell refuses
        // cells outside the data.
        const int col = std::max(m_grid->col(), 0), row = std::max(m_grid->row(), 0);
        m.column ? m_grid->GotoCell(m.position, row) : m_grid->GotoCell(col, m.position);
    }
    status();
}

void TfrmPesquisaGrade::status()
{
    const bool any = !m_matches.empty();
    sbtAnterior->setEnabled(any);
    // Próximo is also enabled with text but no match, because next() then searches again.
    sbtProximo->setEnabled(any || !edtTexto->text().trimmed().isEmpty());
    if (edtTexto->text().trimmed().isEmpty())
        lblSituacao->setText(QStringLiteral("Digite parte do nome ou do código."));
    else if (!any)
        lblSituacao->setText(QStringLiteral("Nenhuma ocorrência de \"%1\".").arg(edtTexto->text().trimmed()));
    else
        lblSituacao->setText(QStringLiteral("Ocorrência %1 de %2.").arg(m_current + 1).arg(m_matches.size()));
}

void TfrmPesquisaGrade::keyPressEvent(QKeyEvent *event)
{
    // F3 pressed in a child widget arrives here when that child does not use the key, so it works
    // from more than the text field.
    if (event->key() == Qt::Key_F3) {
        event->modifiers().testFlag(Qt::ShiftModifier) ? runHandler([this] { previous(); })
                                                       : runHandler([this] { next(); });
        event->accept();
        return;
    }
    TfrmRotiGeral::keyPressEvent(event);
}

bool TfrmPesquisaGrade::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtTexto && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        // Key_Enter is the one on the numeric keypad. Returning true ends the event here, so
        // neither the text field nor the form acts on Enter as well.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            k->modifiers().testFlag(Qt::ShiftModifier) ? runHandler([this] { previous(); })
                                                       : runHandler([this] { next(); });
            return true;
        }
    }
    return TfrmRotiGeral::eventFilter(watched, event);
}

// Takes the mode "P" (spaces and case ignored), the grid's reference as a number, then optionally
// a dimension index and whether to open modally. Left out, the last two mean all dimensions and
// modal.
void AbrePesquisaGrade(const VariantList &params)
{
    if (params.size() < 2 || params.at(0).toString().trimmed().toUpper() != QLatin1String("P")) {
        Prompts::error(QStringLiteral("Tela %1: modo de pesquisa não reconhecido.").arg(kTelaPesquisaGrade));
        return;
    }
    TNewDecisionGrid *grid = params.at(1).isNumber() ? liveGrid(params.at(1).toInt()) : nullptr;
    if (!grid) {
        Prompts::error(
            QStringLiteral("Tela %1: a grade a pesquisar não foi encontrada.").arg(kTelaPesquisaGrade));
        return;
    }
    const int dimension = params.size() > 2 && params.at(2).isNumber() ? int(params.at(2).toInt()) : -1;
    const bool modal = params.size() > 3 ? params.at(3).toBool() : true;
    // The grid may be destroyed while the modal form is open, so it is tested again before it gets
    // the focus back.
    QPointer<TNewDecisionGrid> alive(grid);
    // Owned by the grid's window, so that it goes with it; it frees itself when it closes.
    auto *f = createForm<TfrmPesquisaGrade>(grid, dimension, grid->window());
    // Makes the form a window of its own although it has a parent. It comes before showing, since
    // changing the flags hides a widget.
    f->setWindowFlags(Qt::Dialog);
    if (!modal) {
        f->showNonModal();
        return;
    }
    QPointer<TfrmPesquisaGrade> screen(f);
    bool closed = false;
    // The lambda writes to a local variable, so the connection is cut before this function
    // returns. If the form is already gone, disconnecting has no effect.
    const QMetaObject::Connection watch = QObject::connect(f, &Form::closed, f, [&closed] { closed = true; });
    f->showModal();
    QObject::disconnect(watch);
    // Closes the form only if it still exists and has not reported its closing, so it is not
    // closed twice.
    if (screen && !closed)
        screen->closeScreen();
    if (alive)
        alive->setFocus(Qt::OtherFocusReason);
}

} // namespace sup
