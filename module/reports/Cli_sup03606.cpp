/*
 * Shows a modal report screen that narrows one print list by a range of operation dates and a
 * range of products. CriaPedColInt puts the list number in a global, and parametros later hands it
 * to the report queries together with what the edits hold. View, print and save-as run Validacao
 * ahead of the base class's action. The product edits are also checked when the focus leaves them,
 * and m_naSaida keeps one check from setting off another. Closing resets the flag and the form
 * pointer, so the next call builds a new form.
 */
#include "reports/Cli_sup03606.h"

#include "core/strings.h"
#include "core/weeks.h"
#include "data/datasource.h"
#include "framework/adoibquery.h"
#include "framework/consiste.h"
#include "framework/dateeditplus.h"
#include "framework/focuswatch.h"
#include "framework/form.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/maskedit.h"
#include "framework/search.h"
#include "report/reportparams.h"
#include "reports/linhaproduto.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyle>
#include <QVBoxLayout>
#include <stdexcept>

using sup036::codigo;
using sup036::falha;

namespace Cli_sup03606 {

TfrmPedColInt *frmPedColInt = nullptr;
bool boStCriado = false;
// Kept outside the form and rewritten at each CriaPedColInt; parametros reads it when a report
// asks for its values.
QString stNrListaPed;

namespace {

void initialization()
{
    boStCriado = false;
}

void finalization()
{
    stNrListaPed.clear();
}

const sup036::UnitFlag kFlags[] = {
    {"boStCriado", &boStCriado},
};

} // namespace

const sup036::UnitSections sections{
    "Cli_sup03606",
    &initialization,
    &finalization,
    kFlags,
};

void CriaPedColInt(const QString &nrLista)
{
    // The form is held here and not through the global, which FormClose sets to null; a QPointer
    // also turns null if the form is deleted.
    QPointer<TfrmPedColInt> f;
    {
        // The inner block ends the hourglass before the modal loop starts; otherwise it would last
        // as long as the screen is open.
        sup::Hourglass ampulheta;
        if (!boStCriado || !frmPedColInt) {
            frmPedColInt = sup::createForm<TfrmPedColInt>();
            boStCriado = true;
        }
        stNrListaPed = nrLista;
        f = frmPedColInt;
    }
    f->showModal();
}

} // namespace Cli_sup03606

using namespace Cli_sup03606;

namespace {

struct Mensagem
{
    const char *chave, *texto;
};
// The keys are matched as text at run time, so renaming one here means changing its Msg calls too.
constexpr Mensagem kMensagens[] = {
    {"DtIni_Inv", "Data da operação inicial deve ser informada."},
    {"DtFin_Inv", "Data da operação final deve ser informada."},
    {"Data_Erro", "Data da operação inicial deve ser menor ou igual a data da operação final."},
    {"ProdIni_inf", "Produto inicial deve ser informado."},
    {"ProdFin_inf", "Produto Final deve ser informado."},
    {"Prod_Me", "Produto inicial deve ser menor ou igual ao produto final."},
    {"NovoPrompt", "Informe o título do relatório:"},
    {"NovoCaption", "Título do Relatório"},
    {"Arq_Rel_Err",
     "O arquivo contendo a definição do Relatório de código '%s' não foi encontrado no diretório '%s'."},
};

} // namespace

