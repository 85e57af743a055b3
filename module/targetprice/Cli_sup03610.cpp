/*
 * Runs the automatic adjustment from the two product edits to the server call and the reload of
 * the screen beneath. Leaving an edit runs its check in a light form, and confirming runs both
 * checks in full, initial before final, then sends the percentage, the range and the order data.
 * The checks and the search buttons share one product query, which is opened at first need and
 * reread at each search. The target-price screen is held by reference, so it must outlive the
 * dialog.
 */
#include "targetprice/Cli_sup03610.h"

#include "core/nucleo.h"
#include "framework/adoibquery.h"
#include "framework/consiste.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/maskedit.h"
#include "framework/messages.h"
#include "framework/numberedit.h"
#include "framework/progressanimation.h"
#include "framework/search.h"
#include "framework/userfocus.h"
#include "shell/hostwindow.h"
#include "targetprice/Cli_sup03609.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

TfrmAutomaticoPrecoObj::TfrmAutomaticoPrecoObj(TfrmPrecoObjetivo &tela, QWidget *parent)
    : sup::TfrmRotiGeral(parent), m_tela(tela)
{
    setObjectName(QStringLiteral("frmAutomaticoPrecoObj"));
    setWindowTitle(QStringLiteral("Alteração Automática - Preço Objetivo"));
    setScreenCode(QStringLiteral("SUP03610"));
    resize(520, 220);
    // Vd_ProdIni and Vd_ProdFin look these texts up by key, so a key renamed here must be renamed
    // there too.
    msgPadrao = new sup::TMessages({{"ProdIni_Deve", "Produto inicial deve ser informado."},
                                    {"ProdFin_Deve", "Produto final deve ser informado."},
                                    {"Prod_Me", "Produto inicial deve ser menor ou igual a produto final."}},
                                   this);
    msgPadrao->setObjectName(QStringLiteral("msgPadrao"));
    sbtConfirma->setToolTip(QStringLiteral("Calcular"));

    // Created before the rows below, because each search button is given dtsProduto as soon as it
    // is built.
    qryProduto = new sup::TADOIBQuery(this);
    qryProduto->setObjectName(QStringLiteral("qryProduto"));
    qryProduto->SQL = QStringLiteral("SELECT CDARVPROD, NMPRODUTO FROM PRODUTO ORDER BY CDARVPROD");
    qryProduto->addField(QStringLiteral("CDARVPROD"), sup::FieldType::String, 20)
        .setDisplayLabel(QStringLiteral("Código"));
    qryProduto->addField(QStringLiteral("NMPRODUTO"), sup::FieldType::String, 50)
        .setDisplayLabel(QStringLiteral("Nome"));
    dtsProduto = qryProduto->dataSource();
    dtsProduto->setObjectName(QStringLiteral("dtsProduto"));

    auto *grade = new QGridLayout;
    auto *lblReajuste = new QLabel(QStringLiteral("Reajuste(%)"), panClient);
    nedReajuste = new sup::TNumberEdit(panClient);
    nedReajuste->setObjectName(QStringLiteral("nedReajuste"));
    nedReajuste->setDecimals(3);
    nedReajuste->setThousandSeparator(true);
    nedReajuste->setMaxDigits(3, 2);
    grade->addWidget(lblReajuste, 0, 0);
    grade->addWidget(nedReajuste, 0, 1);

    auto *grbProduto = new QGroupBox(QStringLiteral("Produto"), panClient);
    grbProduto->setObjectName(QStringLiteral("grbProduto"));
    auto *pl = new QGridLayout(grbProduto);
    // Builds one row of the range. The widget pointers come in by reference so that the members
    // themselves are assigned, while the search handlers copy them, since they run long after this
    // lambda has returned.
    const auto linha = [&](int l, const char *rotulo, sup::MaskEdit *&med, const char *nMed,
                           sup::TBtnPesquisa *&sbt, const char *nSbt, QLineEdit *&edt, const char *nEdt) {
        med = new sup::MaskEdit(grbProduto);
        med->setObjectName(QString::fromLatin1(nMed));
        sbt = new sup::TBtnPesquisa(grbProduto);
        sbt->setObjectName(QString::fromLatin1(nSbt));
        sbt->setToolTip(QStringLiteral("Pesquisar"));
        sbt->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        sbt->setEdit(med);
        sbt->setDataSource(dtsProduto);
        sbt->setTitle(QStringLiteral("Produto"));
        sbt->setEmptyText(QStringLiteral("Não há produto cadastrado."));
        sbt->setKeyField(QStringLiteral("CDARVPROD"));
        edt = new QLineEdit(grbProduto);
        edt->setObjectName(QString::fromLatin1(nEdt));
        edt->setReadOnly(true);
        edt->setFocusPolicy(Qt::NoFocus);
        pl->addWidget(new QLabel(QString::fromUtf8(rotulo), grbProduto), l, 0);
        pl->addWidget(med, l, 1);
        pl->addWidget(sbt, l, 2);
        pl->addWidget(edt, l, 3);
        sbt->beforePesquisa = [this] { abreProdutos(); };
        sbt->afterPesquisa = [this, med, edt] {
            // setText does not emit textEdited, so filling in the code does not trigger the
            // handler that blanks the name.
            med->setText(qryProduto->FieldByName(QStringLiteral("CDARVPROD")).asString());
            edt->setText(qryProduto->FieldByName(QStringLiteral("NMPRODUTO")).asString());
        };
        // medCdProdIniChange, medCdProdFinChange: typing blanks the name.
        connect(med, &QLineEdit::textEdited, edt, &QLineEdit::clear);
    };
    linha(0, "Inicial", medCdProdIni, "medCdProdIni", sbtProdIni, "sbtProdIni", edtNmProdIni, "edtNmProdIni");
    linha(1, "Final", medCdProdFin, "medCdProdFin", sbtProdFin, "sbtProdFin", edtNmProdFin, "edtNmProdFin");
    pl->setColumnStretch(3, 1);
    grade->addWidget(grbProduto, 1, 0, 1, 2);
    // The cast is unchecked: panClient must already have a box layout.
    static_cast<QBoxLayout *>(panClient->layout())->addLayout(grade);

    // medCdProdIniExit, medCdProdFinExit: the light check when the user leaves the edit.
    new sup::UserFocusWatch(this, medCdProdIni, nullptr, [this] { Vd_ProdIni(false); });
    new sup::UserFocusWatch(this, medCdProdFin, nullptr, [this] { Vd_ProdFin(false); });
}

