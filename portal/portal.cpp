/*
 * Serves the supplier portal's pages over HTTP: login, invitation, order list, single order and
 * its answer. Portal::handle times each request, passes it to Impl::route, turns a thrown
 * exception into a 500 page and logs the result. Route answers static files, invitations and login
 * first; the rest needs a session, whose supplier is handed to each store call. Every POST must
 * carry a form token derived from a cookie before its fields are acted on. An order page carries
 * the values it was loaded with, and answer() sends them back to writeAnswer to detect changes
 * made meanwhile.
 */
#include "portal/portal.h"

#include "core/datetime.h"
#include "core/format.h"
#include "portal/decimal.h"
#include "portal/orders.h"
#include "portal/template.h"
#include "rdm/ruleerror.h"
#include "rdm/writepath.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QUrl>

#include <optional>
#include <sodium.h>

// The templates and static files are compiled into the library; a static library needs its
// resources started by hand.
static void initPortalResources()
{
    // The macro declares a function of the global namespace, so this wrapper has to stay outside
    // sup::portal.
    Q_INIT_RESOURCE(portal);
}

namespace sup::portal {

namespace {

// Two cookies, because forms need a token before there is a session: the session cookie serves the
// supplier's pages, the login cookie the login and invitation forms.
constexpr const char *kSessionCookie = "sup036_sessao";
constexpr const char *kLoginCookie = "sup036_entrada";
// Upper bound on the item count a posted form may claim. The count comes from the request and
// drives the loop in answer(), so it is checked before the loop starts.
constexpr int kMaxItems = 5000;

const DecimalRule kPriceRule{10, 5, QStringLiteral("Preço unitário")};
const DecimalRule kQuantityRule{9, 3, QStringLiteral("Quantidade disponível")};

using Form = QHash<QString, QString>;

// application/x-www-form-urlencoded, as a browser sends a form.
Form parseForm(const QByteArray &body)
{
    Form f;
    for (const QByteArray &pair : body.split('&')) {
        // An empty body, or a doubled or trailing '&', yields empty pieces; without this they
        // would add a field with an empty name.
        if (pair.isEmpty())
            continue;
        // Only the first '=' separates, so a value may contain more of them. A piece without '='
        // becomes a field with an empty value.
        const qsizetype eq = pair.indexOf('=');
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Plus signs turn into blanks before the percent decoding, not after it, so that an
        // encoded plus survives: "1%2B2+3" becomes "1+2 3".
        name.replace('+', ' ');
        value.replace('+', ' ');
        // A field sent twice keeps its last value, since insert replaces. A field that was not
        // sent later reads as an empty string, which the callers rely on.
        f.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                 QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return f;
}

// Finds one cookie in a header such as "a=1; b=2": split at ';', trimmed, then cut at the first
// '='. The first cookie of that exact name wins; a missing one gives an empty string, which
// callers treat as no cookie.
QString cookieValue(const std::string &header, const char *name)
{
    const QString h = QString::fromLatin1(header.c_str());
    for (const QString &part : h.split(QLatin1Char(';'))) {
        const QString p = part.trimmed();
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq > 0 && p.left(eq) == QLatin1String(name))
            return p.mid(eq + 1);
    }
    return {};
}

// 32 random bytes as 64 hex digits, a form that needs no escaping in a cookie or an HTML field.
// sodium_init must have run before, which the constructor of Impl sees to.
QString randomToken()
{
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    const QString t =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(raw), sizeof raw).toHex());
    sodium_memzero(raw, sizeof raw);
    return t;
}

// Compares without stopping at the first differing byte, so that the time taken does not tell how
// much of a token was right. sodium_memcmp needs equal lengths, hence the size test before it.
bool sameText(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return x.size() == y.size() &&
           sodium_memcmp(x.constData(), y.constData(), static_cast<size_t>(x.size())) == 0;
}

// A key part of an order's address: letters and digits, as the store's codes are.
bool plainCode(const QString &s)
{
    // Only ASCII ranges are listed because QChar's own letter test would also let accented and
    // non-Latin letters through. As '/', '%' and line breaks fail here, a key that passed can go
    // into a path or a Location header unescaped.
    return !s.isEmpty() && s.size() <= 21 && std::all_of(s.begin(), s.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    });
}

