// The one walk over a client's change log (rdm/writepath.h, forEachChange) and the one refusal
// of a row changed or removed by another user: what each kind of row reaches, what is refused
// and with which text.
#include "rdm/ruleerror.h"
#include "rdm/writepath.h"

#include <gtest/gtest.h>

using namespace sup;
using namespace sup::rdm;

namespace {

// A one-column change log: "O1 M2" is an original row of value 1 followed by its modified one
// of value 2; I inserted, D deleted, X a plain row.
DataPacket changeLog(const char *spec)
{
    DataPacket p;
    p.fields = {FieldDef{QStringLiteral("V"), FieldType::String, 5}};
    for (const QString &cell : QString::fromLatin1(spec).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QChar k = cell.at(0);
        p.rows.append({Variant(cell.mid(1))});
        p.kinds << (k == QLatin1Char('O')   ? RowKind::Original
                    : k == QLatin1Char('M') ? RowKind::Modified
                    : k == QLatin1Char('I') ? RowKind::Inserted
                    : k == QLatin1Char('D') ? RowKind::Deleted
                                            : RowKind::Data);
    }
    return p;
}

TEST(DeltaWalk, EachKindReachesItsHandlerOrIsRefused)
{
    enum Handlers { All, ChangesOnly };
    struct Case
    {
        const char *name, *log;
        Handlers handlers;
        bool strict;
        const char *refusal; // "" passes unhandled rows over
        const char *seen;    // what the handlers saw, in order
        const char *error;   // the refusal, or "" when none
    };
    const Case cases[] = {
        {"pairs and singles in order", "O1 M2 I3 D4 O5 M6", All, false, "", "c1>2 i3 d4 c5>6", ""},
        {"inserted refused", "O1 M2 I3", ChangesOnly, false, "Não pode incluir.", "c1>2",
         "Não pode incluir."},
        {"deleted refused", "D4", ChangesOnly, false, "Não pode incluir.", "", "Não pode incluir."},
        {"unhandled passed over", "I3 O1 M2 D4", ChangesOnly, false, "", "c1>2", ""},
        {"lenient: lone original and modified passed over", "O1 M2 O3 M4 M5 X6 O7", ChangesOnly, false, "",
         "c1>2 c3>4", ""},
        {"strict: lone original", "O1 M2 O3", All, true, "", "c1>2",
         "Pacote de alterações de linha inválido: registro original sem o alterado."},
        {"strict: modified without original", "M2", All, true, "", "",
         "Pacote de alterações de linha inválido: registro sem o tipo de alteração."},
        {"strict: plain row", "X1", All, true, "", "",
         "Pacote de alterações de linha inválido: registro sem o tipo de alteração."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList seen;
        DeltaVisit v;
        v.rowName = QStringLiteral("linha");
        v.strict = c.strict;
        v.refusal = QString::fromUtf8(c.refusal);
        v.changed = [&](const QList<Variant> &b, const QList<Variant> &a) {
            seen << QStringLiteral("c%1>%2").arg(b.at(0).toString(), a.at(0).toString());
        };
        if (c.handlers == All) {
            v.inserted = [&](const QList<Variant> &r) { seen << QLatin1Char('i') + r.at(0).toString(); };
            v.deleted = [&](const QList<Variant> &r) { seen << QLatin1Char('d') + r.at(0).toString(); };
        }
        QString error;
        try {
            forEachChange(changeLog(c.log), v);
        } catch (const RuleError &e) {
            error = e.message();
        }
        EXPECT_EQ(seen.join(QLatin1Char(' ')).toStdString(), c.seen);
        EXPECT_EQ(error.toStdString(), c.error);
    }
}

TEST(DeltaWalk, StaleRowIsNamedByItsKeys)
{
    try {
        refuseStale(QStringLiteral("preço objetivo"),
                    {QStringLiteral("CDPRODUTO"), QStringLiteral("CDMARCA")},
                    {QStringLiteral("P1"), QStringLiteral("M1")});
        FAIL() << "no refusal";
    } catch (const RuleError &e) {
        EXPECT_EQ(
            e.message().toStdString(),
            "O registro preço objetivo (CDPRODUTO P1, CDMARCA M1) foi alterado ou excluído por outro usuário "
            "depois de carregado; nada foi gravado. Atualize os dados e tente novamente.");
    }
}

} // namespace
