// The supplier portal over real HTTP on loopback, on both engines: logins, sessions and form
// tokens, what a supplier sees and answers, and what it can never reach.
#include "liveportal.h"

#include "db/sql.h"

#include <gtest/gtest.h>

using namespace sup;
using namespace sup::test;

namespace {

const std::string kOpen = "/pedidos/0001/00000003/002"; // F1, "NN", one item P1/M2

class PortalTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        fx = std::make_unique<FixtureStore>(GetParam(), "portal");
        if (!fx->ok())
            GTEST_SKIP() << fx->skipReason();
        addSupplierLogins(fx->store());
        live = std::make_unique<LivePortal>(fx->store());
    }

    QString value(const QString &sql)
    {
        return fx->store().inTransaction([&](QSqlDatabase &db) { return scalar(db, sql).toString(); });
    }
    QString situation(const char *numero)
    {
        return value(QStringLiteral("SELECT IDSITUPEDCOLETA FROM PEDCOLETA WHERE NRPEDCOLETA = '%1'")
                         .arg(QLatin1String(numero)));
    }
    void run(const QString &sql)
    {
        fx->store().inTransaction([&](QSqlDatabase &db) { execDirect(db, sql); });
    }
    // The item of the open order as stored: "price;quantity".
    QString openItem()
    {
        return fx->store().inTransaction([](QSqlDatabase &db) {
            QSqlQuery q =
                exec(db, QStringLiteral("SELECT VRITEMPEDCOL, QTDISPPRODMARC FROM ITPEDCOLETA WHERE "
                                        "NRPEDCOLETA = '00000003'"));
            q.next();
            return QString::number(q.value(0).toDouble(), 'g', 12) + QLatin1Char(';') +
                   QString::number(q.value(1).toDouble(), 'g', 12);
        });
    }
    Client loggedIn(const std::string &login = "alfa", const std::string &password = "senha-alfa-1")
    {
        Client c(live->port());
        const Page p = c.login(login, password);
        EXPECT_EQ(p.status, 303) << p.body;
        EXPECT_EQ(p.header("Location"), "/pedidos");
        return c;
    }

    std::unique_ptr<FixtureStore> fx;
    std::unique_ptr<LivePortal> live;
};

// A supplier answers with prices in pt-BR and accepts: the store has the prices, the quantity
// and "A" as the answer with the negotiation letter kept.
TEST_P(PortalTest, AnswerAndAcceptWritesPricesAndKeepsTheNegotiationLetter)
{
    struct Case
    {
        const char *before, *action, *after;
    } cases[] = {{"NN", "aceitar", "NA"},
                 {"SN", "aceitar", "SA"},
                 {"SS", "recusar", "SR"},
                 {"NN", "recusar", "NR"},
                 {"SN", "salvar", "SN"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.before) + " " + k.action);
        run(QStringLiteral("UPDATE PEDCOLETA SET IDSITUPEDCOLETA = '%1' WHERE NRPEDCOLETA = '00000003'")
                .arg(QLatin1String(k.before)));
        run(QStringLiteral(
            "UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 0, QTDISPPRODMARC = 50 WHERE NRPEDCOLETA = '00000003'"));
        Client c = loggedIn();
        const Page page = c.get(kOpen);
        ASSERT_EQ(page.status, 200);
        auto form = page.form();
        form["preco_0"] = "1.234,56789";
        form["qtd_0"] = "12";
        form["acao"] = k.action;
        const Page done = c.post(kOpen, form);
        ASSERT_EQ(done.status, 303) << done.body;
        EXPECT_EQ(situation("00000003"), QLatin1String(k.after));
        // A refusal writes no price.
        EXPECT_EQ(openItem(), QLatin1String(std::string(k.action) == "recusar" ? "0;50" : "1234.56789;12"));
        const Page shown = c.get(done.header("Location"));
        if (std::string(k.action) == "salvar") {
            EXPECT_TRUE(shown.text().contains(QStringLiteral("Rascunho gravado")));
            EXPECT_EQ(shown.field(QStringLiteral("preco_0")), QStringLiteral("1.234,56789"));
        } else {
            // Answered: read-only with the reason.
            EXPECT_TRUE(shown.text().contains(QStringLiteral("Este pedido já foi respondido")));
            EXPECT_FALSE(shown.text().contains(QStringLiteral("name=\"preco_0\"")));
        }
    }
    const QString answered =
        value(QStringLiteral("SELECT DTRESPPEDCOL FROM PEDCOLETA WHERE NRPEDCOLETA = '00000003'"));
    EXPECT_FALSE(answered.isEmpty());
}

