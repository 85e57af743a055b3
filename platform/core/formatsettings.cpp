/*
 * Builds the Brazilian settings record on the first call to ptBR() and hands out the same constant
 * instance from then on, so callers may keep the reference.
 */
#include "core/formatsettings.h"

#include <QDate>

namespace sup {

namespace {
FormatSettings makePtBR()
{
    // Separators and patterns keep the defaults of the struct; only the names and the pivot are
    // set here.
    FormatSettings fs;
    fs.shortDayNames = {QStringLiteral("Dom"), QStringLiteral("Seg"), QStringLiteral("Ter"),
                        QStringLiteral("Qua"), QStringLiteral("Qui"), QStringLiteral("Sex"),
                        QStringLiteral("Sáb")};
    fs.longDayNames = {QStringLiteral("Domingo"), QStringLiteral("Segunda"), QStringLiteral("Terça"),
                       QStringLiteral("Quarta"),  QStringLiteral("Quinta"),  QStringLiteral("Sexta"),
                       QStringLiteral("Sábado")};
    fs.shortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Fev"), QStringLiteral("Mar"),
                          QStringLiteral("Abr"), QStringLiteral("Mai"), QStringLiteral("Jun"),
                          QStringLiteral("Jul"), QStringLiteral("Ago"), QStringLiteral("Set"),
                          QStringLiteral("Out"), QStringLiteral("Nov"), QStringLiteral("Dez")};
    fs.longMonthNames = {QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Março"),
                         QStringLiteral("Abril"),   QStringLiteral("Maio"),      QStringLiteral("Junho"),
                         QStringLiteral("Julho"),   QStringLiteral("Agosto"),    QStringLiteral("Setembro"),
                         QStringLiteral("Outubro"), QStringLiteral("Novembro"),  QStringLiteral("Dezembro")};
    // With a current year of 2024 the pivot is 1975 and the window 1975 to 2074: "74" reads as
    // 2074 and "75" as 1975.
    fs.twoDigitYearPivot = QDate::currentDate().year() - 49;
    return fs;
}
} // namespace

const FormatSettings &ptBR()
{
    // A function-local static is initialised once, even with concurrent first callers, so the
    // pivot stays put if the process runs past New Year.
    static const FormatSettings fs = makePtBR();
    return fs;
}

} // namespace sup
