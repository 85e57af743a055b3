#pragma once
// One fuzz input through the request reader and the packet codec: every decoder must either
// refuse the bytes with its own error or give a value whose encoding reads back to the same
// encoding. Anything else (a crash, another exception, a value that does not survive its own
// codec) is a fault; fuzzWireOne() reports it by raising WireFuzzFault.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace sup::fuzz {

class WireFuzzFault : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// The first byte picks the reader, the rest is its input.
void fuzzWireOne(const std::uint8_t *data, std::size_t size);

// Seed bodies: valid requests, replies and packets of the protocol (for the corpus and for the
// mutational run of the test suite).
QList<QByteArray> wireSeeds();

} // namespace sup::fuzz
