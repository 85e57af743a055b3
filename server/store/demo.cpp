/*
 * Fills an empty store with made-up, repeatable purchasing data, and hashes a store's content so
 * that two stores can be compared. generateDemo() works in one transaction: it checks for
 * emptiness, drops costly indexes and triggers, runs the write functions in a fixed order, then
 * rebuilds what it dropped. Those functions share one Demo object, where some leave codes,
 * products and counters that later ones read; they also draw from its single random stream, so
 * moving a call changes the data after it. contentHash() stands apart and reads the tables in
 * primary key order.
 */
#include "store/demo.h"

#include "core/datetime.h"
#include "store/bulk.h"
#include "store/schema.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace sup::store {

namespace {

// splitmix64: small, fast and the same everywhere.
class Rng
{
public:
    // Any seed will do, zero included, because next() adds its constant before mixing.
    explicit Rng(quint64 seed) : m_s(seed) {}
    // The state moves on by an odd constant, so it passes through all 2^64 values before it
    // repeats; the mixing works on a copy and never feeds back. Unsigned wrap-around is part of
    // the method. Changing a shift or a constant changes all randomly drawn content.
    quint64 next()
    {
        quint64 z = (m_s += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1 and takes exactly one draw; n must be above zero. The remainder favours low
    // results by an amount that does not matter for n this small against 2^64.
    int below(int n) { return static_cast<int>(next() % static_cast<quint64>(n)); }
    // Both ends are included: range(10, 25) calls below(16) and gives 10 to 25.
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
    // is at least 0 and always below 1.
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    // True for the lowest percent of the hundred results: chance(6) holds for 0 to 5. It takes a
    // draw whatever the outcome, so a caller that skips the call shifts the numbers that follow.
    bool chance(int percent) { return below(100) < percent; }

private:
    quint64 m_s;
};

// Fills with zeros on the left but never cuts: pad(7, 4) is "0007", and pad(12345, 4) stays
// "12345".
QString pad(qint64 n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

double round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// The position is the region's index: Central::regions refers to it, and the stored code is the
// index plus one, so index 3 is "004". writeRegions() loops to a literal 8 that has to follow the
// length of this table.
const char *const kRegions[] = {
    "Grande São Paulo", "Interior Paulista", "Litoral Paulista", "Curitiba e Região",
    "Oeste do Paraná",  "Recife e Região",   "Agreste",          "Sertão"};

// The code must be numeric, because branchCode() adds the branch's position to it.
struct Central
{
    const char *code;
    const char *name;
    std::vector<int> regions; // indexes into kRegions
};

// writeSuppliers() picks from this table with i % 24 and from the next with i % 5; these literals
// must match the lengths.
const char *const kSupplierWords[] = {
    "Alfa",       "Beta",   "Boa Safra", "Campo Verde", "Central",   "Cristal", "Delta",    "Estrela",
    "Faixa Azul", "Global", "Horizonte", "Ipê",         "Jequitibá", "Lírio",   "Mar Azul", "Norte Sul",
    "Ouro",       "Paraná", "Real",      "Santa Fé",    "Tropical",  "União",   "Vale",     "Zênite"};
const char *const kSupplierKinds[] = {"Distribuidora", "Atacado", "Comercial", "Alimentos", "Indústria"};

// Neither list may be empty, since writeProducts() takes remainders by their sizes. A group may
// have at most eight subgroups, the number of counter slots reserved for it there.
struct Group
{
    const char *name;
    std::vector<const char *> subgroups;
    std::vector<const char *> nouns;
};

const Group kGroups[] = {
    {"Mercearia",
     {"Grãos", "Massas", "Óleos", "Enlatados"},
     {"Arroz", "Feijão", "Macarrão", "Óleo de Soja", "Milho Verde", "Ervilha", "Lentilha"}},
    {"Bebidas",
     {"Refrigerantes", "Sucos", "Águas"},
     {"Refrigerante", "Suco", "Água Mineral", "Chá Gelado", "Isotônico"}},
    {"Laticínios",
     {"Leites", "Queijos", "Iogurtes"},
     {"Leite", "Queijo Mussarela", "Iogurte", "Manteiga", "Requeijão"}},
    {"Limpeza",
     {"Detergentes", "Sabões", "Desinfetantes", "Papéis"},
     {"Detergente", "Sabão em Pó", "Desinfetante", "Papel Toalha", "Esponja"}},
    {"Higiene",
     {"Sabonetes", "Cremes Dentais", "Xampus"},
     {"Sabonete", "Creme Dental", "Xampu", "Condicionador", "Desodorante"}},
    {"Padaria",
     {"Pães", "Biscoitos", "Bolos"},
     {"Pão de Forma", "Biscoito", "Bolo", "Torrada", "Bisnaguinha"}},
};
// This table and the three after it are indexed by remainders written as literals in
// writeProducts(): 8, 8, 6 and 30. Shortening one without its remainder would read past the end.
const char *const kVariants[] = {"Tradicional", "Integral", "Light", "Premium",
                                 "Econômico",   "Tipo 1",   "Extra", "Zero"};
const char *const kSizes[] = {"200g", "500g", "1kg", "5kg", "1L", "2L", "350ml", "12un"};
const char *const kUnits[] = {"UN", "KG", "CX", "FD", "PC", "LT"};
const char *const kBrands[] = {"Sabor Real",     "Bom Dia",    "Da Terra",  "Nobre",      "Serrana",
                               "Vitória",        "Aurora",     "Primor",    "Qualitá",    "Favorita",
                               "Campestre",      "Brilho",     "Pureza",    "Fazendinha", "Tia Maria",
                               "Dona Benta Sul", "Colonial",   "Maravilha", "Imperial",   "Mineira",
                               "Gaúcha",         "Nordestina", "Paulista",  "Carioca",    "Litoral",
                               "Montanha",       "Cerrado",    "Pampa",     "Sertaneja",  "Atlântica"};

// Picks a two-letter state. writeOrders() reads the letters separately: a first letter S means the
// order is being negotiated, and a second letter other than N means the supplier has answered. One
// number is drawn whichever branch is taken. Of the orders for coming weeks, 85 in 100 are
// unanswered: NN 70 and SN 15.
QString situationFor(Rng &rng, int week)
{
    // Future weeks are mostly not answered yet; past weeks mostly answered.
    const int r = rng.below(100);
    if (week > 0)
        return r < 70   ? QStringLiteral("NN")
               : r < 85 ? QStringLiteral("SN")
               : r < 95 ? QStringLiteral("NA")
                        : QStringLiteral("SS");
    // The limits are cumulative, so each share is the distance to the limit before: NA 40, NR 10,
    // NN 10, SN 6, SS 14, SA 13, and SR the remaining 7. The current week, 0, uses these shares
    // too.
    if (r < 40)
        return QStringLiteral("NA");
    if (r < 50)
        return QStringLiteral("NR");
    if (r < 60)
        return QStringLiteral("NN");
    if (r < 66)
        return QStringLiteral("SN");
    if (r < 80)
        return QStringLiteral("SS");
    if (r < 93)
        return QStringLiteral("SA");
    return QStringLiteral("SR");
}

// Its position in Demo::products is how lines refer to it. group indexes kGroups and brands
// indexes kBrands; writeProducts() gives every product one or two brands, so brands[0] exists.
struct Product
{
    QString code, tree, name, unit;
    int group = 0;
    double basePrice = 0;
    std::vector<int> brands;
};

// Looks at five main tables as a sample of the store and names the first that has rows. It must
// run before anything is dropped or written.
void requireEmpty(QSqlDatabase &db)
{
    for (const char *t : {"FILIAL", "FORNECEDOR", "PRODUTO", "PEDCOLETA", "OPERADOR"})
        if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))).toLongLong() != 0)
            throw DbError(std::string("demo data: the store is not empty (table ") + t + ")");
}

} // namespace