// The inverse of orderKeyOf: what this builds must split back into the same three parts.
QString orderPath(const OrderKey &k)
{
    return QStringLiteral("/pedidos/%1/%2/%3").arg(k.filial, k.numero, k.regiao);
}

QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// A null expiry means the order has none, so it shows a dash, where dateText leaves a missing date
// empty.
QString dateTimeText(const QDateTime &dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("—");
}

// The loaded values of an item as its page carries them: price, quantity and negotiation flag.
QString loadedText(const OrderItem &it)
{
    // 17 significant digits bring a double back bit for bit, so an untouched value compares equal
    // after its trip through the browser: 0.1 goes out as 0.10000000000000001 and reads back as
    // the same number. Fewer digits could make an unchanged item look changed. answer() splits
    // this text at ';' and expects exactly three parts.
    return QString::number(it.preco, 'g', 17) + QLatin1Char(';') +
           QString::number(it.qtdDisponivel, 'g', 17) + QLatin1Char(';') + it.negociacao;
}

// What a finished action says on the page it leads to (by a fixed code, never text of the request).
QString doneText(const QString &code)
{
    if (code == QLatin1String("salvo"))
        return QStringLiteral("Rascunho gravado. O pedido ainda não foi respondido: aceite ou recuse quando "
                              "terminar.");
    if (code == QLatin1String("aceito"))
        return QStringLiteral("Pedido aceito. O comprador já vê os seus preços.");
    if (code == QLatin1String("recusado"))
        return QStringLiteral("Pedido recusado.");
    // An unknown or absent code gives no message, so a made-up "feito" in the address shows
    // nothing.
    return {};
}

// A query string follows the same encoding as a form body, so the same parser reads it.
QString queryValue(const std::string &query, const char *name)
{
    return parseForm(QByteArray::fromStdString(query)).value(QString::fromLatin1(name));
}

// An order's summary as the list and the order's page show it.
View summaryView(const OrderSummary &s)
{
    // orderPage starts from this view and adds its own names, so a name set here is shared by both
    // templates.
    View v;
    v.set("endereco", orderPath(s.key))
        .set("numero", s.key.numero)
        .set("solicitacao", s.request)
        .set("central", s.central)
        .set("regiao", s.region)
        .set("validade", dateText(s.validFrom) + QStringLiteral(" a ") + dateText(s.validTo))
        .set("expira", dateTimeText(s.expiry))
        .set("situacao", situationText(s.situation))
        .flag("aberto", s.lock == OrderLock::Open);
    return v;
}

// The values a supplier typed for one item, with the message of each field that is wrong.
struct TypedItem
{
    // The texts are kept as typed, even when they do not parse, so that the page can show them
    // again beside their errors. The loaded text travels along unchanged for the same reason.
    QString produto, marca, loaded, preco, qtd;
    QString precoError, qtdError;
};

} // namespace

// All state of the portal. Members are initialised in the order they are declared, not in that of
// the constructor's list: the options must stay above the sessions and the throttles, which are
// built from them.
struct Portal::Impl
{
    // A reference only: the store belongs to the caller and must outlive the portal.
    store::Store &store;
    PortalOptions o;
    Templates templates{QStringLiteral(":/portal")};
    SessionManager sessions;
    // Failures are counted twice, per login name and per peer address, so that trying many names
    // from one address is noticed as well as trying many passwords for one name.
    LoginThrottle loginThrottle;
    LoginThrottle addressThrottle;
    // Filled with random bytes by the constructor and never stored. Form tokens therefore hold for
    // this object's lifetime only: a page opened before a restart has its form refused.
    QByteArray formKey = QByteArray(crypto_generichash_KEYBYTES, '\0');
    // Serialises the calls to the log function, which come from logLine and from the error branch
    // of handle.
    QMutex logMutex;

    Impl(store::Store &s, PortalOptions opts)
        : store(s), o(std::move(opts)), sessions(o.idle, o.sessionClock),
          loginThrottle(o.loginFailures, o.lockTime, o.sessionClock, o.lockTime),
          addressThrottle(o.addressFailures, std::chrono::seconds(60), o.sessionClock,
                          std::chrono::seconds(60))
    {
        // Must come before any other libsodium call, the random key below included. A result of 1
        // means it was already initialised and is fine; only a negative one is a failure.
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium could not be initialised");
        randombytes_buf(formKey.data(), static_cast<size_t>(formKey.size()));
    }

