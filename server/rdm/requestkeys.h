#pragma once
// Writing calls done, by the request key the client made for them (table CHAVEREQ,
// docs/protocol.md "Request keys"). A writing call with a key claims it at the start of its
// transaction and records its answer there before the commit, so the key and the writes are
// kept or lost together. The same key again finds the claim: the call is answered with the
// recorded answer and writes nothing. On PostgreSQL a second claim of a key whose first call is
// still running waits for that call to end.
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <chrono>
#include <optional>

namespace sup::rdm {

// How long a key is kept after its call: a client sends a call again within seconds.
inline constexpr std::chrono::hours kRequestKeyKeeping{24};

// 16 to 64 letters, digits, '-' or '_'.
bool validRequestKey(const QString &key);

// Claims the key for the call inside db's transaction; false when it was claimed before (and
// committed), then *recorded gets the first call's answer and *method its method.
bool claimRequestKey(QSqlDatabase &db, const QString &operador, const QString &key, const QString &method,
                     qint64 now, QByteArray *recorded, QString *recordedMethod);
// The answer of the call that claimed the key, inside the same transaction.
void recordRequestAnswer(QSqlDatabase &db, const QString &operador, const QString &key,
                         const QByteArray &answer);
// Gives a claimed key up again (a call of several transactions that failed).
void releaseRequestKey(QSqlDatabase &db, const QString &operador, const QString &key);
// Removes the keys recorded before `before` (seconds since the epoch).
void sweepRequestKeys(QSqlDatabase &db, qint64 before);

} // namespace sup::rdm
