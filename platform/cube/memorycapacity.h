#pragma once
// The room platform/cube holds the decision cube engine without widgets: the cube over a dataset's
// dimension and summary fields, its cells, pivoting and drilling, and this capacity that bounds
// it. The decision grid and the pivot controls that show a cube are the host's.
//
// The decision cube's global memory capacity: the number of bytes a cube may use for its cells.
// The module sets it once at load from the machine's free memory; every cube built afterwards
// reads it.
#include "cube/cube_export.h"

#include <QtGlobal>

namespace sup::cube {

// Largest capacity the cube accepts (the largest signed 32-bit value).
inline constexpr qint64 kMaxMemoryCapacity = 2147483647;

// Values outside 0..kMaxMemoryCapacity are clamped. Until it is set, the capacity is the largest.
SUP_CUBE_EXPORT void SetMemoryCapacity(qint64 bytes);
SUP_CUBE_EXPORT qint64 GetMemoryCapacity();

} // namespace sup::cube