// The padding makes the final bound cover codes that merely begin with the typed text. "AB12" gets
// 16 "Z", so in a character-by-character comparison "AB12999" still falls below it. An empty text
// becomes 20 "Z", in effect no upper limit, and a text of 20 characters or more stays as it is.
// The 20 matches the size given to the CDARVPROD field.
QString TfrmAutomaticoPrecoObj::limiteFinal(const QString &texto)
{
    return texto.size() >= 20 ? texto : texto + QString(20 - texto.size(), QLatin1Char('Z'));
}

void TfrmAutomaticoPrecoObj::FormActivate()
{
    sup::TfrmRotiGeral::FormActivate();
    repaint();
    const QString pict = sup::DBPict(sup::PictProduto);
    // Comparing first leaves an edit alone when it already has the mask, as at a later activation.
    for (sup::MaskEdit *m : {medCdProdIni, medCdProdFin})
        if (m->editMask() != pict)
            m->setEditMask(pict);
    qryProduto->FieldByName(QStringLiteral("CDARVPROD")).setEditMask(pict);
}

// Closing first makes Open run the query again, so a search lists the products as they are now.
void TfrmAutomaticoPrecoObj::abreProdutos()
{
    qryProduto->Close();
    qryProduto->Open();
}

void TfrmAutomaticoPrecoObj::validaCodigo(sup::MaskEdit *edit, QLineEdit *nome, sup::MaskEdit *outro)
{
    // Rows already loaded are reused, so leaving an edit does not read the whole product table
    // each time.
    if (!qryProduto->Active())
        abreProdutos();
    QString texto = edit->text();
    try {
        sup::ValidEx(dtsProduto, sup::PictProduto, texto, sup::ValidExOption::FormatText, QString(), false);
    } catch (...) {
        outro->setFocus(Qt::OtherFocusReason);
        // Rethrown so that a failed check also stops sbtConfirmaClick before anything is sent.
        throw;
    }
    const QStringList dados = sup::Dados_Produto(texto);
    // A product without data blanks the name, so that the name of an earlier code does not stay
    // beside the new one.
    nome->setText(dados.isEmpty() ? QString() : dados.at(0));
}

