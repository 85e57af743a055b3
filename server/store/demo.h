#pragma once
// Deterministic demo data: the same seed and reference date give the same content (see
// contentHash()). The small size is for trying the system; the large one (100 000 orders, about
// 2 000 000 items) for benchmarks. Everything is written in one transaction with bulk inserts.
//
// Product tree codes CDARVPROD follow the picture "99.999.9999": group (2 digits), subgroup
// (3 digits) and sequence (4 digits), stored with the dots, so text order is tree order.
// Order and request numbers (NRPEDCOLETA, NRPEDIDOCOL) and quotation numbers are 8 digits with
// leading zeros. Suppliers of legal type F carry a CPF (11 digits), the others (I, J, O) a
// CNPJ (14 digits); both with valid check digits.
#include "store/store.h"

#include <QDate>
#include <QString>

namespace sup::store {

struct DemoOptions
{
    enum class Size { Small, Large };
    Size size = Size::Small;
    quint64 seed = 3600;
    QDate today; // reference date; invalid = the current date
    QString demoBuyer = QStringLiteral("DEMO");
    QString demoPassword; // the demo buyer's login password; empty = no login for it
    QString smtpPassword; // the branches' SMTP password, sealed; empty = none stored
};

struct DemoReport
{
    qint64 orders = 0;
    qint64 items = 0;
    qint64 quotations = 0;
    qint64 suppliers = 0;
    qint64 products = 0;
    qint64 milliseconds = 0;
};

// Fills an empty store (the company and order tables must be empty; raises DbError otherwise).
DemoReport generateDemo(Store &store, const DemoOptions &options);

// A hash of every row of every table in key order, leaving out the salted and sealed columns
// (password hashes, enciphered passwords). Same content on the same engine, same hash.
QString contentHash(Store &store);

// Check digits, for the generator and for anyone validating a registration number.
QString cpfWithCheckDigits(const QString &nineDigits);
QString cnpjWithCheckDigits(const QString &twelveDigits);

} // namespace sup::store
