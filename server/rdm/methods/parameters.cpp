#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "db/sql.h"

namespace sup::rdm {

namespace {

Variant getParamGeral(CallContext &ctx)
{
    DataPacket p;
    p.fields = {textField("IDUTINTMERCADUM", 1)};
    QSqlQuery q =
        exec(ctx.db, QStringLiteral("SELECT IDUTINTMERCADUM FROM PARAMGERAL WHERE NRPARAMGERAL = 1"));
    readRows(q, p);
    return p;
}

// A branch without supply parameters is answered with the packet without rows: quotation
// generation then gives the price list the provisional status, and the equalization's subgroup
// choice has no product group to offer.
Variant getParaSupri(CallContext &ctx)
{
    const QString central = ctx.text(0).trimmed();
    DataPacket p;
    p.fields = {textField("CDFILIAL", 4), textField("IDUTSTATUSLISPR", 1), textField("CDGRUPPROD", 10),
                textField("IDTIPOAPUR", 1), integerField("NRDIASEXPIRA")};
    QSqlQuery q =
        exec(ctx.db,
             QStringLiteral("SELECT CDFILIAL, IDUTSTATUSLISPR, CDGRUPPROD, IDTIPOAPUR, NRDIASEXPIRA "
                            "FROM PARASUPRI WHERE CDFILIAL = :F"),
             {{QStringLiteral(":F"), central}});
    readRows(q, p);
    return p;
}

} // namespace

void registerParameterMethods(MethodRegistry &r)
{
    r.addOneStatementRead(QStringLiteral("GetParamGeral"), getParamGeral);
    r.addOneStatementRead(QStringLiteral("GetParaSupri"), getParaSupri);
}

} // namespace sup::rdm
