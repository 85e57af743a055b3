#include "server/httpfront.h"

#include "db/sql.h"
#include "wire/wire.h"
#include "store/store.h"

#include <httplib.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <mutex>

namespace sup::server {

namespace {

constexpr const char *kJson = "application/json; charset=utf-8";

QString bearerToken(const httplib::Request &req)
{
    const std::string h = req.get_header_value("Authorization");
    static const std::string prefix = "Bearer ";
    if (h.size() <= prefix.size() || h.compare(0, prefix.size(), prefix) != 0)
        return {};
    return QString::fromLatin1(h.substr(prefix.size()).c_str()).trimmed();
}

QByteArray bodyOf(const httplib::Request &req) { return QByteArray(req.body.data(), static_cast<qsizetype>(req.body.size())); }

void send(httplib::Response &res, int status, const QByteArray &body)
{
    res.status = status;
    res.set_content(body.constData(), static_cast<size_t>(body.size()), kJson);
}

} // namespace

int httpStatusFor(const QString &code)
{
    if (code == QLatin1String(errc::Json) || code == QLatin1String(errc::Request) || code == QLatin1String(errc::Arguments))
        return 400;
    if (code == QLatin1String(errc::Session) || code == QLatin1String(errc::Login))
        return 401;
    if (code == QLatin1String(errc::Operator))
        return 403;
    if (code == QLatin1String(errc::Server) || code == QLatin1String(errc::Method))
        return 404;
    if (code == QLatin1String(errc::TooLarge))
        return 413;
    if (code == QLatin1String(errc::Rule))
        return 422;
    return 500;
}

QString formatLogLine(const rdm::CallLog &log)
{
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    line += QLatin1Char(' ') + log.kind;
    if (!log.method.isEmpty())
        line += QLatin1Char(' ') + log.method;
    line += QStringLiteral(" operador=") + (log.operador.isEmpty() ? QStringLiteral("-") : log.operador);
    line += QStringLiteral(" %1ms").arg(static_cast<double>(log.micros) / 1000.0, 0, 'f', 3);
    line += QLatin1Char(' ') + (log.outcome == QLatin1String("ok") ? log.outcome : QStringLiteral("erro=") + log.outcome);
    if (!log.detail.isEmpty())
        line += QStringLiteral(" (") + log.detail.simplified().left(300) + QLatin1Char(')');
    return line;
}

struct HttpFront::Impl {
    rdm::Dispatcher &dispatcher;
    ServerSettings settings;
    httplib::Server http;
    std::mutex logMutex;
    std::function<void(const QString &)> sink;
    std::mutex stopMutex;
    bool stopIssued = false;

    Impl(rdm::Dispatcher &d, const ServerSettings &s) : dispatcher(d), settings(s) {}

    void log(const rdm::CallLog &l)
    {
        std::lock_guard lock(logMutex);
        if (sink)
            sink(formatLogLine(l));
    }