    // The time for orders and invitations, replaceable through the options. Sessions and throttles
    // run on their own clock, sessionClock.
    QDateTime now() const { return o.now ? o.now() : QDateTime::currentDateTime(); }

    // The form token of a cookie's token: a keyed hash, so that it needs no table and tells
    // nothing of the token.
    QString formToken(const QString &cookie) const
    {
        // The fixed prefix sets this use of the key apart from any other. The same function serves
        // the login cookie and the session cookie, so a form is tied to whichever cookie its page
        // was made with.
        const QByteArray in = QByteArrayLiteral("form:") + cookie.toLatin1();
        QByteArray h(crypto_generichash_BYTES, '\0');
        crypto_generichash(reinterpret_cast<unsigned char *>(h.data()), static_cast<size_t>(h.size()),
                           reinterpret_cast<const unsigned char *>(in.constData()),
                           static_cast<size_t>(in.size()),
                           reinterpret_cast<const unsigned char *>(formKey.constData()),
                           static_cast<size_t>(formKey.size()));
        return QString::fromLatin1(h.toHex());
    }

    bool formOk(const Form &form, const QString &cookie) const
    {
        // An empty cookie is refused outright, because its form token would be one and the same
        // for everybody without a cookie.
        return !cookie.isEmpty() && sameText(form.value(QStringLiteral("csrf")), formToken(cookie));
    }

    // Returns a whole header line with its line end, so that results can simply be joined, as
    // login() does. No lifetime is set, so the browser drops the cookie when its session ends.
    std::string cookieHeader(const char *name, const QString &value, bool remove = false) const
    {
        std::string h = std::string("Set-Cookie: ") + name + "=" + value.toStdString() +
                        "; Path=/; HttpOnly; SameSite=Strict";
        // Optional, because browsers do not keep a Secure cookie that arrives over plain HTTP from
        // an ordinary host.
        if (o.secureCookies)
            h += "; Secure";
        // A zero age makes the browser delete the cookie. It matches by name and path, so the path
        // must be the same as when the cookie was set.
        if (remove)
            h += "; Max-Age=0";
        return h + "\r\n";
    }

    // --- answers ---

    static std::string securityHeaders()
    {
        // The policy starts from nothing and allows the portal's own files only. Inline scripts
        // and inline styles in a template are therefore blocked by the browser: they belong in
        // portal.js and estilo.css.
        return "Content-Security-Policy: default-src 'none'; style-src 'self'; script-src 'self'; "
               "img-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'\r\n"
               "X-Frame-Options: DENY\r\n"
               "X-Content-Type-Options: nosniff\r\n"
               "Referrer-Policy: no-referrer\r\n";
    }

    // Extra headers must be complete lines, each with its line end, because they are appended as
    // they are.
    server::PageAnswer html(int status, const QString &name, View view, const std::string &headers = {}) const
    {
        server::PageAnswer a;
        a.status = status;
        a.contentType = "text/html; charset=utf-8";
        // Order pages and forms are never kept by the browser or a proxy.
        a.headers = securityHeaders() + "Cache-Control: no-store\r\n" + headers;
        a.body = templates.render(name, view).toUtf8();
        return a;
    }

    server::PageAnswer redirect(const QString &to, const std::string &headers = {}) const
    {
        server::PageAnswer a;
        // 303 makes the browser fetch the target with GET, so reloading the page after a POST does
        // not send the form again.
        a.status = 303;
        a.contentType = "text/plain; charset=utf-8";
        a.headers =
            securityHeaders() + "Cache-Control: no-store\r\nLocation: " + to.toStdString() + "\r\n" + headers;
        return a;
    }

    server::PageAnswer notFound(const QString &supplier = {}) const
    {
        View v;
        v.set("titulo", "Página não encontrada");
        if (!supplier.isEmpty())
            v.set("csrf", QString());
        v.flag("logado", !supplier.isEmpty());
        return html(404, QStringLiteral("naoencontrada"), v);
    }