// Appends the two check digits of a CPF to nine decimal digits; the caller must supply exactly
// nine. The weights fall from len + 1 to 2, and the second round includes the digit just added.
// For "111444777" the first sum is 162, and 1620 % 11 gives 3; the second is 204, and 2040 % 11
// gives 5, so the result ends in 35. A remainder of 10 is written as 0.
QString cpfWithCheckDigits(const QString &nine)
{
    QString s = nine;
    for (int len = 9; len <= 10; ++len) {
        int sum = 0;
        for (int i = 0; i < len; ++i)
            sum += (s[i].digitValue()) * (len + 1 - i);
        const int r = (sum * 10) % 11;
        s += QChar(QLatin1Char(static_cast<char>('0' + (r == 10 ? 0 : r))));
    }
    return s;
}

// Appends the two check digits of a CNPJ to exactly twelve decimal digits. The second pass has
// thirteen weights because it covers the first check digit too. For "112223330001" the first sum
// is 102, remainder 3, digit 8; the second is 120, remainder 10, digit 1, so the result ends in
// 81. Remainders 0 and 1 give 0, as 11 - r would have two digits.
QString cnpjWithCheckDigits(const QString &twelve)
{
    static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    QString s = twelve;
    for (int pass = 0; pass < 2; ++pass) {
        const int *w = pass == 0 ? w1 : w2;
        const int len = 12 + pass;
        int sum = 0;
        for (int i = 0; i < len; ++i)
            sum += s[i].digitValue() * w[i];
        const int r = sum % 11;
        s += QChar(QLatin1Char(static_cast<char>('0' + (r < 2 ? 0 : 11 - r))));
    }
    return s;
}

namespace {

// What the generator carries from one table to the next. The random numbers are drawn in one
// fixed order (suppliers, products, the product walks, orders, purchase history), so that the
// same seed and reference date give the same content.
struct Demo
{
    // Keeps references only, so the database, the store and the options must outlive the object.
    Demo(QSqlDatabase &database, Store &s, const DemoOptions &options)
        : db(database), store(s), o(options), rng(options.seed)
    {
    }