// Bad input comes back with its message beside the field, the typed text kept, nothing written.
TEST_P(PortalTest, BadInputComesBackBesideTheFieldAndWritesNothing)
{
    struct Case
    {
        const char *price, *qty, *action, *field, *message;
    } cases[] = {
        {"abc", "1", "salvar", "preco_0_erro", "Valor inválido"},
        {"-5,00", "1", "salvar", "preco_0_erro", "não pode ser negativo"},
        {"12345678901,5", "1", "salvar", "preco_0_erro", "no máximo 10 algarismos"},
        {"1,123456", "1", "salvar", "preco_0_erro", "5 depois"},
        {"1.23,4", "1", "salvar", "preco_0_erro", "Valor inválido"},
        {"", "1", "aceitar", "preco_0_erro", "Informe o preço unitário"},
        {"0,00", "1", "aceitar", "preco_0_erro", "Informe o preço unitário"},
        {"10,5", "dez", "salvar", "qtd_0_erro", "Valor inválido"},
        {"10,5", "1,2345", "aceitar", "qtd_0_erro", "3 depois"},
    };
    Client c = loggedIn();
    const QString before = openItem();
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.price) + " / " + k.qty + " " + k.action);
        auto form = c.get(kOpen).form();
        form["preco_0"] = k.price;
        form["qtd_0"] = k.qty;
        form["acao"] = k.action;
        const Page p = c.post(kOpen, form);
        EXPECT_EQ(p.status, 422);
        const QRegularExpression beside(QStringLiteral("id=\"%1\">([^<]*)<").arg(QLatin1String(k.field)));
        const QRegularExpressionMatch m = beside.match(p.text());
        ASSERT_TRUE(m.hasMatch()) << p.body;
        EXPECT_TRUE(m.captured(1).contains(QString::fromUtf8(k.message))) << m.captured(1).toStdString();
        EXPECT_EQ(p.field(QStringLiteral("preco_0")), QString::fromUtf8(k.price));
        EXPECT_EQ(openItem(), before);
        EXPECT_EQ(situation("00000003"), QStringLiteral("NN"));
    }
}

// Two tabs of one supplier: the second save, made on what the first changed, is refused by the
// write path's loaded-value check; so is a save after the buyer returned the order meanwhile.
TEST_P(PortalTest, StaleWritesAreRefusedWithAClearText)
{
    Client c = loggedIn();
    auto first = c.get(kOpen).form();
    auto second = c.get(kOpen).form();
    first["preco_0"] = "10,00000";
    first["acao"] = "salvar";
    ASSERT_EQ(c.post(kOpen, first).status, 303);
    second["preco_0"] = "20,00000";
    second["acao"] = "aceitar";
    const Page stale = c.post(kOpen, second);
    EXPECT_EQ(stale.status, 409);
    EXPECT_TRUE(stale.text().contains(QStringLiteral("foi alterado depois que a página foi aberta")));
    EXPECT_EQ(openItem(), QStringLiteral("10;50"));
    EXPECT_EQ(situation("00000003"), QStringLiteral("NN"));

    // The buyer returns the order with a new expiry while the supplier's page is open.
    auto third = c.get(kOpen).form();
    run(QStringLiteral("UPDATE PEDCOLETA SET IDSITUPEDCOLETA = 'SN', DTEXPIRAPEDCOL = '2026-11-05 18:00:00' "
                       "WHERE NRPEDCOLETA = '00000003'"));
    third["preco_0"] = "30,00000";
    third["acao"] = "aceitar";
    EXPECT_EQ(c.post(kOpen, third).status, 409);
    EXPECT_EQ(openItem(), QStringLiteral("10;50"));
    EXPECT_EQ(situation("00000003"), QStringLiteral("SN"));
}

