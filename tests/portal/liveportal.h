/*
 * Lets a test talk to the portal over real HTTP without a separate server process. LivePortal
 * binds an HttpFront to a free port, runs it on a thread of its own and passes each request to a
 * Portal; Client sends requests to that port and turns each answer into a Page. A form goes round
 * in three steps: get the page, take its fields from Page, post them back with the cookies the
 * client has kept. The clock offset and the log are shared between the test and the server's
 * threads, hence the atomic and the mutex.
 */
#pragma once
// The supplier portal on loopback inside the test process, over a fixture store
// (tests/server/rdm/fixture.h), with its clocks under the test's hand, and a small client that
// keeps the portal's cookies and sends its forms as a browser does.
#include "portal/portal.h"
#include "server/httpfront.h"
#include "server/rdm/fixture.h"

#include <QRegularExpression>
#include <QUrl>
#include <atomic>
#include <httplib.h>
#include <map>
#include <thread>

namespace sup::test {

// 1 November 2026 at noon: the fixture's order 00000003 (F1, "NN") is open until 2 November
// 18:00, order 00000006 (F1) expired on 26 October, order 00000001 (F1) has a quotation.
inline QDateTime portalNow()
{
    return QDateTime(QDate(2026, 11, 1), QTime(12, 0));
}

// The suppliers' logins the portal tests use.
inline void addSupplierLogins(store::Store &st)
{
    // The three logins are written in one transaction, so they are stored together or not at all.
    st.inTransaction([](QSqlDatabase &db) {
        store::setSupplierLogin(db, QStringLiteral("F1"), QStringLiteral("alfa"),
                                QStringLiteral("senha-alfa-1"));
        store::setSupplierLogin(db, QStringLiteral("F2"), QStringLiteral("beta"),
                                QStringLiteral("senha-beta-1"));
        store::setSupplierLogin(db, QStringLiteral("F3"), QStringLiteral("gama"),
                                QStringLiteral("senha-gama-1"));
    });
}

// The callbacks capture this, so an instance must stay where it was built. Construction returns
// once the server is running, and destruction waits until its thread has ended.
class LivePortal
{
public:
    explicit LivePortal(store::Store &st, std::function<void(portal::PortalOptions &)> tune = {})
    {
        portal::PortalOptions o;
        // Read anew at each call, so advance() acts on a running portal. Between calls this clock
        // stands still: after advancing one hour it says 13:00 until it is moved again.
        o.now = [this] { return portalNow().addSecs(m_offset.load()); };
        // Unlike the calendar clock above, this one also ticks with real time; the offset is added
        // on top.
        o.sessionClock = [this] {
            return std::chrono::steady_clock::now() + std::chrono::seconds(m_offset.load());
        };
        o.log = [this](const QString &line) {
            std::lock_guard lock(m_logMutex);
            m_log << line;
        };
        // Runs after the defaults are set and before the portal is built, so a test can replace
        // any of them, the clocks and the log included.
        if (tune)
            tune(o);
        m_portal = std::make_unique<portal::Portal>(st, o);
        server::ServerSettings s;
        s.address = QStringLiteral("127.0.0.1");
        // Port 0 lets the system choose a free port, which bind() returns; test processes running
        // at once do not collide.
        s.port = 0;
        s.threads = 4;
        m_front = std::make_unique<server::HttpFront>(
            [this](const server::HttpRequest &r, const std::string &peer) {
                return m_portal->handle(r, peer);
            },
            s);
        // Silences the front's own log lines; log() shows the portal's only.
        m_front->setLogSink([](const QString &) {});
        // Binding comes before the thread starts, so the port is known here and a failure to bind
        // does not arise on the other thread.
        m_port = m_front->bind();
        m_thread = std::thread([this] { m_front->run(); });
        // Waits for the serving loop, so that neither a first request nor an early stop comes
        // before it runs.
        while (!m_front->running())
            std::this_thread::yield();
    }
    ~LivePortal()
    {
        // stop() is repeated until it reports success, because joining a thread whose loop still
        // runs would wait forever.
        while (!m_front->stop())
            std::this_thread::yield();
        m_thread.join();
    }
    int port() const { return m_port; }
    // Moves both clocks (expiries and sessions) forward.
    void advance(std::chrono::seconds s) { m_offset += s.count(); }
    // Returns a copy made under the lock, so the test can read it while requests are still adding
    // lines.
    QStringList log()
    {
        std::lock_guard lock(m_logMutex);
        return m_log;
    }

private:
    // In seconds, added to both clocks.
    std::atomic<qint64> m_offset{0};
    std::unique_ptr<portal::Portal> m_portal;
    // Declared after m_portal and so destroyed before it, since its handler calls the portal.
    std::unique_ptr<server::HttpFront> m_front;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_logMutex;
    QStringList m_log;
};

// A status of 0 means that no answer came at all, as opposed to an error answered by the server.
struct Page
{
    int status = 0;
    std::string body;
    httplib::Headers headers;
    std::string header(const char *name) const
    {
        // httplib compares header names without regard to case. For a repeated header this gives
        // just one of the values.
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    QString text() const { return QString::fromStdString(body); }
    // The value of the form field `name` as the page writes it (unescaped).
    QString field(const QString &name) const
    {
        // Expects name before value within one tag, as [^>]* cannot leave it. A field that is not
        // found gives an empty text, just like a field with an empty value.
        const QRegularExpression re(
            QStringLiteral("name=\"%1\"[^>]*value=\"([^\"]*)\"").arg(QRegularExpression::escape(name)));
        const QRegularExpressionMatch m = re.match(text());
        if (!m.hasMatch())
            return {};
        QString v = m.captured(1);
        // The ampersand comes last: "&amp;lt;" stands for the text "&lt;", and decoding &amp;
        // first would turn it into "<".
        v.replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&#39;"), QLatin1String("'"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        return v;
    }
    // Every hidden and text field of the page's form, as a browser would send them.
    std::map<std::string, std::string> form() const
    {
        std::map<std::string, std::string> out;
        // Gathers input elements only and does not look at their type; a test adds values of other
        // controls to the map itself.
        const QRegularExpression re(QStringLiteral("<input[^>]*name=\"([^\"]+)\"[^>]*>"));
        auto it = re.globalMatch(text());
        while (it.hasNext()) {
            const QString name = it.next().captured(1);
            out[name.toStdString()] = field(name).toStdString();
        }
        return out;
    }
};

class Client
{
public:
    // from is the local address the connection starts from, so another loopback address lets a
    // test appear as a different peer.
    explicit Client(int port, const char *from = "127.0.0.1") : m_http("127.0.0.1", port)
    {
        m_http.set_interface(from);
    }
    // httplib follows no redirect unless told to, so a test sees the redirect's own status and
    // headers.
    Page get(const std::string &path) { return keep(m_http.Get(path, headers())); }
    Page post(const std::string &path, const std::map<std::string, std::string> &fields)
    {
        std::string body;
        for (const auto &[k, v] : fields) {
            if (!body.empty())
                body += '&';
            // Encoding name and value keeps an & or = inside them from splitting the body: "a&b"
            // is sent as a%26b.
            body += QUrl::toPercentEncoding(QString::fromStdString(k)).toStdString() + '=' +
                    QUrl::toPercentEncoding(QString::fromStdString(v)).toStdString();
        }
        return keep(m_http.Post(path, headers(), body, "application/x-www-form-urlencoded"));
    }
    // Opens the login page and logs in; the answer of the login.
    Page login(const std::string &login, const std::string &password)
    {
        // The login form must be fetched first: it supplies the csrf value, and any cookie set
        // with it goes out with the post.
        const Page p = get("/entrar");
        return post(
            "/entrar",
            {{"csrf", p.field(QStringLiteral("csrf")).toStdString()}, {"login", login}, {"senha", password}});
    }
    // Open to changes, so a test can drop or alter a cookie between two requests.
    std::map<std::string, std::string> &cookies() { return m_cookies; }

private:
    httplib::Headers headers() const
    {
        std::string c;
        for (const auto &[k, v] : m_cookies)
            c += (c.empty() ? "" : "; ") + k + "=" + v;
        // With no cookies the header is left out instead of being sent empty.
        return c.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", c}};
    }
    Page keep(const httplib::Result &r)
    {
        Page p;
        if (!r)
            return p;
        p.status = r->status;
        p.body = r->body;
        p.headers = r->headers;
        // Each cookie comes in a Set-Cookie header of its own, so the whole list is walked instead
        // of looking one up.
        for (const auto &[k, v] : r->headers) {
            if (k != "Set-Cookie")
                continue;
            // For "sid=abc; Path=/" eq is 3 and semi 7, so the value has 7 - 3 - 1 = 3 characters.
            // Without a semicolon the length becomes huge and substr takes the rest of the text.
            const size_t eq = v.find('='), semi = v.find(';');
            const std::string name = v.substr(0, eq), value = v.substr(eq + 1, semi - eq - 1);
            // An empty value or Max-Age=0 is how a server deletes a cookie, so it is forgotten
            // here too.
            if (value.empty() || v.find("Max-Age=0") != std::string::npos)
                m_cookies.erase(name);
            else
                m_cookies[name] = value;
        }
        return p;
    }
    httplib::Client m_http;
    std::map<std::string, std::string> m_cookies;
};

} // namespace sup::test
