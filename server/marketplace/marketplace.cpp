/*
 * Asks the marketplace over HTTP for the answer to one auction code and turns the JSON body into
 * an OrderAnswer. fetchOrder checks the code, sends the GET and hands a 200 body to parseOrder,
 * which refuses the whole answer when a part it checks has the wrong type. The failures found on
 * the way leave as a MarketplaceError with a text for the user. The process-wide settings sit
 * behind a mutex and are handed out as copies; fetchOrder works on the Settings passed to it and
 * never reads the shared ones.
 */
#include "marketplace/marketplace.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>

namespace sup::marketplace {

namespace {

QMutex g_mutex;
Settings g_settings;

QString errorText(httplib::Error e)
{
    switch (e) {
    case httplib::Error::Connection:
        return QStringLiteral("não foi possível conectar ao Mercadum");
    case httplib::Error::Read:
    case httplib::Error::ConnectionTimeout:
        return QStringLiteral("o Mercadum não respondeu a tempo");
    default:
        return QStringLiteral("falha de comunicação com o Mercadum (%1)")
            .arg(QString::fromStdString(httplib::to_string(e)));
    }
}

} // namespace

void configure(const Settings &s)
{
    QMutexLocker l(&g_mutex);
    g_settings = s;
}

Settings current()
{
    QMutexLocker l(&g_mutex);
    return g_settings;
}

OrderAnswer parseOrder(const QByteArray &body)
{
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &pe);
    const auto bad = [] { return MarketplaceError(QStringLiteral("resposta do Mercadum inválida")); };
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        throw bad();
    const QJsonObject o = doc.object();
    if (!o.value(QLatin1String("situacao")).isString() || !o.value(QLatin1String("itens")).isArray())
        throw bad();
    OrderAnswer a;
    a.leilao = o.value(QLatin1String("leilao")).toString();
    // Trimming comes before the cut, so leading blanks do not use up the two characters: "  NA1"
    // gives "NA". A text of blanks passes the isString check above and is refused below.
    a.situacao = o.value(QLatin1String("situacao")).toString().trimmed().left(2);
    if (a.situacao.isEmpty())
        throw bad();
    // A missing or null value leaves the date invalid, which means "none given". A text that is
    // not an ISO date must therefore raise an error, or it would look the same.
    const QJsonValue ex = o.value(QLatin1String("expira"));
    if (ex.isString()) {
        a.expira = QDateTime::fromString(ex.toString(), Qt::ISODate);
        if (!a.expira.isValid())
            throw bad();
    } else if (!ex.isNull() && !ex.isUndefined()) {
        throw bad();
    }
    for (const QJsonValue &v : o.value(QLatin1String("itens")).toArray()) {
        // An element that is not an object becomes an empty object here and fails the field checks
        // that follow.
        const QJsonObject i = v.toObject();
        if (!i.value(QLatin1String("produto")).isString() || !i.value(QLatin1String("marca")).isString() ||
            !i.value(QLatin1String("preco")).isDouble() || !i.value(QLatin1String("disponivel")).isDouble())
            throw bad();
        a.itens << ItemAnswer{
            i.value(QLatin1String("produto")).toString(), i.value(QLatin1String("marca")).toString(),
            i.value(QLatin1String("preco")).toDouble(), i.value(QLatin1String("disponivel")).toDouble()};
    }
    return a;
}

OrderAnswer fetchOrder(const Settings &s, const QString &leilao)
{
    // The code goes into the path: only plain codes, never text that changes the request.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9-]{1,10}$"));
    if (!plain.match(leilao).hasMatch())
        throw MarketplaceError(QStringLiteral("código de leilão inválido"));
    httplib::Client c(s.url.toStdString());
    if (!c.is_valid())
        throw MarketplaceError(QStringLiteral("endereço do Mercadum inválido"));
    c.set_connection_timeout(std::chrono::milliseconds(s.connectMs));
    c.set_read_timeout(std::chrono::milliseconds(s.readMs));
    // Sending has no limit of its own in Settings and shares the read one.
    c.set_write_timeout(std::chrono::milliseconds(s.readMs));
    const auto r = c.Get("/leiloes/" + leilao.toStdString());
    // Without a response there is no status or body to read, so this test must come before any use
    // of r->.
    if (!r)
        throw MarketplaceError(errorText(r.error()));
    if (r->status == 404)
        throw MarketplaceError(QStringLiteral("leilão não encontrado"));
    if (r->status != 200)
        throw MarketplaceError(QStringLiteral("o Mercadum respondeu com o código %1").arg(r->status));
    return parseOrder(QByteArray::fromStdString(r->body));
}

} // namespace sup::marketplace
