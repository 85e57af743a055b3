/*
 * Passes server failures along as ordinary values and later turns them back into exceptions or
 * nulls. serverErrorResult and isServerErrorResult share one marker, so what the first builds is
 * what the second accepts. CheckResultServ looks for that shape before it applies the mode,
 * because an error result is itself an array and mode 0 would otherwise hand it back as data.
 */
#include "net/checkresult.h"

#include <stdexcept>

namespace sup {

namespace {
const QString kMarker = QStringLiteral("#SUP-ERRO#");

[[noreturn]] void unexpected(const Variant &result, Variant::Type wanted)
{
    throw ServerError(QString::fromLatin1(errc::Internal),
                      QStringLiteral("Resposta inesperada do servidor: esperado %1, recebido %2.")
                          .arg(Variant::typeName(wanted), Variant::typeName(result.type())));
}
} // namespace

Variant serverErrorResult(const QString &code, const QString &message)
{
    return VariantList{kMarker, code, message};
}

bool isServerErrorResult(const Variant &result, QString *code, QString *message)
{
    if (!result.isArray() || result.arraySize() != 3)
        return false;
    const Variant &m = result[0];
    if (!m.isString() || m.toString() != kMarker || !result[1].isString() || !result[2].isString())
        return false;
    if (code)
        *code = result[1].toString();
    if (message)
        *message = result[2].toString();
    return true;
}

Variant CheckResultServ(const Variant &result, bool raise, int mode)
{
    if (mode != 0 && mode != 1 && mode != 10)
        throw std::invalid_argument("CheckResultServ: mode must be 0, 1 or 10");
    QString code, message;
    if (isServerErrorResult(result, &code, &message)) {
        if (raise)
            throw ServerError(code, message);
        // In modes 1 and 10 this null still differs from a normal null answer, which leaves the
        // function as a text.
        return Variant();
    }
    if (mode == 0) {
        if (!result.isPacket() && !result.isArray())
            unexpected(result, Variant::Type::Packet);
        return result;
    }
    if (result.isPacket() || result.isArray())
        unexpected(result, Variant::Type::String);
    return result.toString();
}

} // namespace sup
