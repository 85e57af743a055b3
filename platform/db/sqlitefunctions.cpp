// NVLSTR and PARAM on SQLite connections (see db/database.h for what they mean).
#include "db/database.h"

#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace sup {

namespace {

// Returns the second argument when the first is NULL or a text or blob of zero bytes, otherwise
// the first with its type unchanged. A number is never absent: NVLSTR(0, 'x') gives 0, while
// NVLSTR('', 'x') gives 'x'.
void nvlstr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *a = argv[0];
    const int t = sqlite3_value_type(a);
    const bool absent =
        t == SQLITE_NULL || ((t == SQLITE_TEXT || t == SQLITE_BLOB) && sqlite3_value_bytes(a) == 0);
    sqlite3_result_value(ctx, absent ? argv[1] : a);
}

// PARAM(x): an eponymous table-valued function, one row, column PARAM = x. The argument is
// the hidden column ARG; the planner hands it over as an equality constraint.
struct ParamCursor
{
    // Must stay the first member: SQLite holds a pointer to it, and the callbacks cast that
    // pointer back to ParamCursor.
    sqlite3_vtab_cursor base;
    // The cursor's own copy of the argument, freed in paramFilter() or paramClose(); null when no
    // argument was given, which reads as NULL.
    sqlite3_value *value = nullptr;
    // 0 while on the single row, 1 once past it.
    int row = 0;
};

int paramConnect(sqlite3 *db, void *, int, const char *const *, sqlite3_vtab **out, char **)
{
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(PARAM, ARG HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    // Allocated with SQLite's allocator because paramDisconnect() releases it with sqlite3_free().
    auto *vt = static_cast<sqlite3_vtab *>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (!vt)
        return SQLITE_NOMEM;
    *vt = sqlite3_vtab{};
    sqlite3_vtab_config(db, SQLITE_VTAB_INNOCUOUS);
    *out = vt;
    return SQLITE_OK;
}

int paramDisconnect(sqlite3_vtab *vt)
{
    sqlite3_free(vt);
    return SQLITE_OK;
}

// Looks for a usable "ARG = value" (column 1) and reports the choice through idxNum: 1 when
// paramFilter() will receive the argument, 0 when there is none. If several are usable, the last
// one is taken.
int paramBestIndex(sqlite3_vtab *, sqlite3_index_info *info)
{
    int argConstraint = -1;
    bool unusable = false;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto &c = info->aConstraint[i];
        if (c.iColumn != 1 || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        if (!c.usable) {
            unusable = true;
            continue;
        }
        argConstraint = i;
    }
    // This rejects only the plan at hand, for instance a join order that reads PARAM before the
    // table its argument comes from; SQLite then tries another.
    if (argConstraint < 0 && unusable)
        return SQLITE_CONSTRAINT; // wait until the argument is known
    if (argConstraint >= 0) {
        // argvIndex counts from 1, so the value arrives as argv[0] in paramFilter().
        info->aConstraintUsage[argConstraint].argvIndex = 1;
        // We answer the constraint ourselves: ARG = NULL must still give the row.
        info->aConstraintUsage[argConstraint].omit = 1;
        info->idxNum = 1;
    } else {
        info->idxNum = 0;
    }
    info->estimatedCost = 1;
    info->estimatedRows = 1;
    info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    return SQLITE_OK;
}

int paramOpen(sqlite3_vtab *, sqlite3_vtab_cursor **out)
{
    auto *c = static_cast<ParamCursor *>(sqlite3_malloc(sizeof(ParamCursor)));
    if (!c)
        return SQLITE_NOMEM;
    *c = ParamCursor{};
    *out = &c->base;
    return SQLITE_OK;
}

int paramClose(sqlite3_vtab_cursor *cur)
{
    auto *c = reinterpret_cast<ParamCursor *>(cur);
    sqlite3_value_free(c->value);
    sqlite3_free(c);
    return SQLITE_OK;
}

// Starts a scan. SQLite may call it again on the same cursor, as for each outer row of a join, so
// the earlier copy is freed and the row reset.
int paramFilter(sqlite3_vtab_cursor *cur, int idxNum, const char *, int argc, sqlite3_value **argv)
{
    auto *c = reinterpret_cast<ParamCursor *>(cur);
    sqlite3_value_free(c->value);
    c->value = nullptr;
    if (idxNum == 1 && argc > 0) {
        // The argument values belong to SQLite and last only for this call, hence the copy.
        c->value = sqlite3_value_dup(argv[0]);
        if (!c->value)
            return SQLITE_NOMEM;
    }
    c->row = 0;
    return SQLITE_OK;
}

int paramNext(sqlite3_vtab_cursor *cur)
{
    reinterpret_cast<ParamCursor *>(cur)->row++;
    return SQLITE_OK;
}

int paramEof(sqlite3_vtab_cursor *cur)
{
    return reinterpret_cast<ParamCursor *>(cur)->row >= 1;
}

// The column number is ignored, so the hidden ARG reads the same value as PARAM.
int paramColumn(sqlite3_vtab_cursor *cur, sqlite3_context *ctx, int)
{
    auto *c = reinterpret_cast<ParamCursor *>(cur);
    if (c->value)
        sqlite3_result_value(ctx, c->value);
    else
        sqlite3_result_null(ctx);
    return SQLITE_OK;
}

int paramRowid(sqlite3_vtab_cursor *cur, sqlite_int64 *rowid)
{
    *rowid = reinterpret_cast<ParamCursor *>(cur)->row;
    return SQLITE_OK;
}

sqlite3_module makeParamModule()
{
    sqlite3_module m{};
    m.iVersion = 0;
    m.xCreate = nullptr; // eponymous only: no CREATE VIRTUAL TABLE
    m.xConnect = paramConnect;
    m.xBestIndex = paramBestIndex;
    m.xDisconnect = paramDisconnect;
    m.xDestroy = paramDisconnect;
    m.xOpen = paramOpen;
    m.xClose = paramClose;
    m.xFilter = paramFilter;
    m.xNext = paramNext;
    m.xEof = paramEof;
    m.xColumn = paramColumn;
    m.xRowid = paramRowid;
    return m;
}

// SQLite keeps the pointer to the module, so it must outlive the connections it is registered on.
const sqlite3_module g_paramModule = makeParamModule();

} // namespace

// Registration belongs to one connection, so it is needed again for each one opened.
void registerSqliteFunctions(QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    sqlite3 *handle = nullptr;
    // The type name is checked before the cast; the variant holds the pointer itself, so its data
    // is a pointer to a sqlite3*.
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        handle = *static_cast<sqlite3 *const *>(h.constData());
    if (!handle)
        throw DbError("registerSqliteFunctions: not an open SQLite connection");
    // Extended result codes tell a unique key from the other constraints (db/dberror.cpp).
    sqlite3_extended_result_codes(handle, 1);
    int rc =
        sqlite3_create_function_v2(handle, "NVLSTR", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   nullptr, nvlstr, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_module_v2(handle, "PARAM", &g_paramModule, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(std::string("registerSqliteFunctions: ") + sqlite3_errmsg(handle));
}

} // namespace sup
