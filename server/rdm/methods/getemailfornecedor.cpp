// GetEmailFornecedor: the mail settings of the processing branch (never its password), the
// operator's address and the suppliers' addresses. Rules in docs/server-rules.md.
#include "rdm/lists.h"
#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "db/sql.h"

namespace sup::rdm {

namespace {

// Answers with three packets, each filled by its own query: the branch from argument 2, the
// operator from argument 3 and the suppliers from the list in argument 0. Each packet declares its
// fields in the order of its SELECT columns, so the two lists must be changed together.
Variant getEmailFornecedor(CallContext &ctx)
{
    DataPacket branch;
    branch.fields = {textField("CDFILIAL", 4), textField("DSSMTPEMAILF", 40), textField("DSEMAILFILI", 40),
                     fixedField("IDSENHAEMAILF", 1)};
    // The CASE reduces the password to S or N inside the SQL, so its value never enters the result
    // set; both NULL and an empty text count as N.
    QSqlQuery b =
        exec(ctx.db,
             QStringLiteral("SELECT CDFILIAL, DSSMTPEMAILF, DSEMAILFILI, CASE WHEN CDSENHEMAILF IS NULL OR "
                            "CDSENHEMAILF = '' THEN 'N' ELSE 'S' END FROM ENDEFILI WHERE CDFILIAL = :F AND "
                            "IDTPENDEFILI = 'P'"),
             {{QStringLiteral(":F"), ctx.text(2)}});
    readRows(b, branch);

    DataPacket oper;
    oper.fields = {textField("CDOPERADOR", 12), textField("NMOPERADOR", 40), textField("DSEMAILOPER", 60)};
    QSqlQuery o =
        exec(ctx.db,
             QStringLiteral("SELECT CDOPERADOR, NMOPERADOR, DSEMAILOPER FROM OPERADOR WHERE CDOPERADOR = :O"),
             {{QStringLiteral(":O"), ctx.text(3)}});
    readRows(o, oper);

    DataPacket suppliers;
    suppliers.fields = {textField("CDFORNECED", 21), textField("NMFANTFORN", 40), textField("DSEMAILCOT", 40),
                        textField("DSMAILCOTCOP", 400)};
    SqlBuilder sb;
    // The condition's values are held by the same builder, which is why sb.params() must accompany
    // this text.
    const QString in = sb.in(QStringLiteral("CDFORNECED"), splitList(ctx.text(0)));
    QSqlQuery f = exec(
        ctx.db,
        QStringLiteral("SELECT CDFORNECED, NMFANTFORN, DSEMAILCOT, DSMAILCOTCOP FROM FORNECEDOR WHERE %1 "
                       "ORDER BY CDFORNECED")
            .arg(in),
        sb.params());
    readRows(f, suppliers);
    // The packets carry no label, so their position in the list tells them apart.
    return VariantList{branch, oper, suppliers};
}

} // namespace

void registerGetEmailFornecedor(MethodRegistry &r)
{
    r.add(QStringLiteral("GetEmailFornecedor"), Access::Read, getEmailFornecedor);
}

} // namespace sup::rdm