    QSqlDatabase &db;
    Store &store;
    const DemoOptions &o;
    Rng rng;
    DemoReport rep;
    // Set by generateDemo() before the first writer runs; the weeks in the data are counted from
    // it.
    QDate thisMonday;
    bool large = false;
    // The position matters: kCities and kStates follow it, and writeQuotationRun() names centrals
    // 0 and 1. Each region belongs to one central. The codes leave room for the branches numbered
    // after them: 0001 to 0005, 0010 to 0014, 0020 to 0024. More than nine branches per central
    // would make the first run into 0010.
    std::vector<Central> centrals = {
        {"0001", "Central de Compras São Paulo", {0, 1, 2}},
        {"0010", "Central de Compras Curitiba", {3, 4}},
        {"0020", "Central de Compras Recife", {5, 6, 7}},
    };
    std::vector<std::vector<QString>> buyersOf; // per central
    // The active operators from writeOperators() and the demo buyer; the inactive one is left out.
    std::vector<QString> enterers;              // operators who enter orders
    std::vector<QString> suppliers;
    std::vector<Product> products;
    // Filled in writeOrders() and read again by writePurchaseHistory(), which therefore has to
    // come later.
    std::vector<std::vector<int>> perm; // each central's walk through the products
    // The last numbers given out. They are raised before use, so the first is 1, and
    // writeNumbering() stores where they ended.
    qint64 nrPedido = 0, nrPed = 0, nrLista = 0;
    // Each central counts its quotations from 1, so the same number occurs under several centrals
    // and CDFILIAL tells them apart.
    std::vector<qint64> nrCot; // per central
};

constexpr int kBranchesPerCentral = 5;
constexpr int kSuppliers = 40;
// Must stay above 96, because writeQuotationRun() refers to product 96 by its index.
constexpr int kProducts = 500;
const char *const kCities[] = {"São Paulo", "Curitiba", "Recife"};
const char *const kStates[] = {"SP", "PR", "PE"};

// Stored date texts, as the SQL layer binds dates.
QString sqlDate(const QDate &d)
{
    return DateTime::fromQDate(d).toIso(DateTime::IsoForm::Date);
}

QString sqlDateTime(const QDateTime &dt)
{
    return DateTime::fromQDateTime(dt).toIso(DateTime::IsoForm::Seconds);
}

// Branch 0 is the central itself; for central 0010, b = 3 gives "0013".
QString branchCode(const Central &c, int b)
{
    return pad(QString::fromLatin1(c.code).toInt() + b, 4);
}

void writeBranches(Demo &g)
{
    BulkWriter fil(g.db, QStringLiteral("FILIAL"),
                   {"CDFILIAL", "NMFILIAL", "CDFILCENTCMP", "IDCENTCMP", "NRINSJURFILI", "IDATIVO"});
    for (size_t c = 0; c < g.centrals.size(); ++c) {
        for (int b = 0; b < kBranchesPerCentral; ++b) {
            const QString code = branchCode(g.centrals[c], b);
            const QString name = b == 0
                                     ? QString::fromUtf8(g.centrals[c].name)
                                     : QStringLiteral("Loja %1 %2").arg(QString::fromUtf8(kCities[c])).arg(b);
            fil.text(code).text(name);
            // Centrals have no central of their own: NULL, empty or their own code.
            if (b == 0) {
                if (c == 0)
                    fil.null();
                else if (c == 1)
                    fil.text("");
                else
                    fil.text(code);
            } else {
                fil.text(branchCode(g.centrals[c], 0));
            }
            // The base has twelve digits: seven fixed, one for the central, four for the branch.
            // Branch 2 of central 1 uses 4455667, 1 and 0003. A central index of two digits would
            // make it too long for the check digits.
            fil.text(b == 0 ? "S" : "N")
                .text(cnpjWithCheckDigits(QStringLiteral("4455667%1%2").arg(c).arg(pad(b + 1, 4))))
                .text("S")
                .endRow();
        }
    }
    fil.finish();
}

void writeBranchAddresses(Demo &g)
{
    BulkWriter end(g.db, QStringLiteral("ENDEFILI"),
                   {"CDFILIAL", "IDTPENDEFILI", "DSENDEFILI", "NMCIDADE", "SGESTADO", "DSEMAILFILI",
                    "DSSMTPEMAILF", "CDSENHEMAILF"});
    for (size_t c = 0; c < g.centrals.size(); ++c) {
        for (int b = 0; b < kBranchesPerCentral; ++b) {
            const QString code = branchCode(g.centrals[c], b);
            end.text(code)
                .text("P")
                .text(QStringLiteral("Rua do Comércio, %1").arg(100 + b * 10))
                .text(QString::fromUtf8(kCities[c]))
                .text(kStates[c])
                .text(QStringLiteral("filial%1@exemplo.test").arg(code))
                .text(QStringLiteral("127.0.0.1:2525"));
            // The password is stored only in sealed form, which takes a key; without a password or
            // a key the column stays NULL and the generation goes on.
            if (!g.o.smtpPassword.isEmpty() && g.store.secrets().hasKey())
                end.text(g.store.secrets().seal(g.o.smtpPassword));
            else
                end.null();
            end.endRow();
        }
    }
    end.finish();
}

void writeRegions(Demo &g)
{
    BulkWriter w(g.db, QStringLiteral("REGIAO"), {"CDREGIAO", "NMREGIAO"});
    for (int r = 0; r < 8; ++r)
        w.text(pad(r + 1, 3)).text(QString::fromUtf8(kRegions[r])).endRow();
    w.finish();
}

const char *const kFirstNames[] = {"Ana",   "Bruno",  "Carla", "Diego",  "Elisa",
                                   "Fábio", "Gisele", "Hugo",  "Isabel", "João"};
const char *const kLastNames[] = {"Souza", "Lima",    "Pereira", "Almeida",
                                  "Costa", "Ribeiro", "Martins", "Rocha"};
// Indexes kFirstNames directly, so it cannot go above ten. At six, the buyers take names 0 to 5,
// and the operators start at 6.
constexpr int kBuyers = 6;    // COMP01.. besides the demo buyer
// Tied to literals in writeOperators(): i == 4 is the inactive one, and i < 4 decides who enters
// orders.
constexpr int kOperators = 5; // OPER01.., the last one inactive

QString buyerCode(int i)
{
    return QStringLiteral("COMP%1").arg(pad(i + 1, 2));
}

// Deals people out in turn: 0 and 3 go to the first central, 1 and 4 to the second, 2 and 5 to the
// third. writeBuyers() repeats the same remainder for buyersOf, so both must change together.
const Central &centralOfBuyer(const Demo &g, int i)
{
    return g.centrals[static_cast<size_t>(i) % g.centrals.size()];
}

void writeOperators(Demo &g)
{
    BulkWriter op(g.db, QStringLiteral("OPERADOR"),
                  {"CDOPERADOR", "NMOPERADOR", "IDOPERATIVO", "CDFILIAL", "DSEMAILOPER"});
    op.text(g.o.demoBuyer)
        .text(QStringLiteral("Comprador de Demonstração"))
        .text("A")
        .text("0001")
        .text(QStringLiteral("demo@exemplo.test"))
        .endRow();
    for (int i = 0; i < kBuyers; ++i) {
        const QString cd = buyerCode(i);
        op.text(cd)
            .text(QStringLiteral("%1 %2").arg(QString::fromUtf8(kFirstNames[i]),
                                              QString::fromUtf8(kLastNames[i % 8])))
            .text("A")
            .text(centralOfBuyer(g, i).code)
            .text(QStringLiteral("%1@exemplo.test").arg(cd.toLower()))
            .endRow();
    }
    for (int i = 0; i < kOperators; ++i) {
        const QString cd = QStringLiteral("OPER%1").arg(pad(i + 1, 2));
        op.text(cd)
            .text(QStringLiteral("%1 %2").arg(QString::fromUtf8(kFirstNames[6 + i % 4]),
                                              QString::fromUtf8(kLastNames[(i + 3) % 8])))
            .text(i == 4 ? "I" : "A")
            .text(centralOfBuyer(g, i).code);
        if (i == 3)
            op.null(); // an operator without e-mail
        else
            op.text(QStringLiteral("%1@exemplo.test").arg(cd.toLower()));
        op.endRow();
        // The order of this list decides who enters which request, since writeOrders() goes round
        // it by the request count.
        if (i < 4)
            g.enterers.push_back(cd);
    }
    g.enterers.push_back(g.o.demoBuyer);
    op.finish();
    // Comes after finish(), because on PostgreSQL the operator's row may still be buffered until
    // then. With an empty password none is set here.
    if (!g.o.demoPassword.isEmpty())
        setOperatorPassword(g.db, g.o.demoBuyer, g.o.demoPassword);
}

// The demo buyer is entered first, so it is the front of buyersOf[0], which writeQuotationRun()
// takes as the buyer of its first request. Every central must end up with at least one buyer, as
// writeOrders() takes a remainder by the list's size.
void writeBuyers(Demo &g)
{
    BulkWriter co(g.db, QStringLiteral("COMPRADOR"), {"CDOPERADOR", "CDFILIAL", "IDATIVO"});
    g.buyersOf.assign(g.centrals.size(), {});
    co.text(g.o.demoBuyer).text("0001").text("S").endRow();
    g.buyersOf[0].push_back(g.o.demoBuyer);
    for (int i = 0; i < kBuyers; ++i) {
        const QString cd = buyerCode(i);
        co.text(cd).text(centralOfBuyer(g, i).code).text("S").endRow();
        g.buyersOf[static_cast<size_t>(i) % g.centrals.size()].push_back(cd);
    }
    co.finish();
}

void writeSuppliers(Demo &g)
{
    BulkWriter w(g.db, QStringLiteral("FORNECEDOR"),
                 {"CDFORNECED", "IDTPIJURFORN", "NRINSJURFORN", "NMFANTFORN", "NMRAZSOCFORN", "DSEMAILCOT",
                  "DSMAILCOTCOP", "IDUTILZIPAF", "NMCIDADE", "SGESTADO"});
    // The pattern repeats every ten suppliers. F gets a CPF; the other letters get a CNPJ.
    const char types[] = {'F', 'J', 'I', 'J', 'O', 'J', 'J', 'F', 'J', 'I'};
    for (int i = 0; i < kSuppliers; ++i) {
        const QString cd = QString::number(1001 + i);
        const char type = types[i % 10];
        QString digits;
        // A CPF needs nine random digits. A CNPJ takes eight, followed by a branch number from
        // 0001 to 0003, which makes the twelve its check digits are computed from. The types
        // therefore also decide how many numbers are drawn, and changing them alters everything
        // generated later.
        for (int k = 0; k < (type == 'F' ? 9 : 8); ++k)
            digits += QChar(QLatin1Char(static_cast<char>('0' + g.rng.below(10))));
        const QString number =
            type == 'F' ? cpfWithCheckDigits(digits) : cnpjWithCheckDigits(digits + pad(1 + i % 3, 4));
        const QString word = QString::fromUtf8(kSupplierWords[i % 24]);
        const QString kind = QString::fromUtf8(kSupplierKinds[i % 5]);
        // The words repeat after 24 suppliers, so later companies get " II" to keep their names
        // apart from the earlier ones.
        const QString fant = type == 'F' ? QStringLiteral("%1 Representações").arg(word)
                                         : QStringLiteral("%1 %2").arg(kind, word) +
                                               (i >= 24 ? QStringLiteral(" II") : QString());
        const QString razao =
            type == 'F' ? QStringLiteral("José %1 da Silva").arg(word) : fant + QStringLiteral(" Ltda");
        // The type is a single char without a terminating zero, hence the string_view with an
        // explicit length of 1.
        w.text(cd).text(std::string_view(&type, 1)).text(number).text(fant.left(40)).text(razao.left(40));
        if (i % 9 == 8)
            w.null().null(); // suppliers without e-mail
        else {
            w.text(QStringLiteral("cotacao%1@exemplo.test").arg(cd));
            if (i % 3 == 0)
                w.text(QStringLiteral("vendas%1@exemplo.test;gerencia%1@exemplo.test").arg(cd));
            else
                w.null();
        }
        w.text(i % 7 == 0 ? "S" : "N")
            .text(i % 2 ? "São Paulo" : "Curitiba")
            .text(i % 2 ? "SP" : "PR")
            .endRow();
        g.suppliers.push_back(cd);
    }
    w.finish();
    g.rep.suppliers = kSuppliers;
}

void writeGroups(Demo &g)
{
    BulkWriter w(g.db, QStringLiteral("GRUPPROD"), {"CDGRUPPROD", "NMGRUPPROD"});
    for (int gi = 0; gi < 6; ++gi)
        w.text(pad(gi + 1, 2)).text(QString::fromUtf8(kGroups[gi].name)).endRow();
    w.finish();
}

// Subgroup numbers start again at 001 in each group, so only the pair of group and subgroup code
// is unique.
void writeSubgroups(Demo &g)
{
    BulkWriter w(g.db, QStringLiteral("SUBGRUPPROD"), {"CDGRUPPROD", "CDSUBGRPROD", "NMSUBGRPROD"});
    for (int gi = 0; gi < 6; ++gi)
        for (size_t s = 0; s < kGroups[gi].subgroups.size(); ++s)
            w.text(pad(gi + 1, 2))
                .text(pad(static_cast<qint64>(s) + 1, 3))
                .text(QString::fromUtf8(kGroups[gi].subgroups[s]))
                .endRow();
    w.finish();
}

// The code is the index in kBrands plus one, five digits wide. The product brands, items and
// purchase history build it by the same formula and must agree with it.
void writeBrands(Demo &g)
{
    BulkWriter w(g.db, QStringLiteral("MARCA"), {"CDMARCA", "NMMARCA"});
    for (int b = 0; b < 30; ++b)
        w.text(pad(b + 1, 5)).text(QString::fromUtf8(kBrands[b])).endRow();
    w.finish();
}

// Everything but the base price follows from i alone, so the names, codes and brands are the same
// for every seed. Each product takes one draw.
void writeProducts(Demo &g)
{
    BulkWriter p(g.db, QStringLiteral("PRODUTO"),
                 {"CDPRODUTO", "CDARVPROD", "NMPRODUTO", "CDNVPRODUTO", "SGUNIDADE", "CDGRUPPROD",
                  "CDSUBGRPROD", "IDATIVO"});
    // One counter for each subgroup, eight slots per group, for the last part of the tree code.
    std::vector<int> seqIn(6 * 8, 0);
    for (int i = 0; i < kProducts; ++i) {
        Product pr;
        pr.group = i % 6;
        const Group &gr = kGroups[pr.group];
        // i % 6 picks the group and i / 6 moves through its subgroups. For i = 96 the group is 0,
        // and 16 % 4 gives subgroup 0; products 0, 24, 48 and 72 were there before, so the tree
        // code is "01.001.0005".
        const int sub = (i / 6) % static_cast<int>(gr.subgroups.size());
        const int seq = ++seqIn[static_cast<size_t>(pr.group * 8 + sub)];
        pr.code = QString::number(100001 + i);
        pr.tree = QStringLiteral("%1.%2.%3").arg(pad(pr.group + 1, 2), pad(sub + 1, 3), pad(seq, 4));
        pr.name = QStringLiteral("%1 %2 %3")
                      .arg(QString::fromUtf8(gr.nouns[static_cast<size_t>(i / 6) % gr.nouns.size()]),
                           QString::fromUtf8(kVariants[(i / 7) % 8]), QString::fromUtf8(kSizes[(i / 3) % 8]));
        pr.unit = QString::fromLatin1(kUnits[i % 6]);
        // Gives prices from 1.50 to 49.50.
        pr.basePrice = round2(1.5 + g.rng.unit() * 48.0);
        pr.brands.push_back(i % 30);
        // Every third product gets a second brand, which must differ from the first because each
        // pair becomes a PRODMARCA row. For i = 3 the brands are 3 and 32 % 30 = 2. With 7 and 11
        // the two never coincide; the step to the next brand matters if these constants change.
        if (i % 3 == 0)
            pr.brands.push_back((i * 7 + 11) % 30 == i % 30 ? (i + 1) % 30 : (i * 7 + 11) % 30);
        p.text(pr.code)
            .text(pr.tree)
            .text(pr.name)
            .text("3")
            .text(pr.unit)
            .text(pad(pr.group + 1, 2))
            .text(pad(sub + 1, 3))
            .text(i % 97 == 96 ? "N" : "S")
            .endRow();
        g.products.push_back(pr);
    }
    p.finish();
    g.rep.products = kProducts;
}

void writeProductBrands(Demo &g)
{
    BulkWriter w(g.db, QStringLiteral("PRODMARCA"), {"CDPRODUTO", "CDMARCA"});
    for (const Product &pr : g.products)
        for (int b : pr.brands)
            w.text(pr.code).text(pad(b + 1, 5)).endRow();
    w.finish();
}

void writeGeneralParameters(Demo &g)
{
    exec(g.db, QStringLiteral("INSERT INTO PARAMGERAL (NRPARAMGERAL, IDUTINTMERCADUM) VALUES (1, 'S')"));
}

void writeSupplyParameters(Demo &g)
{
    // The centrals differ on purpose of coverage: the second gets "D" where the others get "P",
    // and only the third has an IDTIPOAPUR. The others bind a null variant typed as QString, which
    // is stored as NULL.
    for (size_t c = 0; c < g.centrals.size(); ++c)
        exec(g.db,
             QStringLiteral(
                 "INSERT INTO PARASUPRI (CDFILIAL, IDUTSTATUSLISPR, CDGRUPPROD, IDTIPOAPUR, NRDIASEXPIRA) "
                 "VALUES (:F, :S, :G, :T, 2)"),
             {{":F", QString::fromLatin1(g.centrals[c].code)},
              {":S", c == 1 ? QStringLiteral("D") : QStringLiteral("P")},
              {":G", pad(static_cast<qint64>(c) + 1, 2)},
              {":T", c == 2 ? QVariant(QStringLiteral("1")) : QVariant(QMetaType::fromType<QString>())}});
}

// ---- orders, items, quotations, observations ------------------------------------------------

// One collection request of a central in one week, sent to every region's suppliers.
struct Request
{
    // Counted from Demo::thisMonday: 0 is the current week, and negative values are past.
    int week = 0;
    int k = 0; // the central's request count
    QString cdFilial, nrPedidoCol, buyer, enterer;
    QDate monday, sunday;
    QDateTime issued, expires;
};

// One supplier's order of a request in one region; prices first, so that the best price of each
// product can be marked.
struct OrderGen
{
    QString nrPed, cdForn, situ, cdRegiao;
    QString leilao; // the auction code; empty: every fourth request of a central gives its orders one
    // price and brand run parallel to the request's lines: entry li belongs to line li in every
    // order of the request. A price of 0 stands for no price given.
    std::vector<double> price;
    std::vector<int> brand;
};

// product is an index into Demo::products, not a product code.
struct Line
{
    int product, brand;
    double qty;
};

// The values of one item that the random numbers decide, drawn in the order of its columns.
struct ItemDraw
{
    bool flagged = false;
    double available = 0;
    double discount = 0;
    bool hasObjective = false;
};

// Holds the four writers open together, because an order, its items, their quotations and
// observations are produced interleaved. The column lists fix the sequence in which the write
// functions below must supply their values; a new column has to be added in both places.
struct OrderWriters
{
    explicit OrderWriters(QSqlDatabase &db)
        : ped(db, QStringLiteral("PEDCOLETA"),
              {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "NRPEDIDOCOL", "DTPEDCOLETA",
               "DTINIVALPEDCOL", "DTFINVALPEDCOL", "DTEXPIRAPEDCOL", "IDSITUPEDCOLETA", "CDLEILAO",
               "IDSITUENVPEDMCD", "CDCOMPRADOR", "CDOPERADOR", "DSEMAILPEDCOLFO", "DSMAILPEDCOLCOP",
               "DTRESPPEDCOL"}),
          itm(db, QStringLiteral("ITPEDCOLETA"),
              {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "CDPRODUTO", "CDMARCA", "NRPEDIDOCOL",
               "QTPRODPEDCOL", "QTDISPPRODMARC", "VRITEMPEDCOL", "VRECONITPEDCOL", "VRECONPIITPCOL",
               "VRPERDESITM", "IDSELELEILAO", "VRPRECOOBJETIVO", "IDITPEDPRIONEG"}),
          cot(db, QStringLiteral("COLEPRECO"),
              {"CDFILIAL", "NRCOLEPRECO", "NRPEDIDOCOL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "CDPRODUTO",
               "CDMARCA", "VRCOLEPRECO", "VRECONCOLEPRECO", "DTCOLEPRECO", "DTINIVALCOLE", "DTFINVALCOLE",
               "NRSEMINICOLE", "NRSEMFINCOLE", "IDENTRALISPR", "CDOPERADOR"}),
          obs(db, QStringLiteral("OBSITPEDCOL"),
              {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "CDPRODUTO", "CDMARCA", "NRSEQOBS",
               "NRPEDIDOCOL", "DSOBSRENEGOCIA", "CDOPERADOR", "DTOBSRENEGOCIA"})
    {
    }
    // Must be called before the object goes away: on PostgreSQL this sends the rows still
    // buffered, and a refused row is reported here.
    void finish()
    {
        ped.finish();
        itm.finish();
        cot.finish();
        obs.finish();
    }
    BulkWriter ped, itm, cot, obs;
};

// oi is the order's position within its region, or within the request in the quotation run. It
// decides who gets e-mail addresses and when the answer came, without using a random number.
void writeOrder(BulkWriter &ped, const Request &r, const OrderGen &og, size_t oi)
{
    ped.text(r.cdFilial)
        .text(og.nrPed)
        .text(og.cdForn)
        .text(og.cdRegiao)
        .text(r.nrPedidoCol)
        .text(sqlDateTime(r.issued))
        .text(sqlDate(r.monday))
        .text(sqlDate(r.sunday))
        .text(sqlDateTime(r.expires))
        .text(og.situ);
    // The marketplace answers for one supplier's order: each order has an auction code of its own.
    if (!og.leilao.isEmpty())
        ped.text(og.leilao);
    else if (r.k % 4 == 0)
        ped.text(QStringLiteral("L") + og.nrPed.right(7));
    else
        ped.null();
    // Orders count as sent from two weeks back; last week's and later ones do not.
    ped.text(r.week < -1 ? "S" : "N").text(r.buyer).text(r.enterer);
    // Picks the fourth order of a region. The small store has three orders per region, so there
    // both columns stay NULL.
    if (oi % 10 == 3)
        ped.text(QStringLiteral("pedido%1@exemplo.test").arg(og.cdForn))
            .text(QStringLiteral("copia%1@exemplo.test").arg(og.cdForn));
    else
        ped.null().null();
    // Answered orders get a time before the deadline, one hour earlier for each position: with a
    // deadline of 18:00, oi = 0 answered at 17:00 and oi = 2 at 15:00.
    if (og.situ[1] != QLatin1Char('N'))
        ped.text(sqlDateTime(r.expires.addSecs(-3600 * (1 + static_cast<int>(oi)))));
    else
        ped.null();
    ped.endRow();
}

// The exact comparison of price with best works because best is a copy of one of the prices, not a
// new calculation. Equal lowest prices are all marked. The test for a price above 0 keeps items
// without a price unmarked when nobody quoted the product and best is 0 as well.
void writeItem(BulkWriter &itm, const Request &r, const OrderGen &og, const Product &pr,
               const QString &cdMarca, const Line &l, double price, double best, const ItemDraw &d)
{
    itm.text(r.cdFilial)
        .text(og.nrPed)
        .text(og.cdForn)
        .text(og.cdRegiao)
        .text(pr.code)
        .text(cdMarca)
        .text(r.nrPedidoCol)
        .real(l.qty)
        .real(d.available)
        .real(price)
        .real(round2(price * 0.97))
        .real(round2(price * 0.95))
        .real(d.discount)
        .text(price > 0 && price == best ? "S" : "N");
    // The target is 5% below the product's base price and does not depend on what the supplier
    // asked.
    if (d.hasObjective)
        itm.real(round2(pr.basePrice * 0.95));
    else
        itm.null();
    itm.text(d.flagged ? "S" : "N").endRow();
}

// Called at most once per item, which is why the sequence number can be a fixed 1.
void writeObservation(BulkWriter &obs, const Request &r, const OrderGen &og, const Product &pr,
                      const QString &cdMarca)
{
    obs.text(r.cdFilial)
        .text(og.nrPed)
        .text(og.cdForn)
        .text(og.cdRegiao)
        .text(pr.code)
        .text(cdMarca)
        .integer(1)
        .text(r.nrPedidoCol)
        .text(QStringLiteral("Preço acima do objetivo; pedir nova proposta ao fornecedor."))
        .text(r.buyer)
        .text(sqlDateTime(r.issued.addDays(2)))
        .endRow();
}

// Repeats the order's key and the item's price, with the same 3% reduction that writeItem()
// stores, so the quotation agrees with the item it came from. It is dated one day after the
// deadline. Both week numbers come out equal, since Monday to Sunday is one ISO week.
void writeQuotation(BulkWriter &cot, const Request &r, const OrderGen &og, const Product &pr,
                    const QString &cdMarca, double price, qint64 nrCot)
{
    cot.text(r.cdFilial)
        .text(pad(nrCot, 8))
        .text(r.nrPedidoCol)
        .text(og.nrPed)
        .text(og.cdForn)
        .text(og.cdRegiao)
        .text(pr.code)
        .text(cdMarca)
        .real(price)
        .real(round2(price * 0.97))
        .text(sqlDateTime(r.expires.addDays(1)))
        .text(sqlDate(r.monday))
        .text(sqlDate(r.sunday))
        .integer(r.monday.weekNumber())
        .integer(r.sunday.weekNumber())
        .text("S")
        .text(r.buyer)
        .endRow();
}

// Each central walks its own order of the products; consecutive requests share most.
void shuffleProducts(Demo &g)
{
    g.perm.assign(g.centrals.size(), {});
    for (auto &pv : g.perm) {
        pv.resize(kProducts);
        for (int i = 0; i < kProducts; ++i)
            pv[static_cast<size_t>(i)] = i;
        // Swapping each place with one at or below it, the place itself included, makes every
        // order of the products reachable. It takes 499 draws per central.
        for (int i = kProducts - 1; i > 0; --i)
            std::swap(pv[static_cast<size_t>(i)], pv[static_cast<size_t>(g.rng.below(i + 1))]);
    }
}

// Goes week by week, then request by request, then central by central. Each request has one list
// of lines, which goes to several suppliers in every region of the central. The orders of a region
// are first drawn in memory and then written. The small store gets 12 weeks times 8 regions times
// 3 suppliers, 288 orders; the large one stops at exactly 100000.
void writeOrders(Demo &g)
{
    OrderWriters out(g.db);
    const int suppliersPerRegion = g.large ? 8 : 3;
    const int itemsPerRequest = g.large ? 20 : 0; // 0: 10 to 25 at random
    // Zero means no limit; the tests below check for that first.
    const qint64 targetOrders = g.large ? 100000 : 0;
    int requestsPerCentralWeek = 1;
    if (g.large) {
        int ordersPerRound = 0; // one request of every central
        for (const Central &c : g.centrals)
            ordersPerRound += static_cast<int>(c.regions.size()) * suppliersPerRegion;
        // Division rounded up, so that the target is reached before the weeks run out. One round
        // is 8 regions times 8 suppliers, 64 orders, or 768 over 12 weeks; 100767 / 768 gives 131
        // requests, enough for 100608 orders. The 12 is the number of weeks in the loop below and
        // must follow it.
        requestsPerCentralWeek =
            static_cast<int>((targetOrders + ordersPerRound * 12 - 1) / (ordersPerRound * 12));
    }
    shuffleProducts(g);
    // Suppliers a central's region works with.
    std::vector<std::vector<std::vector<int>>> regionSuppliers(g.centrals.size());
    for (size_t c = 0; c < g.centrals.size(); ++c)
        for (size_t gi = 0; gi < g.centrals[c].regions.size(); ++gi) {
            // Four more suppliers than a request needs, so that the choice can change over time.
            // For central 1 and its first region in the small store these are 13, 16, 19 and so on
            // to 31.
            std::vector<int> pool;
            for (int k = 0; k < suppliersPerRegion + 4; ++k)
                pool.push_back(static_cast<int>((c * 13 + gi * 5 + static_cast<size_t>(k) * 3) % kSuppliers));
            std::sort(pool.begin(), pool.end());
            // Duplicates have to go, or one supplier could get two orders of the same request in a
            // region; unique() finds only neighbours, hence the sort before it.
            pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
            regionSuppliers[c].push_back(pool);
        }

    g.nrCot.assign(g.centrals.size(), 0);
    std::vector<int> requestIndex(g.centrals.size(), 0);
    // Every loop down to the regions tests this flag, so reaching the target ends them all without
    // writing another request.
    bool stop = false;
    // Eight past weeks, the current one and three to come.
    for (int week = -8; week <= 3 && !stop; ++week) {
        for (int rw = 0; rw < requestsPerCentralWeek && !stop; ++rw) {
            for (size_t c = 0; c < g.centrals.size() && !stop; ++c) {
                const Central &cen = g.centrals[c];
                Request r;
                r.week = week;
                r.k = requestIndex[c]++;
                r.monday = g.thisMonday.addDays(7 * week);
                r.sunday = r.monday.addDays(6);
                r.cdFilial = QString::fromLatin1(cen.code);
                r.nrPedidoCol = pad(++g.nrPedido, 8);
                // Requests go out on the Friday before the week, seven minutes apart from 08:00.
                // The remainder by 600 minutes keeps the time before 18:00 however many there are:
                // request 130 gets 310 minutes, 13:10. The deadline is the Sunday after.
                r.issued = QDateTime(r.monday.addDays(-3), QTime(8, 0).addSecs(60 * ((rw * 7) % 600)));
                r.expires = QDateTime(r.monday.addDays(-1), QTime(18, 0));
                r.buyer = g.buyersOf[c][static_cast<size_t>(r.k) % g.buyersOf[c].size()];
                r.enterer = g.enterers[static_cast<size_t>(r.k) % g.enterers.size()];
                const int nItems = itemsPerRequest ? itemsPerRequest : g.rng.range(10, 25);
                std::vector<Line> lines;
                for (int j = 0; j < nItems; ++j) {
                    // Each request starts two places further along the central's walk: with 20
                    // items, the next request shares 18 of them. The places of one request are
                    // consecutive, so no product occurs twice in it.
                    const int pidx = g.perm[c][static_cast<size_t>((r.k * 2 + j) % kProducts)];
                    // Quantities are multiples of five from 10 to 500.
                    lines.push_back({pidx, 0, static_cast<double>(g.rng.range(2, 100) * 5)});
                }
                for (size_t gi = 0; gi < cen.regions.size() && !stop; ++gi) {
                    const QString cdRegiao = pad(cen.regions[gi] + 1, 3);
                    const auto &pool = regionSuppliers[c][gi];
                    std::vector<OrderGen> orders;
                    for (int s = 0; s < suppliersPerRegion; ++s) {
                        // Counts the orders still in memory as well as those written, so the total
                        // lands exactly on the target in the middle of a region.
                        if (targetOrders && g.rep.orders + static_cast<qint64>(orders.size()) >= targetOrders)
                            break;
                        OrderGen og;
                        // The window into the pool moves one supplier on after every five
                        // requests: requests 0 to 4 start at place 0, request 5 at place 1. The
                        // pool is larger than the window, so its suppliers are all different.
                        const int sidx = pool[static_cast<size_t>(s + r.k / 5) % pool.size()];
                        og.cdForn = g.suppliers[static_cast<size_t>(sidx)];
                        og.cdRegiao = cdRegiao;
                        og.nrPed = pad(++g.nrPed, 8);
                        og.situ = situationFor(g.rng, week);
                        const bool answered = og.situ[1] != QLatin1Char('N');
                        // A lasting price level for each supplier, from 0.90 to just under 1.10,
                        // so that some are dear and some cheap in every week.
                        const double factor = 0.9 + 0.2 * ((sidx * 37 % 100) / 100.0);
                        for (const Line &l : lines) {
                            const Product &pr = g.products[static_cast<size_t>(l.product)];
                            // Depends on the supplier and the product alone, so a supplier offers
                            // the same brand of a product in every request.
                            og.brand.push_back(pr.brands[static_cast<size_t>(sidx) % pr.brands.size()]);
                            // Stays 0 for unanswered orders, which draw nothing here, and for
                            // about 6% of the lines in answered ones. Otherwise the base price is
                            // scaled by the supplier's level, a rise of 0.4% a week and a spread
                            // of 3% either way. A base of 10.00 at level 0.9 in week 0, with no
                            // spread, gives 10 * 0.9 * 1.032, or 9.29.
                            double price = 0;
                            if (answered && !g.rng.chance(6))
                                price = round2(pr.basePrice * factor * (1.0 + 0.004 * (week + 8)) *
                                               (0.97 + 0.06 * g.rng.unit()));
                            og.price.push_back(price);
                        }
                        orders.push_back(std::move(og));
                    }
                    for (size_t oi = 0; oi < orders.size(); ++oi) {
                        const OrderGen &og = orders[oi];
                        writeOrder(out.ped, r, og, oi);
                        ++g.rep.orders;
                        const bool negotiating = og.situ[0] == QLatin1Char('S');
                        // Only accepted orders at least two weeks old can have quotations. The
                        // draw comes last in the condition and is taken just for those, so
                        // reordering the tests would shift all later random numbers.
                        const bool quoted = og.situ == QLatin1String("NA") && week <= -2 && g.rng.chance(60);
                        for (size_t li = 0; li < lines.size(); ++li) {
                            const Line &l = lines[li];
                            const Product &pr = g.products[static_cast<size_t>(l.product)];
                            const QString cdMarca = pad(og.brand[li] + 1, 5);
                            const double price = og.price[li];
                            // Best price of the product in this region: the lowest above 0.
                            double best = 0;
                            // Works across orders because they share the same lines at the same
                            // positions. Prices of 0 are passed over, and best == 0 means none
                            // found yet: 0, 5.20 and 4.90 give 4.90.
                            for (const OrderGen &other : orders)
                                if (other.price[li] > 0 && (best == 0 || other.price[li] < best))
                                    best = other.price[li];
                            ItemDraw d;
                            // The order of these draws, and the conditions that skip some of them,
                            // are part of what makes a seed repeatable.
                            d.flagged = negotiating && g.rng.chance(25);
                            // A priced item is available in full four times out of five, otherwise
                            // by half; without a price nothing is available.
                            d.available = price > 0 ? (g.rng.chance(80) ? l.qty : l.qty / 2) : 0;
                            d.discount = price > 0 && g.rng.chance(10) ? 2.5 : 0;
                            d.hasObjective = g.rng.chance(4);
                            writeItem(out.itm, r, og, pr, cdMarca, l, price, best, d);
                            ++g.rep.items;
                            if (d.flagged && g.rng.chance(50))
                                writeObservation(out.obs, r, og, pr, cdMarca);
                            if (quoted && price > 0) {
                                writeQuotation(out.cot, r, og, pr, cdMarca, price, ++g.nrCot[c]);
                                ++g.rep.quotations;
                            }
                        }
                    }
                    // Tested once the region's orders are written out, so no order drawn in memory
                    // is lost when the target is met.
                    if (targetOrders && g.rep.orders >= targetOrders)
                        stop = true;
                }
            }
        }
    }
    out.finish();
}

// Writes one list per central for each of the eight past weeks, 24 in all, numbered through all
// centrals in order of time.
void writePriceLists(Demo &g)
{
    BulkWriter lp(g.db, QStringLiteral("LISTAPRECO"),
                  {"CDFILIAL", "NRLISTAPRECO", "DTINIVALLISPR", "DTFINVALLISPR", "IDSTATUSLISPR",
                   "IDJAFOIDEFIN", "DTCRIALISPR"});
    for (int week = -8; week <= -1; ++week)
        for (const Central &cen : g.centrals) {
            const QDate monday = g.thisMonday.addDays(7 * week);
            // Weeks -8 to -4 are "D" and the later ones "P". Week -3 is the case in between: its
            // status is "P", yet IDJAFOIDEFIN is already "S".
            const bool definitive = week <= -4;
            lp.text(cen.code)
                .text(pad(++g.nrLista, 8))
                .text(sqlDate(monday))
                .text(sqlDate(monday.addDays(6)))
                .text(definitive ? "D" : "P")
                .text(definitive || week == -3 ? "S" : "N")
                .text(sqlDateTime(QDateTime(monday.addDays(-1), QTime(9, 0))))
                .endRow();
        }
    lp.finish();
}

// The quotation run of the demo (docs/operations.md): in the current week, accepted orders
// without quotation whose auctions the demo's marketplace answers (scripts/demo-leiloes.json):
// DEMO-0001 of the demo buyer's central with every item priced and available, DEMO-0002 of the
// same request with three items that generation leaves out (no unit price, nothing available,
// a blocked product), and DEMO-0003 and DEMO-0004 of the Curitiba central, whose price list of
// the week is definitive, so that no quotation is generated for them. Nothing here draws a
// random number: the rest of the data stays as it was, and the auction answers match whatever
// the seed.
void writeQuotationRun(Demo &g)
{
    if (g.large)
        return; // the benchmark store keeps its exact size
    struct RunItem
    {
        // Index into Demo::products. The indexes are fixed and the names and codes do not depend
        // on the seed, so these lines name the same products in every small store.
        int product;
        double price, available;
    };
    struct RunOrder
    {
        const char *leilao, *region;
        // Index into Demo::suppliers, whereas the region beside it is a stored code and must be
        // one of the central's own.
        int supplier;
        std::vector<RunItem> items;
    };
    struct RunRequest
    {
        size_t central;
        bool definitiveList; // the central's price list of the week is "Definitiva"
        std::vector<RunOrder> orders;
    };
    // Product 96 is blocked (every 97th product is).
    const RunRequest requests[] = {
        {0,
         false,
         {{"DEMO-0001", "001", 0, {{0, 12.4, 40}, {6, 7.9, 25}, {12, 3.35, 60}, {18, 21.5, 10}}},
          {"DEMO-0002", "002", 1, {{0, 12.1, 40}, {6, 8.2, 25}, {12, 0, 0}, {18, 20.9, 0}, {96, 5.6, 30}}}}},
        {1,
         true,
         {{"DEMO-0003", "004", 2, {{1, 9.8, 20}, {7, 4.45, 35}, {13, 15.2, 15}}},
          {"DEMO-0004", "005", 3, {{1, 10.1, 20}, {7, 4.3, 35}}}}},
    };
    OrderWriters out(g.db);
    BulkWriter lp(g.db, QStringLiteral("LISTAPRECO"),
                  {"CDFILIAL", "NRLISTAPRECO", "DTINIVALLISPR", "DTFINVALLISPR", "IDSTATUSLISPR",
                   "IDJAFOIDEFIN", "DTCRIALISPR"});
    for (const RunRequest &rr : requests) {
        const Central &cen = g.centrals[rr.central];
        Request r;
        r.week = 0;
        // Outside the regular count, which starts at 0, and not a multiple of four; the auction
        // code comes from leilao instead.
        r.k = -1;
        r.monday = g.thisMonday;
        r.sunday = r.monday.addDays(6);
        r.cdFilial = QString::fromLatin1(cen.code);
        r.nrPedidoCol = pad(++g.nrPedido, 8);
        r.issued = QDateTime(r.monday.addDays(-3), QTime(9, 30));
        // The deadline is the end of the current week, not the Sunday before it as in the regular
        // requests.
        r.expires = QDateTime(r.sunday, QTime(18, 0));
        r.buyer = g.buyersOf[rr.central].front();
        r.enterer = g.o.demoBuyer;
        for (size_t oi = 0; oi < rr.orders.size(); ++oi) {
            const RunOrder &ro = rr.orders[oi];
            OrderGen og;
            og.nrPed = pad(++g.nrPed, 8);
            og.cdForn = g.suppliers[static_cast<size_t>(ro.supplier)];
            og.situ = QStringLiteral("NA");
            og.cdRegiao = QString::fromLatin1(ro.region);
            og.leilao = QString::fromLatin1(ro.leilao);
            writeOrder(out.ped, r, og, oi);
            ++g.rep.orders;
            for (const RunItem &it : ro.items) {
                const Product &pr = g.products[static_cast<size_t>(it.product)];
                const Line l{it.product, pr.brands[0], 40};
                // Only the available quantity is set. The defaults leave the item without flag,
                // discount or target price, and the best price of 0 passed below leaves it
                // unmarked.
                ItemDraw d;
                d.available = it.available;
                writeItem(out.itm, r, og, pr, pad(pr.brands[0] + 1, 5), l, it.price, 0, d);
                ++g.rep.items;
            }
        }
        // writePriceLists() ends with last week, so this is the only list of the current week.
        if (rr.definitiveList)
            lp.text(cen.code)
                .text(pad(++g.nrLista, 8))
                .text(sqlDate(r.monday))
                .text(sqlDate(r.sunday))
                .text("D")
                .text("S")
                .text(sqlDateTime(QDateTime(r.monday.addDays(-1), QTime(9, 0))))
                .endRow();
    }
    out.finish();
    lp.finish();
}

// Writes 12 past weeks for 40 products in each of the 8 regions, 3840 rows. It reads the walks
// that writeOrders() shuffled.
void writePurchaseHistory(Demo &g)
{
    BulkWriter hc(g.db, QStringLiteral("HISTCOMPRA"),
                  {"CDFILIAL", "CDREGIAO", "CDPRODUTO", "CDMARCA", "DTHISTCOMPRA", "CDFORNECED", "QTCOMPRADA",
                   "QTVENDIDA", "QTESTOQUE", "VRUNITCOMPRA"});
    for (size_t c = 0; c < g.centrals.size(); ++c)
        for (int region : g.centrals[c].regions)
            for (int j = 0; j < 40; ++j) {
                const Product &pr = g.products[static_cast<size_t>(g.perm[c][static_cast<size_t>(j)])];
                for (int week = -12; week <= -1; ++week) {
                    // Each row takes four draws: this one and three inside the chain below. Since
                    // C++17 a chained call evaluates its arguments from left to right, so the
                    // sequence of those three is fixed. The quantity sold is 70% to 100% of what
                    // was bought.
                    const double bought = g.rng.range(0, 60) * 5;
                    hc.text(g.centrals[c].code)
                        .text(pad(region + 1, 3))
                        .text(pr.code)
                        .text(pad(pr.brands[0] + 1, 5))
                        .text(sqlDate(g.thisMonday.addDays(7 * week)))
                        .text(g.suppliers[static_cast<size_t>((j + region) % kSuppliers)])
                        .real(bought)
                        .real(bought * (0.7 + 0.3 * g.rng.unit()))
                        .real(g.rng.range(0, 200))
                        .real(round2(pr.basePrice * (0.95 + 0.1 * g.rng.unit())))
                        .endRow();
                }
            }
    hc.finish();
}

// Stores the last numbers used, so that numbering can go on after the demo rows. The quotations
// are counted per central but have one row here, so the highest count is taken: 12, 9 and 15 would
// give 15. These are updates only; the rows of NUMERADOR must already exist.
void writeNumbering(Demo &g)
{
    qint64 cotMax = 0;
    for (qint64 n : g.nrCot)
        cotMax = std::max(cotMax, n);
    const std::pair<const char *, qint64> last[] = {{"NRCOLEPRECO", cotMax},
                                                    {"NRLISTAPRECO", g.nrLista},
                                                    {"NRPEDCOLETA", g.nrPed},
                                                    {"NRPEDIDOCOL", g.nrPedido}};
    for (const auto &[name, value] : last)
        exec(g.db, QStringLiteral("UPDATE NUMERADOR SET NRULTIMO = :V WHERE NMNUMERADOR = :N"),
             {{":V", value}, {":N", QString::fromLatin1(name)}});
}

} // namespace