// Builds the screen in code. The lambdas data and produto each make one row and store its widgets
// in the members passed to them by reference. The product edit masks are not set here but at the
// first activation.
TfrmPedColInt::TfrmPedColInt(QWidget *parent) : sup::TfrmDadosGerRel(parent)
{
    setObjectName(QStringLiteral("frmPedColInt"));
    setWindowTitle(QStringLiteral("Relatório de Pedido de Coleta via Internet"));
    setScreenCode(QStringLiteral("SUP03606"));
    setHelpContext(10405700);
    for (const Mensagem &m : kMensagens)
        msgPadrao->add(QString::fromLatin1(m.chave), QString::fromUtf8(m.texto));

    // One query serves both product rows. CDPRODUTO is fetched but hidden; the user sees
    // CDARVPROD, which also gives the order of the rows.
    qryProduto = new sup::TADOIBQuery(this);
    qryProduto->setObjectName(QStringLiteral("qryProduto"));
    qryProduto->SQL =
        QStringLiteral("SELECT CDPRODUTO, CDARVPROD, NMPRODUTO FROM PRODUTO ORDER BY CDARVPROD");
    qryProduto->addField(QStringLiteral("CDPRODUTO"), sup::FieldType::String, 10).setVisible(false);
    qryProduto->addField(QStringLiteral("CDARVPROD"), sup::FieldType::String, 20)
        .setDisplayLabel(QStringLiteral("Código"));
    qryProduto->addField(QStringLiteral("NMPRODUTO"), sup::FieldType::String, 50)
        .setDisplayLabel(QStringLiteral("Nome"));
    DtsProduto = qryProduto->dataSource();
    DtsProduto->setObjectName(QStringLiteral("DtsProduto"));

    auto *painel = new QWidget(panClient);
    auto *vl = new QVBoxLayout(painel);

    auto *gData = new QGroupBox(QStringLiteral("Data da Operação"), painel);
    auto *dl = new QGridLayout(gData);
    const auto data = [&](int linha, const char *rotulo, sup::TDateEditPlus *&dep, const char *nDep,
                          QLineEdit *&edt, const char *nEdt) {
        dl->addWidget(new QLabel(QString::fromUtf8(rotulo), gData), linha, 0);
        dep = new sup::TDateEditPlus(gData);
        dep->setObjectName(QString::fromLatin1(nDep));
        edt = new QLineEdit(gData);
        edt->setObjectName(QString::fromLatin1(nEdt));
        edt->setReadOnly(true);
        edt->setFocusPolicy(Qt::NoFocus);
        sup036::dimensionaData(dep, edt);
        dl->addWidget(dep, linha, 1);
        dl->addWidget(edt, linha, 2);
        // The handler outlives this call, so it captures copies of the two pointers and not the
        // reference parameters.
        sup::TDateEditPlus *d = dep;
        QLineEdit *e = edt;
        sup::connectHandler(dep, &sup::TDateEditPlus::dateChanged, this, [d, e] {
            e->setText(d->IsDateValid() ? sup::NomeSemana(d->GetDate()) : QString());
        });
        // Typing clears the weekday until the next date change.
        connect(dep, &QLineEdit::textEdited, edt, &QLineEdit::clear);
    };
    data(0, "Inicial ", depDataIni, "depDataIni", edtDataIni, "edtDataIni");
    data(1, "Final", depDataFinal, "depDataFinal", edtDataFinal, "edtDataFinal");

    auto *gProd = new QGroupBox(QStringLiteral("Produto"), painel);
    auto *pl = new QGridLayout(gProd);
    const auto produto = [&](int linha, const char *rotulo, sup::MaskEdit *&med, const char *nMed,
                             sup::TBtnPesquisa *&sbt, const char *nSbt, QLineEdit *&edt, const char *nEdt) {
        const sup036::LinhaProduto l = sup036::criaLinhaProduto(
            gProd, pl, linha, QString::fromUtf8(rotulo), QString::fromLatin1(nMed), QString::fromLatin1(nSbt),
            QString::fromLatin1(nEdt), DtsProduto, qryProduto, this);
        med = l.med;
        sbt = l.sbt;
        edt = l.edt;
    };
    produto(0, "Inicial", medCdProdIni, "medCdProdIni", sbtProdIni, "sbtProdIni", edtNmProdIni,
            "edtNmProdIni");
    produto(1, "Final", medCdProdFin, "medCdProdFin", sbtProdFin, "sbtProdFin", edtNmProdFin, "edtNmProdFin");

    vl->addWidget(gData);
    vl->addWidget(gProd);
    panClient->layout()->addWidget(painel);
    // The weekday boxes take no focus, so the tab chain joins just the two dates and the two
    // products.
    setTabOrder(depDataIni, depDataFinal);
    setTabOrder(depDataFinal, medCdProdIni);
    setTabOrder(medCdProdIni, medCdProdFin);

    rpddPadrao->BeforeGetQueryParams = [this](sup::ReportParams &p) { rpddPadraoBeforeGetQueryParams(p); };
    loadReports(QStringLiteral("SUP036"));
    sup036::tamanhoFixo(this);
}

