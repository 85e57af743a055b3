/*
 * Keeps one row in CHAVEREQ for each pair of operador and key, which marks the call as claimed and
 * holds its answer. claimRequestKey() inserts the row, recordRequestAnswer() fills in the answer
 * under the same pair, and releaseRequestKey() deletes it so that the key can be claimed again.
 * The functions neither begin nor commit a transaction; that is left to the caller.
 */
#include "rdm/requestkeys.h"

#include "db/sql.h"

#include <QSqlQuery>

namespace sup::rdm {

bool validRequestKey(const QString &key)
{
    if (key.size() < 16 || key.size() > 64)
        return false;
    for (const QChar c : key)
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('-') ||
              c == QLatin1Char('_')))
            return false;
    return true;
}

bool claimRequestKey(QSqlDatabase &db, const QString &operador, const QString &key, const QString &method,
                     qint64 now, QByteArray *recorded, QString *recordedMethod)
{
    // The insert decides the claim in one statement, with no gap between a look-up and a write. DO
    // NOTHING turns a duplicate into zero affected rows instead of an error, which on PostgreSQL
    // would abort the caller's transaction.
    QSqlQuery q =
        exec(db,
             QStringLiteral("INSERT INTO CHAVEREQ (CDOPERADOR, CDCHAVEREQ, NMMETODO, NRGRAVACAO, DSRESPOSTA) "
                            "VALUES (:OP, :K, :M, :NOW, '') ON CONFLICT (CDOPERADOR, CDCHAVEREQ) DO NOTHING"),
             {{QStringLiteral(":OP"), operador},
              {QStringLiteral(":K"), key},
              {QStringLiteral(":M"), method},
              {QStringLiteral(":NOW"), now}});
    if (q.numRowsAffected() > 0)
        return true;
    QSqlQuery r = exec(db,
                       QStringLiteral("SELECT NMMETODO, DSRESPOSTA FROM CHAVEREQ WHERE CDOPERADOR = :OP AND "
                                      "CDCHAVEREQ = :K"),
                       {{QStringLiteral(":OP"), operador}, {QStringLiteral(":K"), key}});
    // Without a row here both outputs keep what the caller put in them, and the result is still
    // false.
    if (r.next()) {
        *recordedMethod = r.value(0).toString();
        *recorded = r.value(1).toString().toUtf8();
    }
    return false;
}

void recordRequestAnswer(QSqlDatabase &db, const QString &operador, const QString &key,
                         const QByteArray &answer)
{
    exec(db, QStringLiteral("UPDATE CHAVEREQ SET DSRESPOSTA = :A WHERE CDOPERADOR = :OP AND CDCHAVEREQ = :K"),
         {{QStringLiteral(":A"), QString::fromUtf8(answer)},
          {QStringLiteral(":OP"), operador},
          {QStringLiteral(":K"), key}});
}

void releaseRequestKey(QSqlDatabase &db, const QString &operador, const QString &key)
{
    exec(db, QStringLiteral("DELETE FROM CHAVEREQ WHERE CDOPERADOR = :OP AND CDCHAVEREQ = :K"),
         {{QStringLiteral(":OP"), operador}, {QStringLiteral(":K"), key}});
}

void sweepRequestKeys(QSqlDatabase &db, qint64 before)
{
    // Strictly older: with before = 1000, a key stored at 999 goes and one stored at 1000 stays.
    exec(db, QStringLiteral("DELETE FROM CHAVEREQ WHERE NRGRAVACAO < :B"), {{QStringLiteral(":B"), before}});
}

} // namespace sup::rdm
