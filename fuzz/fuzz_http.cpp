// libFuzzer entry over the front's request reader (fuzz/httpfuzz.h). A fault aborts, so that
// libFuzzer keeps the input.
#include "fuzz/httpfuzz.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        sup::fuzz::fuzzHttpOne(data, size);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fault: %s\n", e.what());
        std::abort();
    }
    return 0;
}
