// The method catalogue: the server's 25 methods with their argument counts, consistent
// declarations, look-up by name as late-bound calls do it, and the argument lists it builds.
#include "wire/catalog.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace sup;

namespace {

// Look-up for tests that need the entry itself. It throws instead of returning null, so a mistyped
// name in a table fails that test with the name in the message.
const MethodDecl &method(const char *name)
{
    const MethodDecl *m = findMethod(QString::fromLatin1(name));
    if (!m)
        throw std::logic_error(std::string("not declared: ") + name);
    return *m;
}

// Compares entry by entry, so the order of the catalogue is fixed along with names and counts: a
// method added there needs its row at the same place here.
TEST(MethodCatalog, DeclaresTheServersMethodsWithTheirCounts)
{
    struct Row
    {
        const char *name;
        int args;
    };
    const Row table[] = {
        {"GetParamGeral", 0},      {"GetPedColeta", 14},      {"GetItemPedCol", 8},
        {"GetParaSupri", 1},       {"SetGravaCotWeb", 8},     {"GetAtualizaMercadum", 1},
        {"SetRetSituNRece", 2},    {"GetEmailFornecedor", 4}, {"EnviaEmailviaSMTP", 7},
        {"SetDelPedColeta", 1},    {"GetQtdAComprar", 7},     {"DuplicaPedido", 4},
        {"GetObsItmPedCol", 6},    {"SetObsItmPedCol", 2},    {"GetStringList", 2},
        {"GetPrSubGrProd", 2},     {"GetHistorico", 3},       {"GetHistoricoPreco", 4},
        {"SetAltAnalise", 3},      {"ErroEnvioEmail", 1},     {"GetListaPed", 1},
        {"DeleteLista", 1},        {"GetPrecoObjetivo", 2},   {"UpdItem", 2},
        {"AutomaticoPrecoObj", 4}, {"GetColeta", 11},         {"GetErroEnvioEmail", 5},
        {"SetReenviaEmail", 3},    {"SetTentativaEmail", 4},  {"SetResolvidoEmail", 2},
    };
    const auto all = methodCatalog();
    // Must hold before the loop, which indexes the catalogue by the table's length; a shorter
    // catalogue would be read past its end.
    ASSERT_EQ(all.size(), std::size(table));
    for (size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(table[i].name);
        // Compares the exact spelling, unlike the look-up, which ignores letter case.
        EXPECT_STREQ(all[i].name, table[i].name);
        EXPECT_EQ(all[i].argCount(), table[i].args);
    }
}

// Checks rules that hold for whatever the catalogue declares, so new methods are covered without a
// change here.
TEST(MethodCatalog, DeclarationsAreConsistent)
{
    QSet<QString> names;
    for (const MethodDecl &m : methodCatalog()) {
        SCOPED_TRACE(m.name);
        // Names are compared in upper case because findMethod ignores case: two names differing
        // only in that could not be told apart by a caller.
        EXPECT_FALSE(names.contains(m.qName().toUpper())) << "declared twice";
        names.insert(m.qName().toUpper());
        // Works both ways: a method answering with packets must state how many, and any other must
        // leave the number at zero.
        EXPECT_EQ(m.result == ResultKind::Packets, m.packets > 0);
        QSet<QString> argNames;
        for (const ArgDecl &a : m.args) {
            const QString n = QString::fromUtf8(a.name);
            EXPECT_FALSE(n.isEmpty());
            EXPECT_FALSE(argTypeName(a.type).isEmpty());
            // Only a reference can be read back; the operator code is a text sent as it is.
            if (a.readBack) {
                EXPECT_TRUE(a.byRef) << a.name;
            }
            if (a.operatorCode) {
                EXPECT_EQ(a.type, ArgType::Text) << a.name;
                EXPECT_FALSE(a.byRef) << a.name;
            }
            argNames.insert(n);
        }
        // A set drops repeated names, so it is smaller than the argument count as soon as two are
        // equal. Here letter case does count.
        EXPECT_EQ(argNames.size(), m.argCount()) << "two arguments with one name";
    }
}

// Most by-reference arguments are declared without readBack; this pins down the single exception,
// so marking another one has to be a deliberate change here too.
TEST(MethodCatalog, OnlyThePriceListAnswerIsReadBack)
{
    QStringList readBack;
    for (const MethodDecl &m : methodCatalog())
        for (qsizetype i = 0; i < m.argCount(); ++i)
            if (m.args[static_cast<size_t>(i)].readBack)
                readBack << QStringLiteral("%1/%2").arg(m.qName()).arg(i + 1);
    EXPECT_EQ(readBack, QStringList{QStringLiteral("SetGravaCotWeb/7")});
}

// The answer carries the catalogue's spelling, not the caller's. "GetPedColet" shows that the
// start of a name is not enough.
TEST(MethodCatalog, FindsNamesWithoutRegardToLetterCase)
{
    struct Row
    {
        const char *asked;
        const char *found; // null: not declared
    };
    const Row table[] = {
        {"GetPedColeta", "GetPedColeta"},
        {"GETPEDCOLETA", "GetPedColeta"},
        {"getitempedcol", "GetItemPedCol"},
        {"EnviaEmailViaSmtp", "EnviaEmailviaSMTP"},
        {"GetPedColet", nullptr},
        {"", nullptr},
        {"TestEcho", nullptr},
    };
    for (const Row &r : table) {
        SCOPED_TRACE(r.asked);
        const MethodDecl *m = findMethod(QString::fromLatin1(r.asked));
        if (r.found) {
            // Ends the test before the null pointer would be read on the next line.
            ASSERT_NE(m, nullptr);
            EXPECT_STREQ(m->name, r.found);
        } else {
            EXPECT_EQ(m, nullptr);
        }
    }
    // The server's name is matched without regard to case as well, but as a whole: the part before
    // the dot alone does not suffice.
    EXPECT_TRUE(isCatalogServer(u"sup03600.RDMCTRLPEDCOLETA"));
    EXPECT_FALSE(isCatalogServer(u"Sup03600.outro"));
}

TEST(MethodCatalog, TypesOfTheCallsThatAreNotAllTexts)
{
    struct Row
    {
        const char *method;
        int position; // from 1
        ArgType type;
        bool byRef;
    };
    // Picks out calls where a wrong type or passing mode is easily overlooked, such as
    // SetRetSituNRece, whose packet goes by value but whose date goes by reference.
    const Row table[] = {
        {"GetPedColeta", 5, ArgType::Date, false},         {"GetPedColeta", 12, ArgType::Text, false},
        {"SetGravaCotWeb", 5, ArgType::Integer, false},    {"SetGravaCotWeb", 7, ArgType::Text, true},
        {"SetRetSituNRece", 1, ArgType::Packet, false},    {"SetRetSituNRece", 2, ArgType::Date, true},
        {"SetAltAnalise", 1, ArgType::Packet, true},       {"UpdItem", 2, ArgType::Packet, true},
        {"AutomaticoPrecoObj", 1, ArgType::Number, false}, {"GetColeta", 11, ArgType::Integer, false},
        {"DuplicaPedido", 4, ArgType::Date, false},
    };
    for (const Row &r : table) {
        SCOPED_TRACE(std::string(r.method) + " " + std::to_string(r.position));
        // Positions count from 1 and the array from 0, so position 5 of GetPedColeta is args[4].
        const ArgDecl &a = method(r.method).args[static_cast<size_t>(r.position - 1)];
        EXPECT_EQ(a.type, r.type);
        EXPECT_EQ(a.byRef, r.byRef);
    }
}

TEST(CallArgs, ReferencesWhereTheCatalogueSaysAndValuesAsGiven)
{
    const DateTime ini = DateTime::fromDate(2026, 12, 6), fin = DateTime::fromDate(2026, 12, 12);
    // The order is the method's own: the dates stand fifth and sixth, the product texts twelfth
    // and thirteenth. The single blank in fourth place must arrive as a blank, neither trimmed nor
    // turned into an empty text.
    const QList<Variant> values{"T",  "T", "_001_002", " ",    ini,      fin,      "GN",
                                "_A", "T", "T",        "_ANA", "01.001", "01.999", "_NA_SA"};
    const ArgList a = callArgs(u"GetPedColeta", values);
    // Guards the indexing in the loop below.
    ASSERT_EQ(a.size(), 14);
    // Everything goes by reference but the two dates and the two product texts.
    const bool byRef[14] = {true, true, true, true, false, false, true,
                            true, true, true, true, false, false, true};
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(a[i].value(), values[i]) << "argumento " << i + 1;
        EXPECT_EQ(a[i].byRef(), byRef[i]) << "argumento " << i + 1;
    }
}