// After its expiry, once quoted, or once answered an order is read-only with its reason, and a
// form sent anyway writes nothing.
TEST_P(PortalTest, ClosedOrdersAreReadOnly)
{
    Client c = loggedIn();
    auto form = c.get(kOpen).form();
    struct Case
    {
        std::string path;
        const char *text;
    } cases[] = {
        {"/pedidos/0001/00000006/001", "O prazo de resposta deste pedido terminou em 26/10/2026 18:00"},
        {"/pedidos/0001/00000001/001", "O comprador já gerou a cotação deste pedido"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path);
        const Page p = c.get(k.path);
        ASSERT_EQ(p.status, 200);
        EXPECT_TRUE(p.text().contains(QString::fromUtf8(k.text))) << p.body;
        EXPECT_FALSE(p.text().contains(QStringLiteral("name=\"acao\"")));
    }
    // A day and a half later the open order has expired too.
    live->advance(std::chrono::hours(31));
    Client later = loggedIn();
    const Page expired = later.get(kOpen);
    EXPECT_TRUE(expired.text().contains(
        QStringLiteral("O prazo de resposta deste pedido terminou em 02/11/2026 18:00")));
    EXPECT_FALSE(expired.text().contains(QStringLiteral("name=\"preco_0\"")));
    form["preco_0"] = "5,5";
    form["acao"] = "aceitar";
    form["csrf"] = expired.field(QStringLiteral("csrf")).toStdString();
    EXPECT_EQ(later.post(kOpen, form).status, 409);
    EXPECT_EQ(situation("00000003"), QStringLiteral("NN"));
}

TEST_P(PortalTest, AFormSentAfterTheExpiryWritesNothing)
{
    Client c = loggedIn();
    auto form = c.get(kOpen).form();
    // Sessions last 30 minutes idle: move 20 minutes past the expiry by steps that keep it.
    run(QStringLiteral(
        "UPDATE PEDCOLETA SET DTEXPIRAPEDCOL = '2026-11-01 12:10:00' WHERE NRPEDCOLETA = '00000003'"));
    form["expira"] = "2026-11-01 12:10:00";
    live->advance(std::chrono::minutes(20));
    form["preco_0"] = "5,5";
    form["acao"] = "aceitar";
    const Page p = c.post(kOpen, form);
    EXPECT_EQ(p.status, 409);
    EXPECT_TRUE(p.text().contains(QStringLiteral("O prazo de resposta deste pedido terminou")));
    EXPECT_EQ(situation("00000003"), QStringLiteral("NN"));
    EXPECT_EQ(openItem(), QStringLiteral("0;50"));
}

// Another supplier's order is not found, exactly like an order that does not exist: nothing of
// it is shown, and a form sent to it writes nothing.
TEST_P(PortalTest, AnotherSuppliersOrderIsNotFound)
{
    Client gama = loggedIn("gama", "senha-gama-1");
    const Page missing = gama.get("/pedidos/0001/99999999/002");
    const Page other = gama.get(kOpen);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(other.status, 404);
    EXPECT_EQ(other.body, missing.body);
    EXPECT_FALSE(other.text().contains(QStringLiteral("00000003")));
    // Its own order list does not show F1's orders.
    const Page list = gama.get("/pedidos");
    EXPECT_TRUE(list.text().contains(QStringLiteral("00000004")));
    EXPECT_FALSE(list.text().contains(QStringLiteral("00000003")));
    // A form built on F1's page, sent with F3's session and token.
    Client alfa = loggedIn();
    auto form = alfa.get(kOpen).form();
    form["csrf"] = gama.get("/pedidos").field(QStringLiteral("csrf")).toStdString();
    form["preco_0"] = "1,00000";
    form["acao"] = "aceitar";
    EXPECT_EQ(gama.post(kOpen, form).status, 404);
    EXPECT_EQ(situation("00000003"), QStringLiteral("NN"));
}

