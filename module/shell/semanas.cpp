/*
 * Keeps a date edit, a week spin and a weekday box in step. ligaData wires the widgets' signals to
 * the three handlers: a date change flows to the box and the spin, a typed week flows back to the
 * date. The caller's ajustando flag is raised while a handler writes the spin, so the change this
 * causes is not taken for input.
 */
#include "shell/semanas.h"

#include "core/regras.h"
#include "core/weeks.h"
#include "framework/dateeditplus.h"
#include "framework/handlers.h"
#include "framework/spinedit.h"

#include <QLineEdit>

namespace sup036 {

void dataMudou(sup::TDateEditPlus *dep, sup::SpinEdit *spe, QLineEdit *edt, int letras, bool &ajustando)
{
    const sup::DateTime d = dep->GetDate();
    edt->setText(d.isZero() ? QString() : sup::NomeSemana(d).left(letras));
    if (!spe || ajustando)
        return;
    ajustando = true;
    if (dep->hasFocus() || dep->text().isEmpty() || d.isZero())
        spe->clear();
    else if (!spe->hasFocus())
        spe->setValue(sup::NumeroSemana(d));
    ajustando = false;
}

void dataSaiu(sup::TDateEditPlus *dep, sup::SpinEdit *spe)
{
    if (!dep->text().isEmpty() && dep->IsDateValid())
        spe->setValue(sup::NumeroSemana(dep->GetDate()));
}

void semanaMudou(sup::SpinEdit *spe, sup::TDateEditPlus *dep, const QString &tipo, bool &ajustando)
{
    if (!spe->hasFocus() || ajustando)
        return;
    ajustando = true;
    // Lowers the flag on each way out, also when a call below throws; a flag left up would mute
    // both directions for good.
    struct Fim
    {
        bool &f;
        ~Fim() { f = false; }
    } fim{ajustando};
    const sup::DateTime d = dep->GetDate();
    // With no date yet, the typed week is taken in the current year.
    const int ano = d.isZero() ? sup::DateTime::today().date().year() : d.date().year();
    bool numero = false;
    const int digitado = spe->text().trimmed().toInt(&numero);
    if (numero) {
        const int ajustado =
            Cli_sup03600::ajustaSemana(digitado, sup::NumeroSemana(sup::DateTime::fromDate(ano, 12, 31)));
        if (ajustado != digitado)
            spe->setValue(ajustado);
    }
    ajustando = false;
    dep->SetDate(sup::DataSemana(spe->value(), tipo, ano));
    if (spe->isBlank())
        dep->clear();
}

void ligaData(const QObject *dono, sup::TDateEditPlus *dep, sup::SpinEdit *spe, QLineEdit *edt, int letras,
              const QString &tipo, bool &ajustando)
{
    // ajustando is captured by reference, so it must live as long as these connections.
    sup::connectHandler(dep, &sup::TDateEditPlus::dateChanged, dono,
                        [dep, spe, edt, letras, &ajustando] { dataMudou(dep, spe, edt, letras, ajustando); });
    if (!spe)
        return;
    sup::connectHandler(dep, &sup::TDateEditPlus::exited, dono, [dep, spe] { dataSaiu(dep, spe); });
    sup::connectHandler(spe, &sup::SpinEdit::changed, dono,
                        [dep, spe, tipo, &ajustando] { semanaMudou(spe, dep, tipo, ajustando); });
}

} // namespace sup036