// The write reaches a by-reference argument even through a const list, and has no effect on one
// passed by value.
TEST(CallArgs, AReadBackArgumentShowsTheServersValue)
{
    const ArgList a = callArgs(u"SetGravaCotWeb", {"0001", "00000001", "001", "F1", 45, 46, "S", "P"});
    // Index 6 is the seventh argument, the one the catalogue declares as read back.
    a.at(6).writeBack(QStringLiteral("N"));
    a.at(0).writeBack(QStringLiteral("9999")); // by value: stays as sent
    EXPECT_EQ(a.at(6).value(), Variant(QStringLiteral("N")));
    EXPECT_EQ(a.at(0).value(), Variant(QStringLiteral("0001")));
}

// A wrong call is reported as std::invalid_argument while the list is being built, before there is
// anything to send.
TEST(CallArgs, WrongCountOrUnknownMethodIsAProgrammingError)
{
    try {
        callArgs(u"GetParaSupri", {});
        FAIL() << "no exception";
    } catch (const std::invalid_argument &e) {
        // The message names the method with the count it expects and the count it was given, so
        // the faulty call can be found from the text alone.
        EXPECT_STREQ(e.what(), "O método GetParaSupri recebe 1 argumento(s); foram enviados 0.");
    }
    EXPECT_THROW(callArgs(u"GetParaSupri", {"0001", "0002"}), std::invalid_argument);
    EXPECT_THROW(callArgs(u"NaoExiste", {}), std::invalid_argument);
    // The counterpart of the failures above: the right count passes, and the name is found in
    // lower case too.
    EXPECT_EQ(callArgs(u"getparasupri", {"0001"}).size(), 1);
}

} // namespace