    // The answer when formOk fails; none of the form's other fields has been used by then.
    server::PageAnswer refusedForm() const
    {
        View v;
        v.set("titulo", "Formulário recusado");
        return html(403, QStringLiteral("recusado"), v);
    }

    // The name comes from route's fixed list, not from the request's path. With no-cache the
    // browser may keep a copy but has to ask again before using it.
    server::PageAnswer staticFile(const QString &name, const char *type) const
    {
        QFile f(QStringLiteral(":/portal/") + name);
        if (!f.open(QIODevice::ReadOnly))
            return notFound();
        server::PageAnswer a;
        a.contentType = type;
        a.headers = securityHeaders() + "Cache-Control: no-cache\r\n";
        a.body = f.readAll();
        return a;
    }

    // --- login ---

    server::PageAnswer loginPage(int status, const QString &message, const QString &login, QString pre,
                                 const QString &notice = {})
    {
        std::string headers;
        // An existing login cookie is reused rather than replaced; a new one at each visit would
        // invalidate the forms already open in other tabs.
        if (pre.isEmpty()) {
            pre = randomToken();
            headers = cookieHeader(kLoginCookie, pre);
        }
        View v;
        v.set("titulo", "Entrar").set("erro", message).set("aviso", notice).set("login", login);
        v.set("csrf", formToken(pre));
        return html(status, QStringLiteral("entrar"), v, headers);
    }

    // The order matters: form token, throttles, then store and password. A locked name or address
    // is turned away before the store is read, and that attempt is not counted as a further
    // failure.
    server::PageAnswer login(const server::HttpRequest &req, const std::string &peer)
    {
        const QString pre = cookieValue(req.cookie, kLoginCookie);
        const Form form = parseForm(req.body);
        if (!formOk(form, pre))
            return refusedForm();
        const QString login = form.value(QStringLiteral("login")).trimmed().left(40);
        const QString password = form.value(QStringLiteral("senha"));
        const QString address = QString::fromStdString(peer);
        // Lower case, so that "Ana" and "ana" share one failure count. The name was trimmed and
        // cut to 40 characters before, which also bounds the throttle's keys.
        const QString key = login.toLower();
        if (addressThrottle.locked(address) || loginThrottle.locked(key))
            return loginPage(
                429,
                QStringLiteral("Tentativas de entrada inválidas demais; aguarde alguns minutos e "
                               "tente de novo."),
                login, pre);
        const store::SupplierLogin stored =
            store.inTransaction([&](QSqlDatabase &db) { return store::readSupplierLogin(db, login); });
        // Runs after the transaction has ended, so the store is not held during the check. An
        // empty result stands for every kind of failure, and an unknown name gets the same message
        // as a wrong password.
        const QString supplier = store::checkSupplierPassword(stored, password);
        if (supplier.isEmpty()) {
            loginThrottle.failed(key);
            addressThrottle.failed(address);
            return loginPage(401, QStringLiteral("Login ou senha inválidos."), login, pre);
        }
        // Only the name's count learns of the success. The address keeps its failures, so a
        // supplier with a valid login cannot use it to clear them between guesses at other names.
        loginThrottle.succeeded(key);
        // The session gets its own token and the login cookie is dropped, so a token known before
        // the login is worth nothing after it.
        const QString token = sessions.open(supplier);
        return redirect(QStringLiteral("/pedidos"),
                        cookieHeader(kSessionCookie, token) + cookieHeader(kLoginCookie, QString(), true));
    }

    // --- invitations ---

    server::PageAnswer invitationPage(int status, const QString &token, const QString &error, QString pre)
    {
        // As in loginPage, a login cookie is made only if the browser has none, and the form token
        // derives from it.
        std::string headers;
        if (pre.isEmpty()) {
            pre = randomToken();
            headers = cookieHeader(kLoginCookie, pre);
        }
        View v;
        v.set("titulo", "Criar senha").set("erro", error).set("convite", token).set("csrf", formToken(pre));
        return html(status, QStringLiteral("convite"), v, headers);
    }

