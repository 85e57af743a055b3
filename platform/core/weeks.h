#pragma once
// Week numbers of the validity filters.
//
// The rule: weeks run from Sunday to Saturday and are counted within the calendar year. The
// Sunday-to-Saturday weeks that have at least four of their days in the year (that is, whose
// Wednesday lies in the year) are weeks 1, 2, ... of the year; the days of early January before
// week 1 belong to week 1, and the days of late December after the last such week belong to the
// last week. So week 1 always starts on 1 January, the last week always ends on 31 December, a
// week has 4 to 10 days, and a year has 52 or 53 weeks (53 exactly when it has 53 Wednesdays:
// a common year that starts on a Wednesday, a leap year that starts on a Tuesday or Wednesday).
// 31 December lies in week 52 in every other year. Every date belongs to a week of its own
// calendar year, so DataSemana(NumeroSemana(d), "I", d's year) <= d <= DataSemana(..., "F", ...).
#include "core/core_export.h"
#include "core/datetime.h"

#include <QString>

namespace sup {

// Number of weeks of the year: 52 or 53.
SUP_CORE_EXPORT int SemanasNoAno(int year);

// Week of the date within its calendar year, 1 to 53.
SUP_CORE_EXPORT int NumeroSemana(DateTime date);

// First ("I") or last ("F") day of the week of the year, letter case ignored. A week above the
// year's last is its last week, below 1 is week 1. Any other kind raises std::invalid_argument.
SUP_CORE_EXPORT DateTime DataSemana(int week, const QString &kind, int year);

// Full weekday name of the date: "Domingo", "Segunda-feira", ..., "Sexta-feira", "Sábado".
// The main screen shows its first three characters ("Seg").
SUP_CORE_EXPORT QString NomeSemana(DateTime date);

} // namespace sup
