#include "db/database.h"

namespace sup {

DbError::Cause dbErrorCause(Dialect d, const QString &nativeCode)
{
    if (d == Dialect::SQLite) {
        bool ok = false;
        const int code = nativeCode.toInt(&ok);
        if (!ok)
            return DbError::Cause::Other;
        // SQLITE_BUSY (5) and SQLITE_LOCKED (6) with their extended forms: another connection
        // holds the store.
        const int primary = code & 0xff;
        if (primary == 5 || primary == 6)
            return DbError::Cause::Contention;
        // SQLITE_CONSTRAINT_UNIQUE (2067) and SQLITE_CONSTRAINT_PRIMARYKEY (1555).
        if (code == 2067 || code == 1555)
            return DbError::Cause::Unique;
        return DbError::Cause::Other;
    }
    if (d == Dialect::PostgreSQL) {
        // 40001 serialization_failure, 40P01 deadlock_detected, 55P03 lock_not_available.
        if (nativeCode == QLatin1String("40001") || nativeCode == QLatin1String("40P01") ||
            nativeCode == QLatin1String("55P03"))
            return DbError::Cause::Contention;
        if (nativeCode == QLatin1String("23505"))
            return DbError::Cause::Unique;
    }
    return DbError::Cause::Other;
}

} // namespace sup