// Sets the flag that lets the next FormActivate do its one-time work; the member itself starts as
// false.
void TfrmPedColInt::FormCreate()
{
    sup::TfrmDadosGerRel::FormCreate();
    m_primeiraAtivacao = true;
}

void TfrmPedColInt::FormActivate()
{
    sup::TfrmDadosGerRel::FormActivate();
    repaint();
    // The masks and the first weekday names are set once; later activations leave the edits as
    // they are.
    if (!m_primeiraAtivacao)
        return;
    const QString pict = sup::DBPict(sup::PictProduto);
    qryProduto->FieldByName(QStringLiteral("CDARVPROD")).setEditMask(pict);
    medCdProdIni->setEditMask(pict);
    medCdProdFin->setEditMask(pict);
    // Brings the weekday boxes in line with the dates held at opening; afterwards the dateChanged
    // handler does it.
    for (auto [d, e] : {std::pair{depDataIni, edtDataIni}, std::pair{depDataFinal, edtDataFinal}})
        e->setText(d->IsDateValid() ? sup::NomeSemana(d->GetDate()) : QString());
    m_primeiraAtivacao = false;
}

void TfrmPedColInt::FormClose(sup::CloseAction &action)
{
    // Both are reset before the base class handles the close, so a later CriaPedColInt cannot pick
    // up a form that is going away.
    boStCriado = false;
    frmPedColInt = nullptr;
    sup::TfrmDadosGerRel::FormClose(action);
}

// Checks a product edit when the focus goes to another control. It uses the lenient mode, so the
// user can leave the first edit while the second is still empty. The event itself goes on to the
// base class in either case.
bool TfrmPedColInt::eventFilter(QObject *watched, QEvent *event)
{
    // An exit's message moves the focus to the other edit, which is not checked again.
    if (!m_naSaida && sup::leavesForAnotherControl(event, this) &&
        (watched == medCdProdIni || watched == medCdProdFin)) {
        m_naSaida = true;
        if (watched == medCdProdIni)
            sup::runHandler([this] { Vd_ProdIni(false); });
        else
            sup::runHandler([this] { Vd_ProdFin(false); });
        m_naSaida = false;
    }
    return sup::TfrmDadosGerRel::eventFilter(watched, event);
}

// Dates are checked before products. Two empty dates mean no date filter, but one alone is
// refused, and the same goes for the products. The order is compared only when both ends are
// there, and equal dates pass.
void TfrmPedColInt::Validacao()
{
    // A failure moves the focus off a product edit: that exit is not checked again.
    const QScopedValueRollback<bool> semSaida(m_naSaida, true);
    depDataIni->CheckValidDate(true);
    depDataFinal->CheckValidDate(true);
    const QString ini = depDataIni->text(), fin = depDataFinal->text();
    if (ini.isEmpty() && !sup::EmptyString(fin))
        falha(depDataIni, msgPadrao->Msg(QStringLiteral("DtIni_Inv")));
    if (fin.isEmpty() && !sup::EmptyString(ini))
        falha(depDataFinal, msgPadrao->Msg(QStringLiteral("DtFin_Inv")));
    if (!sup::EmptyString(ini) && !sup::EmptyString(fin) && depDataFinal->GetDate() < depDataIni->GetDate())
        falha(depDataIni, msgPadrao->Msg(QStringLiteral("Data_Erro")));
    Vd_ProdIni(true);
    Vd_ProdFin(true);
}

// With completo, an initial product needs a final one; without it, only what has been typed is
// checked. The codes are compared as text, character by character, so "10" comes before "9" and a
// range from "9" to "10" is refused.
void TfrmPedColInt::Vd_ProdIni(bool completo)
{
    const QString ini = codigo(medCdProdIni), fin = codigo(medCdProdFin);
    if (completo && !sup::EmptyString(ini) && sup::EmptyString(fin))
        falha(medCdProdFin, msgPadrao->Msg(QStringLiteral("ProdFin_inf")));
    if (!sup::EmptyString(ini)) {
        sup036::validaProduto(DtsProduto, qryProduto, medCdProdIni, edtNmProdIni, medCdProdFin);
        if (!sup::EmptyString(fin) && ini > fin)
            falha(medCdProdFin, msgPadrao->Msg(QStringLiteral("Prod_Me")));
    }
}

