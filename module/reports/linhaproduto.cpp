/*
 * Builds one product row for a report screen, sizes that screen's widgets and checks what is
 * typed. The row's widgets belong to the group box passed in, while the query and data source stay
 * the caller's and are used again at each search. The search callbacks and validaProduto both read
 * the name from the query's current record, so the data source must be the one over that same
 * query.
 */
#include "reports/linhaproduto.h"

#include "data/abort.h"
#include "framework/adoibquery.h"
#include "framework/consiste.h"
#include "framework/kavrel.h"
#include "framework/maskedit.h"
#include "framework/search.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>

#include <stdexcept>

namespace sup036 {

LinhaProduto criaLinhaProduto(QWidget *grupo, QGridLayout *grade, int linha, const QString &rotulo,
                              const QString &nomeCodigo, const QString &nomeBusca, const QString &nomeNome,
                              sup::DataSource *produtos, sup::TADOIBQuery *qryProduto, QObject *filtro)
{
    grade->addWidget(new QLabel(rotulo, grupo), linha, 0);
    auto *med = new sup::MaskEdit(grupo);
    med->setObjectName(nomeCodigo);
    auto *sbt = new sup::TBtnPesquisa(grupo);
    sbt->setObjectName(nomeBusca);
    sbt->setToolTip(QStringLiteral("Pesquisar"));
    sbt->setIcon(grupo->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    sbt->setEdit(med);
    sbt->setDataSource(produtos);
    sbt->setTitle(QStringLiteral("Produto"));
    sbt->setEmptyText(QStringLiteral("Não há produto cadastrado."));
    auto *edt = new QLineEdit(grupo);
    edt->setObjectName(nomeNome);
    edt->setReadOnly(true);
    edt->setFocusPolicy(Qt::NoFocus);
    grade->addWidget(med, linha, 1);
    grade->addWidget(sbt, linha, 2);
    grade->addWidget(edt, linha, 3);
    med->installEventFilter(filtro);
    // Both callbacks keep plain pointers and run on later searches, so the query has to outlive
    // the button.
    sbt->beforePesquisa = [qryProduto] {
        if (!qryProduto->Active())
            qryProduto->Open();
    };
    sbt->afterPesquisa = [qryProduto, med, edt] {
        med->setText(qryProduto->FieldByName(QStringLiteral("CDARVPROD")).asString());
        edt->setText(qryProduto->FieldByName(QStringLiteral("NMPRODUTO")).asString());
    };
    // textEdited fires for typing but not for setText, so code that sets the product by program
    // must refresh the name itself.
    QObject::connect(med, &QLineEdit::textEdited, edt, &QLineEdit::clear);
    return {med, sbt, edt};
}

// Both widths come from the font of `data`; the sample date has one digit more than dd/mm/yyyy,
// plus 16 pixels of slack.
void dimensionaData(QWidget *data, QWidget *diaDaSemana)
{
    const QFontMetrics fm = data->fontMetrics();
    data->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
    diaDaSemana->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("Segunda-feira")) + 16);
}

// Call it once the screen has its layout, since the constraint is set on that.
void tamanhoFixo(QWidget *tela)
{
    tela->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// One letter or digit is enough to return the whole text, literals included: "1.  " comes back
// unchanged, " .  " gives an empty string.
QString codigo(const sup::MaskEdit *med)
{
    const QString t = med->text();
    for (const QChar c : t)
        if (c.isLetterOrNumber())
            return t;
    return QString();
}

void validaProduto(sup::DataSource *produtos, sup::TADOIBQuery *qryProduto, sup::MaskEdit *med,
                   QLineEdit *nome, QWidget *foco)
{
    QString texto = med->text();
    if (!sup::ValidEx(produtos, sup::PictProduto, texto, sup::ValidExOption::FormatText, QString(), true)) {
        nome->clear();
        foco->setFocus();
        sup::Abort();
    }
    // ValidEx leaves the list on the product found.
    nome->setText(qryProduto->FieldByName(QStringLiteral("NMPRODUTO")).asString());
}

// Focus moves first because MensErro is expected not to return; the throw keeps the noreturn
// promise if it does.
void falha(QWidget *foco, const QString &texto)
{
    foco->setFocus();
    sup::MensErro(texto, true);
    throw std::logic_error("MensErro did not stop");
}

} // namespace sup036
