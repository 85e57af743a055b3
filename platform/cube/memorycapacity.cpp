/*
 * Holds the one byte limit that cube builds read, clamped when it is stored.
 */
#include "cube/memorycapacity.h"

#include <algorithm>

namespace sup::cube {

namespace {
qint64 g_memoryCapacity = kMaxMemoryCapacity;
}

void SetMemoryCapacity(qint64 bytes)
{
    g_memoryCapacity = std::clamp<qint64>(bytes, 0, kMaxMemoryCapacity);
}

qint64 GetMemoryCapacity()
{
    return g_memoryCapacity;
}

} // namespace sup::cube