// An empty initial code ends the check even when completo is true; Vd_ProdFin then reports a final
// code left without an initial one. Both edits empty is therefore accepted and means the whole
// range. With completo false, only the code itself is checked.
void TfrmAutomaticoPrecoObj::Vd_ProdIni(bool completo)
{
    const auto para = [this](const QString &chave) {
        medCdProdFin->setFocus(Qt::OtherFocusReason);
        sup::MensErro(msgPadrao->Msg(chave), true);
    };
    if (medCdProdIni->isEmptyText())
        return;
    if (completo && medCdProdFin->isEmptyText())
        para(QStringLiteral("ProdFin_Deve"));
    validaCodigo(medCdProdIni, edtNmProdIni, medCdProdFin);
    // The codes are compared as text, character by character: "B1" is above "A9", and "9" is above
    // "10". Equal codes pass, giving a range of one product. Vd_ProdFin does not repeat this test.
    if (completo && !medCdProdFin->isEmptyText() && medCdProdIni->text() > medCdProdFin->text())
        para(QStringLiteral("Prod_Me"));
}

void TfrmAutomaticoPrecoObj::Vd_ProdFin(bool completo)
{
    if (medCdProdFin->isEmptyText())
        return;
    if (completo && medCdProdIni->isEmptyText()) {
        medCdProdIni->setFocus(Qt::OtherFocusReason);
        sup::MensErro(msgPadrao->Msg(QStringLiteral("ProdIni_Deve")), true);
    }
    validaCodigo(medCdProdFin, edtNmProdFin, medCdProdIni);
}

void TfrmAutomaticoPrecoObj::sbtConfirmaClick()
{
    Vd_ProdIni(true);
    Vd_ProdFin(true);
    Cli_sup03600::NucleoCtrlPedColeta &n = m_tela.nucleo();
    // isEmptyText decides, not text(), so an edit that counts as empty sends an empty string
    // whatever its mask shows.
    const QString inicial = medCdProdIni->isEmptyText() ? QString() : medCdProdIni->text();
    const QString final = limiteFinal(medCdProdFin->isEmptyText() ? QString() : medCdProdFin->text());
    {
        // The inner block ends this animation before carrega starts its own.
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviEnviando);
        sup::CheckResultServ(
            n.netControlPedColInt.call(QStringLiteral("AutomaticoPrecoObj"),
                                       {sup::Variant(nedReajuste->GetNumber()), sup::Variant(inicial),
                                        sup::Variant(final), sup::Variant(n.cdsPedColeta->data())}),
            true, 0);
    }
    // Reloaded before the base class's handler, so the screen beneath already holds the new prices
    // when that handler runs.
    m_tela.carrega();
    sup::TfrmRotiGeral::sbtConfirmaClick();
}

namespace Cli_sup03610 {

TfrmAutomaticoPrecoObj *frmAutomaticoPrecoObj = nullptr;

// The global pointer is set only while the dialog is being shown: showModal blocks until it
// closes, and the pointer is then cleared so that nobody reaches a finished dialog through it.
void CriaAutomaticoPrecoObj(TfrmPrecoObjetivo &tela)
{
    frmAutomaticoPrecoObj = sup::createForm<TfrmAutomaticoPrecoObj>(tela);
    QPointer<TfrmAutomaticoPrecoObj> f = frmAutomaticoPrecoObj;
    f->showModal();
    frmAutomaticoPrecoObj = nullptr;
}

const sup036::UnitSections sections{
    "Cli_sup03610",
    nullptr,
    nullptr,
    {},
};

} // namespace Cli_sup03610
