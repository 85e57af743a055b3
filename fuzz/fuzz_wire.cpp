// libFuzzer entry over the request reader and the packet codec (fuzz/wirefuzz.h). A fault
// aborts, so that libFuzzer keeps the input.
#include "fuzz/wirefuzz.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        sup::fuzz::fuzzWireOne(data, size);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fault: %s\n", e.what());
        std::abort();
    }
    return 0;
}