    server::PageAnswer takeInvitation(const server::HttpRequest &req)
    {
        const QString pre = cookieValue(req.cookie, kLoginCookie);
        const Form form = parseForm(req.body);
        if (!formOk(form, pre))
            return refusedForm();
        const QString token = form.value(QStringLiteral("convite")).left(64);
        const QString password = form.value(QStringLiteral("senha"));
        // Both password checks come before the store is touched, so a typing error does not use up
        // the invitation and the form comes back with its token.
        if (password.size() < 8 || password.size() > 200)
            return invitationPage(422, token, QStringLiteral("A senha deve ter de 8 a 200 caracteres."), pre);
        if (password != form.value(QStringLiteral("confirmacao")))
            return invitationPage(422, token, QStringLiteral("A confirmação não é igual à senha."), pre);
        const QString login = store.inTransaction(
            [&](QSqlDatabase &db) { return store::takeSupplierInvitation(db, token, password, now()); });
        // An empty login means the invitation was not taken. The page then returns without the
        // token, since sending it again would not help.
        if (login.isEmpty())
            return invitationPage(
                410, QString(),
                QStringLiteral("Convite inválido, já usado ou vencido. Peça um novo convite."), pre);
        // No session is opened here: the supplier still has to log in with the new password.
        return redirect(QStringLiteral("/entrar?criada=1"));
    }

    // --- the supplier's pages ---

    View pageView(const QString &title, const QString &token) const
    {
        View v;
        v.set("titulo", title).set("csrf", formToken(token)).flag("logado", true);
        return v;
    }

    server::PageAnswer orderList(const QString &supplier, const QString &token)
    {
        // One instant for the whole list, so that all orders are judged against the same time.
        const QDateTime t = now();
        QList<View> rows;
        for (const OrderSummary &s : listOrders(store, supplier, t))
            rows.append(summaryView(s));
        View v = pageView(QStringLiteral("Pedidos de coleta"), token);
        v.flag("temPedidos", !rows.isEmpty());
        v.list("pedidos", rows);
        return html(200, QStringLiteral("pedidos"), v);
    }

    // The order's page: the stored values, or the typed ones with their messages.
    server::PageAnswer orderPage(int status, const Order &order, const QString &token, const QString &message,
                                 const QString &error, const QList<TypedItem> *typed = nullptr,
                                 const QString *loadedSituation = nullptr,
                                 const QString *loadedExpiry = nullptr)
    {
        // Used in two ways. Without typed values the page shows what the store holds now. With
        // them it repeats the supplier's input together with the loaded values the form brought,
        // so that the next attempt is still checked against what the supplier first saw, not
        // against newer values.
        const OrderSummary &s = order.summary;
        View v = summaryView(s);
        v.set("titulo", QStringLiteral("Pedido %1").arg(s.key.numero))
            .set("csrf", formToken(token))
            .flag("logado", true)
            .set("mensagem", message)
            .set("erro", error)
            .set("bloqueio", lockText(s.lock, s))
            .set("situacaoCarregada", loadedSituation ? *loadedSituation : s.situation)
            .set("expiraCarregada", loadedExpiry ? *loadedExpiry : order.expiryStored)
            .set("itens", QString::number(order.items.size()));
        QList<View> rows;
        for (int i = 0; i < order.items.size(); ++i) {
            const OrderItem &it = order.items.at(i);
            // Matched by product and brand, not by position, because the stored items may have
            // changed since the page was made. An item without a match falls back to its stored
            // values.
            const TypedItem *t = nullptr;
            if (typed)
                for (const TypedItem &x : *typed)
                    if (x.produto == it.produto && x.marca == it.marca)
                        t = &x;
            // The index matters beyond display: answer() reads fields named with it, such as
            // preco_0 and qtd_0, up to the count given in "itens". A stored price or quantity of
            // zero leaves its input empty instead of showing a 0.
            View r;
            r.set("i", QString::number(i))
                .set("produto", it.produto)
                .set("marca", it.marca)
                .set("arvore", it.arvore)
                .set("nomeProduto", it.nomeProduto)
                .set("nomeMarca", it.nomeMarca)
                .set("unidade", it.unidade)
                .set("qtdPedida", formatQuantity(it.qtdPedida))
                .set("observacao", it.observacao)
                .set("carregado", t ? t->loaded : loadedText(it))
                .set("preco", t              ? t->preco
                              : it.preco > 0 ? formatDecimal(it.preco, 5)
                                             : QString())
                .set("qtd", t                      ? t->qtd
                            : it.qtdDisponivel > 0 ? formatQuantity(it.qtdDisponivel)
                                                   : QString())
                .set("precoTexto", formatDecimal(it.preco, 5))
                .set("qtdTexto", formatQuantity(it.qtdDisponivel))
                .set("precoErro", t ? t->precoError : QString())
                .set("qtdErro", t ? t->qtdError : QString())
                .flag("negociacao", it.negociacao == QLatin1String("S"));
            rows.append(r);
        }
        v.list("linhas", rows);
        return html(status, QStringLiteral("pedido"), v);
    }