    void refuse(httplib::Response &res, const char *kind, const QString &code, const QString &message)
    {
        rdm::CallLog l;
        l.kind = QString::fromLatin1(kind);
        l.outcome = code;
        log(l);
        send(res, httpStatusFor(code), encodeErrorBody(code, message));
    }
};

HttpFront::HttpFront(rdm::Dispatcher &dispatcher, const ServerSettings &settings)
    : d(std::make_unique<Impl>(dispatcher, settings))
{
    d->sink = [](const QString &line) {
        const QByteArray b = line.toUtf8() + '\n';
        std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
        std::fflush(stderr);
    };
    dispatcher.setLogger([this](const rdm::CallLog &l) { d->log(l); });

    auto &http = d->http;
    const int threads = settings.threads;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    http.set_payload_max_length(static_cast<size_t>(settings.maxRequestBytes));
    http.set_keep_alive_timeout(5);
    http.set_read_timeout(60, 0);
    http.set_write_timeout(300, 0);

    http.Get("/health", [this](const httplib::Request &, httplib::Response &res) {
        try {
            const QVariant one = scalar(d->dispatcher.store().connection(), QStringLiteral("SELECT 1"));
            const QByteArray body = QStringLiteral("{\"status\":\"ok\",\"server\":\"%1\",\"schema\":%2}")
                                        .arg(QString::fromLatin1(rdm::ServerName))
                                        .arg(d->dispatcher.store().schemaVersion())
                                        .toUtf8();
            send(res, one.toInt() == 1 ? 200 : 503, body);
        } catch (const std::exception &) {
            send(res, 503, encodeErrorBody(QString::fromLatin1(errc::Database), QStringLiteral("Banco de dados indisponível.")));
        }
    });

    http.Post("/login", [this](const httplib::Request &req, httplib::Response &res) {
        LoginRequest lr;
        try {
            lr = decodeLoginRequest(bodyOf(req));
        } catch (const WireError &e) {
            d->refuse(res, "login", e.code(), e.message());
            return;
        }
        const LoginReply reply = d->dispatcher.login(lr.operador, lr.password);
        send(res, reply.ok ? 200 : httpStatusFor(reply.errorCode), encodeLoginReply(reply));
    });

    http.Post("/logout", [this](const httplib::Request &req, httplib::Response &res) {
        d->dispatcher.logout(bearerToken(req));
        send(res, 200, QByteArrayLiteral("{}"));
    });

    http.Post("/call", [this](const httplib::Request &req, httplib::Response &res) {
        CallRequest call;
        try {
            call = decodeCallRequest(bodyOf(req));
        } catch (const WireError &e) {
            d->refuse(res, "call", e.code(), e.message());
            return;
        }
        const CallReply reply = d->dispatcher.call(bearerToken(req), call);
        QByteArray body;
        try {
            body = encodeCallReply(reply);
        } catch (const std::exception &e) {
            rdm::CallLog l;
            l.kind = QStringLiteral("call");
            l.method = call.method.left(40);
            l.outcome = QString::fromLatin1(errc::Internal);
            l.detail = QString::fromUtf8(e.what());
            d->log(l);
            send(res, 500, encodeErrorBody(QString::fromLatin1(errc::Internal),
                                           QStringLiteral("Erro interno do servidor de aplicação ao codificar a resposta.")));
            return;
        }
        send(res, reply.ok ? 200 : httpStatusFor(reply.errorCode), body);
    });

    http.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request &req, httplib::Response &res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        QString code = QString::fromLatin1(errc::Request);
        QString message = QStringLiteral("Requisição inválida (HTTP %1).").arg(res.status);
        if (res.status == 413) {
            code = QString::fromLatin1(errc::TooLarge);
            message = QStringLiteral("Requisição maior que o limite do servidor de aplicação (%1 bytes).")
                          .arg(d->settings.maxRequestBytes);
        } else if (res.status == 404) {
            message = QStringLiteral("Endereço desconhecido no servidor de aplicação: %1.")
                          .arg(QString::fromStdString(req.path).left(80));
        }
        rdm::CallLog l;
        l.kind = QStringLiteral("http");
        l.method = QString::fromStdString(req.method + " " + req.path).left(80);
        l.outcome = code;
        d->log(l);
        const QByteArray body = encodeErrorBody(code, message);
        res.set_content(body.constData(), static_cast<size_t>(body.size()), kJson);
        return httplib::Server::HandlerResponse::Handled;
    }));
}

HttpFront::~HttpFront()
{
    stop();
    d->dispatcher.setLogger({});
}

void HttpFront::setLogSink(std::function<void(const QString &)> sink)
{
    std::lock_guard lock(d->logMutex);
    d->sink = std::move(sink);
}

int HttpFront::bind()
{
    const std::string host = d->settings.address.toStdString();
    if (d->settings.port == 0) {
        m_port = d->http.bind_to_any_port(host);
        if (m_port <= 0)
            throw std::runtime_error("cannot listen on " + host);
    } else {
        if (!d->http.bind_to_port(host, d->settings.port))
            throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(d->settings.port));
        m_port = d->settings.port;
    }
    return m_port;
}

void HttpFront::run() { d->http.listen_after_bind(); }

bool HttpFront::running() const { return d->http.is_running(); }

bool HttpFront::stop()
{
    std::lock_guard lock(d->stopMutex);
    if (d->stopIssued)
        return true;
    if (!d->http.is_running())
        return false;
    d->http.stop();
    d->stopIssued = true;
    return true;
}

} // namespace sup::server