DemoReport generateDemo(Store &store, const DemoOptions &o)
{
    QElapsedTimer timer;
    timer.start();
    // Without a valid date the current one is used, and the content then depends on the day; a
    // repeatable store needs both the seed and the date.
    const QDate today = o.today.isValid() ? o.today : QDate::currentDate();
    DemoReport rep;

    QSqlDatabase conn = store.connection();
    const bool lite = store.dialect() == Dialect::SQLite;
    // A negative cache_size is read by SQLite as KiB, not as a number of pages.
    if (lite)
        execDirect(conn, QStringLiteral("PRAGMA cache_size=-262144")); // 256 MiB while loading
    // Dropping and creating indexes and triggers takes part in transactions on both SQLite and
    // PostgreSQL, so these steps and the rows stand or fall together.
    store.inTransaction([&](QSqlDatabase &db) {
        requireEmpty(db);
        Demo g(db, store, o);
        // dayOfWeek() counts from Monday as 1 to Sunday as 7: a Monday adds 0, a Wednesday goes
        // back two days, a Sunday six.
        g.thisMonday = today.addDays(1 - today.dayOfWeek());
        g.large = o.size == DemoOptions::Size::Large;
        // Secondary indexes of the big tables are built once after loading, not row by row.
        const QStringList bigTables = {QStringLiteral("PEDCOLETA"), QStringLiteral("ITPEDCOLETA"),
                                       QStringLiteral("COLEPRECO")};
        // The names come from the schema's own table description, and the rebuild below reads the
        // same one, so an index added there needs no change here.
        for (const QString &t : bigTables)
            for (const Index &i : currentTable(t).indexes)
                execDirect(db, QStringLiteral("DROP INDEX %1").arg(i.name));
        // The kept totals are counted once at the end instead of row by row.
        for (const QString &s : dropOrderTotalsTriggerSql(store.dialect()))
            execDirect(db, s);

        writeBranches(g);
        writeBranchAddresses(g);
        writeRegions(g);
        // Must come before writeBuyers() and writeOrders(): it sets up the people who enter
        // orders.
        writeOperators(g);
        writeBuyers(g);
        writeSuppliers(g);
        writeGroups(g);
        writeSubgroups(g);
        writeBrands(g);
        writeProducts(g);
        writeProductBrands(g);
        writeGeneralParameters(g);
        writeSupplyParameters(g);
        // Needs the buyers, enterers, suppliers and products that the calls above left in g.
        writeOrders(g);
        writePriceLists(g);
        writePurchaseHistory(g);
        writeQuotationRun(g);
        // Has to stay last among the writers, because the quotation run still raises the counters
        // it stores.
        writeNumbering(g);

        for (const QString &t : bigTables)
            for (const Index &i : currentTable(t).indexes)
                execDirect(db, createIndexSql(t, i, store.dialect()));
        // The totals table is emptied and filled from the finished orders before the triggers
        // return; from then on they only have to follow single changes.
        execDirect(db, QStringLiteral("DELETE FROM TOTPEDCOLREG"));
        execDirect(db, orderTotalsFillSql());
        for (const QString &s : orderTotalsTriggerSql(store.dialect()))
            execDirect(db, s);
        rep = g.rep;
    });
    if (lite) {
        // Back to about 2 MB, SQLite's usual cache size, once loading is over. ANALYZE then
        // gathers statistics, so that the query planner knows the table sizes after the bulk load.
        execDirect(conn, QStringLiteral("PRAGMA cache_size=-2000"));
        execDirect(conn, QStringLiteral("ANALYZE"));
    } else {
        execDirect(conn, QStringLiteral("ANALYZE"));
    }
    rep.milliseconds = timer.elapsed();
    return rep;
}

// Gives the SHA-256 over all current tables as 64 hex digits. Rows are read in primary key order,
// so the order in which they were inserted does not count.
QString contentHash(Store &store)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    QSqlDatabase db = store.connection();
    for (const Table &t : currentTables()) {
        QStringList cols;
        // Secret columns are left out, so stores that differ only in those give the same hash.
        for (const Column &c : t.columns)
            if (!c.secret)
                cols << c.name;
        QSqlQuery q = exec(
            db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                    .arg(cols.join(QStringLiteral(", ")), t.name, t.primaryKey.join(QStringLiteral(", "))));
        // Hashing the name keeps equal rows in different tables apart, and an empty table still
        // counts.
        h.addData(t.name.toUtf8());
        while (q.next()) {
            QByteArray row;
            for (int i = 0; i < cols.size(); ++i) {
                const QVariant v = q.value(i);
                // NULL gets a marker of its own, so it differs from an empty text. The separator
                // after each value keeps "ab", "c" from hashing like "a", "bc".
                row += v.isNull() ? QByteArray("\\N") : v.toString().toUtf8();
                row += '\x1f';
            }
            row += '\n';
            h.addData(row);
        }
    }
    return QString::fromLatin1(h.result().toHex());
}

} // namespace sup::store
