#pragma once
// One line of a report screen's product range: the code edit, its search over the products and the
// read-only name box, laid out on a grid row, and the checks around it. Both report screens build
// their range from it.
#include <QString>

class QGridLayout;
class QLineEdit;
class QObject;
class QWidget;

namespace sup {
class DataSource;
class MaskEdit;
class TADOIBQuery;
class TBtnPesquisa;
} // namespace sup

namespace sup036 {

struct LinhaProduto
{
    sup::MaskEdit *med;
    sup::TBtnPesquisa *sbt;
    QLineEdit *edt;
};

// The search opens the product query when it is closed and, after a pick, writes its code and name;
// typing a code clears the name until it is checked again. `filtro` watches the code edit's focus.
LinhaProduto criaLinhaProduto(QWidget *grupo, QGridLayout *grade, int linha, const QString &rotulo,
                              const QString &nomeCodigo, const QString &nomeBusca, const QString &nomeNome,
                              sup::DataSource *produtos, sup::TADOIBQuery *qryProduto, QObject *filtro);

// Widths that show a whole date and the longest weekday name ("Segunda-feira").
void dimensionaData(QWidget *data, QWidget *diaDaSemana);
// A report screen keeps the size its controls ask for: its border cannot be dragged.
void tamanhoFixo(QWidget *tela);

// The code typed in a product edit; an edit with nothing typed gives its mask's literals alone,
// which is no code.
QString codigo(const sup::MaskEdit *med);

// Checks the code of a product edit against the product list: a known code puts its name into
// the name box; an unknown one empties it and stops with the list's own message (shown once),
// the focus on `foco`. An empty code passes.
void validaProduto(sup::DataSource *produtos, sup::TADOIBQuery *qryProduto, sup::MaskEdit *med,
                   QLineEdit *nome, QWidget *foco);

// A validation failure: the focus on the control concerned, the message, and the operation stops.
[[noreturn]] void falha(QWidget *foco, const QString &texto);

} // namespace sup036
