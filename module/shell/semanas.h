#pragma once
// A validity date with its week spin and weekday box, as the main screen's filter, the
// duplication dialog and the control report show them: the date fills the weekday box and (unless the user is
// on the date or the spin) the spin; a week typed in the spin sets the date to the first ("I") or last
// ("F") day of that week. `ajustando` keeps the two from setting each other in a loop.
class QLineEdit;
class QObject;
class QString;

namespace sup {
class SpinEdit;
class TDateEditPlus;
} // namespace sup

namespace sup036 {

// OnDateChange: the weekday box shows the first `letras` characters of the weekday's name; the
// spin is blanked while the date has the focus or holds no date, else set to the date's week
// unless the spin has the focus. Without a spin only the weekday box changes.
void dataMudou(sup::TDateEditPlus *dep, sup::SpinEdit *spe, QLineEdit *edt, int letras, bool &ajustando);
// Leaving the date: a valid date sets the spin to its week.
void dataSaiu(sup::TDateEditPlus *dep, sup::SpinEdit *spe);
// A week typed (only while the spin has the focus): above 53 becomes 53, 53 becomes 52 when the
// year has no week 53; the date is the week's first or last day; a blank spin clears the date.
void semanaMudou(sup::SpinEdit *spe, sup::TDateEditPlus *dep, const QString &tipo, bool &ajustando);

// Connects the three above for one date of a screen (`dono`, which holds `ajustando`): the
// weekday box always, the spin's two ways when there is a spin. `tipo` is "I" or "F".
void ligaData(const QObject *dono, sup::TDateEditPlus *dep, sup::SpinEdit *spe, QLineEdit *edt, int letras,
              const QString &tipo, bool &ajustando);

} // namespace sup036
