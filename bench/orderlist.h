#pragma once
// A deterministic order list of the main screen's shape (17 fields) for the benchmarks.
#include "core/packet.h"

namespace benchdata {

sup::DataPacket orderList(int rows);

} // namespace benchdata