    server::PageAnswer answer(const QString &supplier, const QString &token, const OrderKey &key,
                              const Form &form)
    {
        // The same instant decides the lock here and is passed to writeAnswer, so both judge the
        // expiry alike.
        const QDateTime t = now();
        // Loaded before the form is examined, because every error answer below shows the order's
        // page again.
        std::optional<Order> order = loadOrder(store, supplier, key, t);
        if (!order)
            return notFound(supplier);
        const QString act = form.value(QStringLiteral("acao"));
        OrderAnswer a;
        a.key = key;
        if (act == QLatin1String("salvar"))
            a.action = AnswerAction::Save;
        else if (act == QLatin1String("aceitar"))
            a.action = AnswerAction::Accept;
        else if (act == QLatin1String("recusar"))
            a.action = AnswerAction::Refuse;
        else
            return orderPage(400, *order, token, {},
                             QStringLiteral("Escolha gravar, aceitar ou recusar o pedido."));
        a.loadedSituation = form.value(QStringLiteral("situacao"));
        a.loadedExpiry = form.value(QStringLiteral("expira"));
        bool countOk = false;
        const int n = form.value(QStringLiteral("itens")).toInt(&countOk);
        // A count or situation that no page of ours would send is answered like a stale page. The
        // situation is a two-letter code, of which an answer changes the second letter.
        if (!countOk || n < 0 || n > kMaxItems || a.loadedSituation.size() != 2)
            return orderPage(409, *order, token, {}, staleText());
        QList<TypedItem> typed;
        bool bad = false;
        for (int i = 0; i < n; ++i) {
            const QString suffix = QLatin1Char('_') + QString::number(i);
            TypedItem ti;
            ti.produto = form.value(QStringLiteral("produto") + suffix);
            ti.marca = form.value(QStringLiteral("marca") + suffix);
            ti.loaded = form.value(QStringLiteral("carregado") + suffix);
            ti.preco = form.value(QStringLiteral("preco") + suffix).left(40);
            ti.qtd = form.value(QStringLiteral("qtd") + suffix).left(40);
            const QStringList loaded = ti.loaded.split(QLatin1Char(';'));
            bool p1 = false, p2 = false;
            ItemAnswer ia;
            ia.produto = ti.produto;
            ia.marca = ti.marca;
            // For example "12.5;100;S" gives price 12.5, quantity 100 and flag S. If the form
            // claims more items than it sent, the missing text splits into one part, both flags
            // stay false and the page counts as stale.
            if (loaded.size() == 3) {
                ia.loadedPreco = loaded.at(0).toDouble(&p1);
                ia.loadedQtd = loaded.at(1).toDouble(&p2);
                ia.loadedNegociacao = loaded.at(2);
            }
            if (!p1 || !p2)
                return orderPage(409, *order, token, {}, staleText());
            // A refusal writes no prices or quantities, so whatever was typed is neither checked
            // nor able to block it.
            if (a.action != AnswerAction::Refuse) {
                const DecimalInput price = parseDecimal(ti.preco, kPriceRule);
                const DecimalInput qty = parseDecimal(ti.qtd, kQuantityRule);
                // A draft may be saved with any price the parser accepts, but accepting needs one
                // above zero for each item sent.
                if (!price.ok)
                    ti.precoError = price.error;
                else if (a.action == AnswerAction::Accept && !(price.value > 0))
                    ti.precoError = QStringLiteral("Informe o preço unitário para aceitar o pedido.");
                if (!qty.ok)
                    ti.qtdError = qty.error;
                // Errors are collected rather than returned at the first one, so the supplier sees
                // all wrong fields at once.
                bad = bad || !ti.precoError.isEmpty() || !ti.qtdError.isEmpty();
                ia.preco = price.value;
                ia.qtd = qty.value;
            }
            typed.append(ti);
            a.items.append(ia);
        }
        // Tested before the field errors: correcting fields would be pointless in an order that
        // can no longer be answered. The order may still change after this test, which is why
        // writeAnswer checks again.
        if (order->summary.lock != OrderLock::Open)
            return orderPage(409, *order, token, {}, lockText(order->summary.lock, order->summary));
        if (bad)
            return orderPage(422, *order, token, {},
                             QStringLiteral("Corrija os campos indicados; nada foi gravado."), &typed,
                             &a.loadedSituation, &a.loadedExpiry);
        // Two failures are expected here and keep the supplier on the order's page; any other
        // exception goes up to handle and becomes a 500.
        try {
            writeAnswer(store, supplier, a, t);
        } catch (const rdm::RuleError &e) {
            // The order is no longer what was loaded above, so it is read again with a fresh time.
            // The typed values are dropped on purpose: the supplier has to decide anew on the
            // current ones.
            order = loadOrder(store, supplier, key, now());
            if (!order)
                return notFound(supplier);
            return orderPage(409, *order, token, {}, e.message());
        } catch (const rdm::StoreBusy &e) {
            // Nothing is known to have changed, the store was only busy, so the typed and loaded
            // values are kept and the form can be sent again as it is.
            return orderPage(503, *order, token, {}, e.message(), &typed, &a.loadedSituation,
                             &a.loadedExpiry);
        }
        // These codes are the ones doneText knows; a new action needs an entry in both places.
        const char *done = a.action == AnswerAction::Save     ? "salvo"
                           : a.action == AnswerAction::Accept ? "aceito"
                                                              : "recusado";
        return redirect(orderPath(key) + QStringLiteral("?feito=") + QLatin1String(done));
    }

