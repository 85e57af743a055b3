// ErroEnvioEmail: the failed supplier e-mails of a sending run into the outbox. Rules in
// docs/server-rules.md.
#include "rdm/methods/methods.h"

#include "db/sql.h"

#include <iterator>

namespace sup::rdm {

namespace {

struct Column
{
    const char *name;
    int size;
    bool required; // the packet must carry it
};

// Packet field → outbox column of the same name, cut to the column's size.
const Column kColumns[] = {{"CDFILIAL", 4, true},          {"NRPEDIDOCOL", 10, true},
                           {"CDFORNECED", 21, true},       {"IDTIPOEMAILPCOL", 1, true},
                           {"DSASSUNTOPEDCOL", 500, true}, {"DSMENSPEDCOL", 2000, true},
                           {"DSEMAILPEDCOL", 400, true},   {"DSRETORNOEMAIL", 200, false}};

Variant erroEnvioEmail(CallContext &ctx)
{
    const DataPacket &p = ctx.arg(0).toPacket();
    QList<int> source;
    for (const Column &c : kColumns) {
        const int i = p.fieldIndex(QString::fromLatin1(c.name));
        if (i < 0 && c.required)
            throw RuleError(
                QStringLiteral("As falhas de envio não trazem o campo %1.").arg(QLatin1String(c.name)));
        source << i;
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (int r = 0; r < p.rowCount(); ++r) {
        const RowKind k = p.kind(r);
        if (k == RowKind::Original || k == RowKind::Deleted)
            continue;
        SqlParams params;
        QStringList names, marks;
        for (int c = 0; c < int(std::size(kColumns)); ++c) {
            const QString value = source[c] < 0 ? QString() : p.rows.at(r).at(source[c]).toString();
            const QString mark = QStringLiteral(":C%1").arg(c);
            names << QString::fromLatin1(kColumns[c].name);
            marks << mark;
            params.append({mark, value.left(kColumns[c].size)});
        }
        const QString kind = params.at(3).second.toString();
        if (kind != QLatin1String("R") && kind != QLatin1String("A"))
            throw RuleError(QStringLiteral("Tipo de e-mail inválido: %1.").arg(kind));
        params.append({QStringLiteral(":OP"), ctx.operador});
        params.append({QStringLiteral(":DT"), now});
        exec(
            ctx.db,
            QStringLiteral(
                "INSERT INTO ERROEMAILPEDCOL (%1, CDOPERADOR, DTERROEMAIL, IDSITUERROEMAIL) VALUES (%2, :OP, "
                ":DT, 'P')")
                .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            params);
    }
    // The screen checks the answer in mode 0, which wants a packet: an empty one.
    return DataPacket();
}

} // namespace

void registerErroEnvioEmail(MethodRegistry &r)
{
    r.add(QStringLiteral("ErroEnvioEmail"), Access::Write, erroEnvioEmail);
}

} // namespace sup::rdm