// Mirror of Vd_ProdIni. Each reports a wrong order on the opposite edit: here on the initial one,
// there on the final one.
void TfrmPedColInt::Vd_ProdFin(bool completo)
{
    const QString ini = codigo(medCdProdIni), fin = codigo(medCdProdFin);
    if (completo && !sup::EmptyString(fin) && sup::EmptyString(ini))
        falha(medCdProdIni, msgPadrao->Msg(QStringLiteral("ProdIni_inf")));
    if (!sup::EmptyString(fin)) {
        sup036::validaProduto(DtsProduto, qryProduto, medCdProdFin, edtNmProdFin, medCdProdIni);
        if (!sup::EmptyString(ini) && ini > fin)
            falha(medCdProdIni, msgPadrao->Msg(QStringLiteral("Prod_Me")));
    }
}

// Turns the edits into named values. L_DATA and L_PRODUTO are "T" when both ends of their range
// are empty and "X" otherwise. The dates are read with GetDate and not checked here, so Validacao
// has to come first.
QList<std::pair<QString, sup::Variant>> TfrmPedColInt::parametros() const
{
    const bool semDatas = sup::EmptyString(depDataIni->text()) && sup::EmptyString(depDataFinal->text());
    const QString ini = codigo(medCdProdIni), fin = codigo(medCdProdFin);
    const bool semProdutos = sup::EmptyString(ini) && sup::EmptyString(fin);
    const QString branco = QStringLiteral(" ");
    // With no product at all, the six product values become one space. Otherwise the final code
    // would still be sent as twenty Zs because of its padding.
    const auto produto = [&](const QString &v) { return semProdutos ? branco : v; };
    // P_CDPRODFIN is the final code with twenty Zs added, so that it closes the range by prefix:
    // "12" is sent as "12ZZZ..." and takes in "1205" too. P_PRODFIN keeps the code without the Zs.
    return {{QStringLiteral("P_NRLISTA"), stNrListaPed},
            {QStringLiteral("L_DATA"), semDatas ? QStringLiteral("T") : QStringLiteral("X")},
            {QStringLiteral("P_DTOPERINI"),
             semDatas ? sup::Variant(QString()) : sup::Variant(depDataIni->GetDate())},
            {QStringLiteral("P_DTOPERFIN"),
             semDatas ? sup::Variant(QString()) : sup::Variant(depDataFinal->GetDate())},
            {QStringLiteral("L_PRODUTO"), semProdutos ? QStringLiteral("T") : QStringLiteral("X")},
            {QStringLiteral("P_CDPRODINI"), produto(ini)},
            {QStringLiteral("P_CDPRODFIN"), produto(fin + QString(20, QLatin1Char('Z')))},
            {QStringLiteral("P_PRODINI"), produto(ini)},
            {QStringLiteral("P_PRODFIN"), produto(fin)},
            {QStringLiteral("P_NMPRODINI"), produto(edtNmProdIni->text())},
            {QStringLiteral("P_NMPRODFIN"), produto(edtNmProdFin->text())}};
}

void TfrmPedColInt::rpddPadraoBeforeGetQueryParams(sup::ReportParams &p)
{
    // Only parameters that the query has are set, so one list of values serves reports that use
    // different parts of it.
    for (const auto &[nome, valor] : parametros())
        if (sup::ExistParam(p, nome))
            p.setValue(nome, valor);
}

void TfrmPedColInt::sbtVisualizarClick()
{
    Validacao();
    sup::TfrmDadosGerRel::sbtVisualizarClick();
}

void TfrmPedColInt::sbtImprimirClick()
{
    Validacao();
    sup::TfrmDadosGerRel::sbtImprimirClick();
}

void TfrmPedColInt::sbtSalvarComoClick()
{
    Validacao();
    sup::TfrmDadosGerRel::sbtSalvarComoClick();
}