    // --- routing ---

    server::PageAnswer route(const server::HttpRequest &req, const std::string &peer, QString *who)
    {
        const QString path = QString::fromStdString(req.path);
        // HEAD takes the same path as GET, so that status and headers agree; handle removes the
        // body afterwards.
        const bool get = req.method == "GET" || req.method == "HEAD";
        const bool post = req.method == "POST";
        if (get && path == QLatin1String("/estilo.css"))
            return staticFile(QStringLiteral("estilo.css"), "text/css; charset=utf-8");
        if (get && path == QLatin1String("/portal.js"))
            return staticFile(QStringLiteral("portal.js"), "text/javascript; charset=utf-8");
        // Invitations and login have to be matched before the session check, since their visitors
        // have no session yet.
        if (path == QLatin1String("/convite")) {
            if (post)
                return takeInvitation(req);
            if (get)
                return invitationPage(200, queryValue(req.query, "token").left(64), {},
                                      cookieValue(req.cookie, kLoginCookie));
            return notFound();
        }
        if (path == QLatin1String("/entrar")) {
            if (post)
                return login(req, peer);
            if (get) {
                const bool expired = queryValue(req.query, "expirou") == QLatin1String("1");
                const bool created = queryValue(req.query, "criada") == QLatin1String("1");
                return loginPage(200, {}, {}, cookieValue(req.cookie, kLoginCookie),
                                 expired ? QStringLiteral("Sua sessão terminou; entre de novo.")
                                 : created
                                     ? QStringLiteral("Senha criada. Entre com o seu login e a nova senha.")
                                     : QString());
            }
            return notFound();
        }
        // Everything else is the session's.
        const QString token = cookieValue(req.cookie, kSessionCookie);
        QString supplier;
        // Without a usable session only the portal's own addresses lead to the login page; others
        // are simply not found. A cookie that is present but refused means a session that ended,
        // so the login page says so; a first visit gets no such notice.
        if (token.isEmpty() || sessions.use(token, &supplier) != SessionManager::Check::Ok) {
            if (path == QLatin1String("/") || path == QLatin1String("/pedidos") ||
                path.startsWith(QLatin1String("/pedidos/")) || path == QLatin1String("/sair"))
                return redirect(token.isEmpty() ? QStringLiteral("/entrar")
                                                : QStringLiteral("/entrar?expirou=1"));
            return notFound();
        }
        *who = supplier;
        if (post) {
            // Every form of a session carries the session's form token.
            const Form form = parseForm(req.body);
            // Checked once for all POSTs, before the path is looked at, so a new form handler
            // added below is covered too.
            if (!formOk(form, token))
                return refusedForm();
            // Logging out works by POST only, so a mere link cannot end a session; a GET of this
            // path ends as not found.
            if (path == QLatin1String("/sair")) {
                sessions.close(token);
                return redirect(QStringLiteral("/entrar"), cookieHeader(kSessionCookie, QString(), true));
            }
            if (const std::optional<OrderKey> key = orderKeyOf(path))
                return answer(supplier, token, *key, form);
            return notFound(supplier);
        }
        if (!get)
            return notFound(supplier);
        if (path == QLatin1String("/"))
            return redirect(QStringLiteral("/pedidos"));
        if (path == QLatin1String("/pedidos"))
            return orderList(supplier, token);
        if (const std::optional<OrderKey> key = orderKeyOf(path)) {
            const std::optional<Order> order = loadOrder(store, supplier, *key, now());
            if (!order)
                return notFound(supplier);
            return orderPage(200, *order, token, doneText(queryValue(req.query, "feito")), {});
        }
        return notFound(supplier);
    }

