#pragma once
// Unit Decisioncube_sup03600: at load, gives the decision cube a memory capacity taken from the
// machine's free physical memory and swap.
#include "shell/export.h"
#include "shell/unit.h"

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace Decisioncube_sup03600 {

// Free memory in bytes, as the operating system reports it.
struct MemoryStatus
{
    quint64 availPhys = 0;
    quint64 availPageFile = 0;
};

// The capacity for a memory status, in 64-bit arithmetic: each amount is cut to 2147483647, the
// capacity is the physical memory plus half the page file (halved in integers, before the sum),
// cut to 2147483647 again.
SUP036_EXPORT qint64 CapacidadeMemoria(quint64 availPhys, quint64 availPageFile);

// Reads the text of /proc/meminfo: MemAvailable (MemFree on kernels without it) and SwapFree, in
// bytes. Empty when neither physical figure is present.
SUP036_EXPORT std::optional<MemoryStatus> ParseMemInfo(const QByteArray &text);

// The machine's status now; from sysinfo() when /proc/meminfo cannot be read.
SUP036_EXPORT MemoryStatus ReadMemoryStatus();

// Where the initialization takes the status from: ReadMemoryStatus unless replaced (tests give
// fixed figures); null restores it.
using MemoryStatusSource = MemoryStatus (*)();
SUP036_EXPORT void SetMemoryStatusSource(MemoryStatusSource source);

extern const sup036::UnitSections sections;

} // namespace Decisioncube_sup03600
