#pragma once
// One fuzz input through the front's request reader (server/httprequest.h). Whatever the bytes,
// the reader must wait for more, refuse them with a protocol status and text, or give a request;
// a request it gives, written again as a client sends it, must read back to the same request,
// and the same bytes arriving in two parts must be read alike. Anything else is a fault, which
// fuzzHttpOne() reports by raising HttpFuzzFault.
#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace sup::fuzz {

class HttpFuzzFault : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

void fuzzHttpOne(const std::uint8_t *data, std::size_t size);

// Seed requests, as the protocol's clients send them: login, calls, logout, the health check,
// HTTP/1.0, Expect: 100-continue, two requests on one connection.
QList<QByteArray> httpSeeds();

} // namespace sup::fuzz
