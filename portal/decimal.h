#pragma once
// Numbers as a supplier types them in pt-BR: "1.234,56789" or "1234,5"; thousands points only
// in groups of three, a comma before the decimals.
#include <QString>

namespace sup::portal {

struct DecimalRule
{
    int integerDigits = 10;
    int decimals = 5;
    QString what; // "Preço unitário", for the message of too many digits
};

struct DecimalInput
{
    bool empty = false;
    bool ok = false;
    double value = 0;
    QString error; // the message beside the field when not ok
};

DecimalInput parseDecimal(const QString &text, const DecimalRule &rule);
// "1.234,56789" with exactly `decimals` places.
QString formatDecimal(double value, int decimals);
// A quantity with up to 3 decimals, without trailing zeros: "1.234,5", "40".
QString formatQuantity(double value);

} // namespace sup::portal
