#pragma once
// A deterministic order list of the main screen's shape (17 fields) for the benchmarks.
#include "core/packet.h"

namespace benchdata {

sup::DataPacket orderList(int rows);

// GetPedColeta's six packets for orderList(orders): the list, the four totals (per request and
// region, per request; items and priced items) and the quotations, about 2.7 per order as on the
// large demo store.
sup::VariantList getPedColetaReply(int orders);

} // namespace benchdata