// A form without its token, with another session's or with the login page's is refused.
TEST_P(PortalTest, FormsWithoutTheirTokenAreRefused)
{
    Client c = loggedIn();
    auto form = c.get(kOpen).form();
    form["preco_0"] = "9,00000";
    form["acao"] = "aceitar";
    Client other = loggedIn();
    const std::string otherToken = other.get("/pedidos").field(QStringLiteral("csrf")).toStdString();
    for (const std::string &token : {std::string(), std::string("0"), otherToken}) {
        SCOPED_TRACE(token);
        auto f = form;
        if (token.empty())
            f.erase("csrf");
        else
            f["csrf"] = token;
        const Page p = c.post(kOpen, f);
        EXPECT_EQ(p.status, 403);
        EXPECT_TRUE(p.text().contains(QStringLiteral("Formulário recusado")));
    }
    EXPECT_EQ(situation("00000003"), QStringLiteral("NN"));
    // The login form too, and logging out.
    Client fresh(live->port());
    fresh.get("/entrar");
    EXPECT_EQ(fresh.post("/entrar", {{"login", "alfa"}, {"senha", "senha-alfa-1"}}).status, 403);
    EXPECT_EQ(c.post("/sair", {}).status, 403);
    EXPECT_EQ(c.get("/pedidos").status, 200);
}

// Wrong logins get one text whether the login exists or not; repeated ones are throttled, per
// login and per address, and a throttled login is refused even with the right password.
TEST_P(PortalTest, LoginFailuresAreGenericAndThrottled)
{
    Client c(live->port());
    const Page unknown = c.login("ninguem", "x");
    const Page wrong = c.login("beta", "errada");
    EXPECT_EQ(unknown.status, 401);
    EXPECT_EQ(wrong.status, 401);
    const QString generic = QStringLiteral("Login ou senha inválidos.");
    EXPECT_TRUE(unknown.text().contains(generic));
    EXPECT_TRUE(wrong.text().contains(generic));
    // Five wrong passwords of one login lock it.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.login("beta", "errada").status, 401);
    const Page locked = c.login("beta", "senha-beta-1");
    EXPECT_EQ(locked.status, 429);
    EXPECT_TRUE(locked.text().contains(QStringLiteral("Tentativas de entrada inválidas demais")));
    // Another address, other logins: a flood from one address locks the address.
    Client flood(live->port(), "127.0.0.7");
    int throttled = 0;
    for (int i = 0; i < 22; ++i)
        throttled += flood.login("nome" + std::to_string(i), "x").status == 429;
    EXPECT_GE(throttled, 1);
    EXPECT_EQ(flood.login("alfa", "senha-alfa-1").status, 429);
    // The lock ends with its time; the log never holds a password.
    live->advance(std::chrono::minutes(16));
    EXPECT_EQ(c.login("beta", "senha-beta-1").status, 303);
    for (const QString &line : live->log())
        EXPECT_FALSE(line.contains(QStringLiteral("senha-beta-1")));
}