    static std::optional<OrderKey> orderKeyOf(const QString &path)
    {
        // "/pedidos/01/12345/SP" splits into five parts, the first of them empty because of the
        // leading slash. A trailing slash makes six parts and is not accepted.
        const QStringList parts = path.split(QLatin1Char('/'));
        // "", "pedidos", branch, number, region
        if (parts.size() != 5 || !parts.at(0).isEmpty() || parts.at(1) != QLatin1String("pedidos"))
            return std::nullopt;
        for (int i = 2; i < 5; ++i)
            if (!plainCode(parts.at(i)))
                return std::nullopt;
        return OrderKey{parts.at(2), parts.at(3), parts.at(4)};
    }

    // An empty supplier, as for logins and static files, is logged as "-". Method and path are cut
    // to bound the line, and the time is given in milliseconds: 1500 microseconds print as
    // 1.500ms.
    void logLine(const server::HttpRequest &req, const QString &supplier, int status, qint64 micros)
    {
        if (!o.log)
            return;
        // The path only: a query or a body may carry what the log must not keep.
        const QString line =
            QStringLiteral("%1 portal %2 %3 fornecedor=%4 %5 %6ms")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")),
                     QString::fromStdString(req.method).left(10), QString::fromStdString(req.path).left(80),
                     supplier.isEmpty() ? QStringLiteral("-") : supplier)
                .arg(status)
                .arg(static_cast<double>(micros) / 1000.0, 0, 'f', 3);
        // Taken only after the line is built, so requests wait for each other just for the output.
        QMutexLocker lock(&logMutex);
        o.log(line);
    }
};

Portal::Portal(store::Store &store, PortalOptions options)
    : d(std::make_unique<Impl>(store, std::move(options)))
{
    initPortalResources();
}

// Defined here and not in the header because destroying the pointer needs the complete type of
// Impl.
Portal::~Portal() = default;

server::PageAnswer Portal::handle(const server::HttpRequest &request, const std::string &peer)
{
    QElapsedTimer timer;
    timer.start();
    QString supplier;
    server::PageAnswer a;
    try {
        // The supplier is passed by pointer, not returned, so that it is known to the log even
        // when the request fails with an exception after the session check.
        a = d->route(request, peer, &supplier);
    } catch (const std::exception &e) {
        View v;
        v.set("titulo", "Erro");
        a = d->html(500, QStringLiteral("erro"), v);
        if (d->o.log) {
            // Released at the end of this block. logLine below takes the same mutex, which is not
            // recursive, so holding it longer would block the request for good.
            QMutexLocker lock(&d->logMutex);
            d->o.log(QStringLiteral("portal: erro interno: %1").arg(QString::fromUtf8(e.what()).left(300)));
        }
    }
    // Cleared only now, after a full rendering, so that a HEAD fails or succeeds just as the GET
    // would.
    if (request.method == "HEAD")
        a.body.clear();
    d->logLine(request, supplier, a.status, timer.nsecsElapsed() / 1000);
    return a;
}

} // namespace sup::portal
