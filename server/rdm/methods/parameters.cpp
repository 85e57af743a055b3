#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "db/sql.h"

namespace sup::rdm {

namespace {

Variant getParamGeral(CallContext &ctx)
{
    DataPacket p;
    p.fields = {textField("IDUTINTMERCADUM", 1)};
    QSqlQuery q = exec(ctx.db, QStringLiteral("SELECT IDUTINTMERCADUM FROM PARAMGERAL WHERE NRPARAMGERAL = 1"));
    readRows(q, p);
    return p;
}

} // namespace

void registerParameterMethods(MethodRegistry &r)
{
    r.add(QStringLiteral("GetParamGeral"), Access::Read, getParamGeral);
}

} // namespace sup::rdm
