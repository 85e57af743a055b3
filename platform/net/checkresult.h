#pragma once
// Server results as the screens see them. With ThrowException false (the module's setting) a
// server-side failure does not raise in call(): it comes back as an error result, a value that
// no method returns, and CheckResultServ raises it as ServerError with the server's text.
//
// An error result is an array of three texts: the marker "#SUP-ERRO#", the error code and the
// message. No method returns an array that begins with the marker.
#include "core/variant.h"
#include "net/net_export.h"
#include "wire/transport.h"

namespace sup {

SUP_NET_EXPORT Variant serverErrorResult(const QString &code, const QString &message);
// True for an error result; code and message are filled when given.
SUP_NET_EXPORT bool isServerErrorResult(const Variant &result, QString *code = nullptr,
                                        QString *message = nullptr);

// The host's result check. An error result raises ServerError when raise is true, and gives a
// null value when it is false. Otherwise, by mode:
//   0        a data packet or an array (of packets) is expected and given back; anything else
//            raises ServerError ("Resposta inesperada do servidor...");
//   1, 10    a text is expected: a text, number or null is given back as text (null as "");
//            a packet or array raises as above. Mode 10 is the one the print lists use; it
//            behaves as mode 1.
// Another mode raises std::invalid_argument (a programming error).
SUP_NET_EXPORT Variant CheckResultServ(const Variant &result, bool raise, int mode);

} // namespace sup
