#pragma once
// The host's search screen over a decision grid, screen code "SUP01717", opened by a module with
// LoadBPL("SUP01717", {mode, grid, dimension, modal}):
//   [0] mode: "P" finds the labels of the grid (regions, suppliers, products...) by part of their
//       text; another mode is refused with a message.
//   [1] the decision grid (TNewDecisionGrid) as the integer value of its object reference. Only a
//       grid that exists in this process is taken; any other number is refused with a message.
//   [2] the cube dimension searched first, -1 for every dimension of the grid's layout; the user
//       may pick another in the screen.
//   [3] true: the screen is modal and LoadBPL returns when it closes; false: it stays open beside
//       the module's screen.
//
// A label matches when its value (code and name as the cube holds them) or its text as the grid
// paints it holds what was typed, letter case ignored. Matches run through the grid's column
// labels from left to right, outer levels first, then its row labels from the top. Finding one
// moves the grid's cursor to it (GotoCell): a column label to its first column in the current
// row, a row label to its row in the current column. Typing finds the first match; Enter, F3 or
// "Próximo" the next one, Shift+F3 or "Anterior" the previous one, both wrapping round; Escape
// closes.
#include "core/variant.h"
#include "framework/basescreens.h"
#include "framework/framework_export.h"
#include "framework/newdecisiongrid.h"

#include <QPointer>
#include <vector>

class QComboBox;
class QLineEdit;

namespace sup {

inline const QString kTelaPesquisaGrade = QStringLiteral("SUP01717");

class SUP_FRAMEWORK_EXPORT TfrmPesquisaGrade : public TfrmRotiGeral
{
    Q_OBJECT
public:
    TfrmPesquisaGrade(TNewDecisionGrid *grid, int dimension, QWidget *parent = nullptr);

    QLineEdit *edtTexto;
    QComboBox *cbbDimensao; // "Todas" and the grid's dimensions, by their display names
    SpeedButton *sbtAnterior, *sbtProximo;
    QLabel *lblSituacao;

    struct Match
    {
        bool column = true; // a column label (else a row label)
        int level = 0;      // of the source's columns or rows
        int position = 0;   // first column (row) of the label's span
    };
    const std::vector<Match> &matches() const { return m_matches; }
    int current() const { return m_current; } // index in matches(), -1 before any

    // The matches of the text as it stands; moves to the first.
    void search();
    void next();
    void previous();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The cube dimension chosen in the combo, -1 for all.
    int chosenDimension() const;
    void showMatch(int index);
    void status();

    QPointer<TNewDecisionGrid> m_grid;
    std::vector<Match> m_matches;
    int m_current = -1;
};

// The opener registered under "SUP01717" (the parameters above).
SUP_FRAMEWORK_EXPORT void AbrePesquisaGrade(const VariantList &params);

} // namespace sup