// A session ends after its idle time or on logout; every answer carries the security headers
// and the cookie flags.
TEST_P(PortalTest, SessionsCookiesAndHeaders)
{
    Client c(live->port());
    const Page loginPage = c.get("/entrar");
    const Page in = c.login("alfa", "senha-alfa-1");
    ASSERT_EQ(in.status, 303);
    std::string cookie;
    for (const auto &[k, v] : in.headers)
        if (k == "Set-Cookie" && v.rfind("sup036_sessao=", 0) == 0)
            cookie = v;
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    EXPECT_EQ(cookie.find("Secure"), std::string::npos);
    EXPECT_EQ(c.cookies()["sup036_sessao"].size(), 64u);
    const Page order = c.get(kOpen);
    for (const Page *p : {&loginPage, &order}) {
        EXPECT_NE(p->header("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);
        EXPECT_EQ(p->header("X-Frame-Options"), "DENY");
        EXPECT_EQ(p->header("Cache-Control"), "no-store");
    }
    // Idle for 31 minutes: the session is gone.
    live->advance(std::chrono::minutes(31));
    const Page late = c.get("/pedidos");
    EXPECT_EQ(late.status, 303);
    EXPECT_EQ(late.header("Location"), "/entrar?expirou=1");
    // Logging out ends the session at once.
    Client again = loggedIn();
    const std::string token = again.get("/pedidos").field(QStringLiteral("csrf")).toStdString();
    const std::string session = again.cookies()["sup036_sessao"];
    EXPECT_EQ(again.post("/sair", {{"csrf", token}}).status, 303);
    Client replay(live->port());
    replay.cookies()["sup036_sessao"] = session;
    EXPECT_EQ(replay.get("/pedidos").status, 303);
    // Behind a TLS proxy the cookies are Secure.
    live.reset();
    live =
        std::make_unique<LivePortal>(fx->store(), [](portal::PortalOptions &o) { o.secureCookies = true; });
    Client tls(live->port());
    const Page secure = tls.login("alfa", "senha-alfa-1");
    std::string secureCookie;
    for (const auto &[k, v] : secure.headers)
        if (k == "Set-Cookie" && v.rfind("sup036_sessao=", 0) == 0)
            secureCookie = v;
    EXPECT_NE(secureCookie.find("; Secure"), std::string::npos);
}

// The buyers' API is not served by the portal; the pages need a session.
TEST_P(PortalTest, NoBuyerRoutesAndNoPageWithoutASession)
{
    Client c(live->port());
    EXPECT_EQ(c.post("/call", {{"x", "y"}}).status, 404);
    EXPECT_EQ(c.post("/login", {{"x", "y"}}).status, 404);
    const Page list = c.get("/pedidos");
    EXPECT_EQ(list.status, 303);
    EXPECT_EQ(list.header("Location"), "/entrar");
    EXPECT_EQ(c.get(kOpen).status, 303);
}

// The order list: the open order first, every order of the supplier with its situation text.
TEST_P(PortalTest, OrderListShowsOpenOrdersFirst)
{
    Client c = loggedIn();
    const QString list = c.get("/pedidos").text();
    const qsizetype open = list.indexOf(QStringLiteral("Pedido 00000003"));
    const qsizetype quoted = list.indexOf(QStringLiteral("Pedido 00000001"));
    const qsizetype expired = list.indexOf(QStringLiteral("Pedido 00000006"));
    ASSERT_GE(open, 0);
    ASSERT_GE(quoted, 0);
    ASSERT_GE(expired, 0);
    EXPECT_LT(open, quoted);
    EXPECT_LT(open, expired);
    EXPECT_TRUE(list.contains(QStringLiteral("aguardando resposta")));
    EXPECT_TRUE(list.contains(QStringLiteral("Não Recebido")));
}

// The buyer's texts reach the page escaped; the negotiation observation shows on its item.
TEST_P(PortalTest, TheBuyersObservationShowsEscaped)
{
    run(QStringLiteral("UPDATE ITPEDCOLETA SET IDITPEDPRIONEG = 'S' WHERE NRPEDCOLETA = '00000003'"));
    run(QStringLiteral("UPDATE PEDCOLETA SET IDSITUPEDCOLETA = 'SN' WHERE NRPEDCOLETA = '00000003'"));
    run(QStringLiteral(
        "INSERT INTO OBSITPEDCOL (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, "
        "NRSEQOBS, DSOBSRENEGOCIA) VALUES ('0001', '00000003', 'F1', '002', 'P1', 'M2', 1, "
        "'Baixe o preço <script>alert(1)</script> & \"já\"')"));
    Client c = loggedIn();
    const Page p = c.get(kOpen);
    EXPECT_TRUE(p.text().contains(
        QStringLiteral("Baixe o preço &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;já&quot;")));
    EXPECT_FALSE(p.text().contains(QStringLiteral("<script>alert")));
    // Answered with a new price, it is stored as for any answer.
    auto form = p.form();
    form["preco_0"] = "7,25";
    form["qtd_0"] = "3";
    form["acao"] = "aceitar";
    ASSERT_EQ(c.post(kOpen, form).status, 303);
    EXPECT_EQ(situation("00000003"), QStringLiteral("SA"));
    EXPECT_EQ(openItem(), QStringLiteral("7.25;3"));
}

// An invitation sets the password once, within its validity; the token is kept as its hash.
TEST_P(PortalTest, AnInvitationSetsThePasswordOnce)
{
    const auto invite = [&](const QDateTime &until) {
        return fx->store().inTransaction([&](QSqlDatabase &db) {
            return store::inviteSupplier(db, QStringLiteral("F2"), QStringLiteral("beta-nova"), until);
        });
    };
    const QString token = invite(portalNow().addDays(3));
    ASSERT_EQ(token.size(), 64);
    EXPECT_NE(value(QStringLiteral("SELECT DSCONVITEHASH FROM FORNACESSO WHERE CDFORNECED = 'F2'")), token);
    // Invited, the login has no password yet: the old one no longer opens it.
    Client c(live->port());
    EXPECT_EQ(c.login("beta", "senha-beta-1").status, 401);
    const Page form = c.get("/convite?token=" + token.toStdString());
    ASSERT_EQ(form.status, 200);
    auto fields = form.form();
    EXPECT_EQ(fields["convite"], token.toStdString());
    struct Case
    {
        const char *password, *confirmation;
        int status;
        const char *text;
    } cases[] = {{"curta", "curta", 422, "de 8 a 200 caracteres"},
                 {"senha-nova-1", "senha-nova-2", 422, "não é igual"},
                 {"senha-nova-1", "senha-nova-1", 303, ""}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.password);
        fields["senha"] = k.password;
        fields["confirmacao"] = k.confirmation;
        const Page p = c.post("/convite", fields);
        EXPECT_EQ(p.status, k.status);
        EXPECT_TRUE(p.text().contains(QString::fromUtf8(k.text)));
    }
    EXPECT_EQ(loggedIn("beta-nova", "senha-nova-1").get("/pedidos").status, 200);
    // Spent: a second use changes nothing; a form without its token is refused.
    fields["senha"] = fields["confirmacao"] = "outra-senha-9";
    EXPECT_EQ(c.post("/convite", fields).status, 410);
    fields.erase("csrf");
    EXPECT_EQ(c.post("/convite", fields).status, 403);
    EXPECT_EQ(Client(live->port()).login("beta-nova", "outra-senha-9").status, 401);
    // An expired invitation is refused.
    const QString late = invite(portalNow().addSecs(-60));
    auto lateForm = c.get("/convite?token=" + late.toStdString()).form();
    lateForm["senha"] = lateForm["confirmacao"] = "senha-nova-3";
    const Page expired = c.post("/convite", lateForm);
    EXPECT_EQ(expired.status, 410);
    EXPECT_TRUE(expired.text().contains(QStringLiteral("Convite inválido, já usado ou vencido")));
    // The log never holds the token.
    for (const QString &line : live->log())
        EXPECT_FALSE(line.contains(token));
}

INSTANTIATE_TEST_SUITE_P(Engines, PortalTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(engineName(info.param)); });

} // namespace
