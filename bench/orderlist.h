#pragma once
// A deterministic order list of the main screen's shape (17 fields) for the benchmarks, and the
// arguments that ask the server for one (header only: the server tests use them too).
#include "core/packet.h"

namespace benchdata {

sup::DataPacket orderList(int rows);

// GetPedColeta's six packets for orderList(orders): the list, the four totals (per request and
// region, per request; items and priced items) and the quotations, about 2.7 per order as on the
// large demo store.
sup::VariantList getPedColetaReply(int orders);

// GetPedColeta's arguments as the main screen sends them for the validity from ini to fin with
// every filter "all" but the suppliers' list and flag given.
inline sup::ArgList getPedColetaArgs(const sup::DateTime &ini, const sup::DateTime &fin,
                                     const QString &fornList = QStringLiteral("T"),
                                     const QString &fornFlag = QStringLiteral("T"))
{
    using sup::VarRef;
    return {VarRef(fornList),
            VarRef(fornFlag),
            VarRef(QStringLiteral("T")),
            VarRef(QStringLiteral("T")),
            ini,
            fin,
            VarRef(QStringLiteral("GN")),
            VarRef(QStringLiteral("_A_R_N_S")),
            VarRef(QStringLiteral("T")),
            VarRef(QStringLiteral("T")),
            VarRef(QStringLiteral("T")),
            QString(),
            QString(),
            VarRef(QStringLiteral("_SA_SR_SN_NA_SA_NR_SR_NN_SN"))};
}

} // namespace benchdata
