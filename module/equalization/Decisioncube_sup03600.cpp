/*
 * At unit load, reads free memory and swap, turns them into one byte limit and hands it to the
 * decision cube. The figures come from the replaceable source if one is set, otherwise from
 * /proc/meminfo, with the sysinfo call as fallback. A replacement source must be set before the
 * load routine runs, because nothing recomputes the limit later.
 */
#include "equalization/Decisioncube_sup03600.h"

#include "cube/memorycapacity.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <sys/sysinfo.h>

namespace Decisioncube_sup03600 {

namespace {

constexpr qint64 kMax = 2147483647; // 0x7FFFFFFF

// Compares before converting, since a value above the signed 64-bit range would turn negative in
// the cast.
qint64 cut(quint64 bytes)
{
    return bytes > static_cast<quint64>(kMax) ? kMax : static_cast<qint64>(bytes);
}

// "Name:   1234 kB" gives 1234 * 1024; a line without a unit counts bytes.
std::optional<quint64> field(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != name)
            continue;
        const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const quint64 value = parts.value(0).toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        const QByteArray unit = parts.value(1).toLower();
        if (unit.isEmpty())
            return value;
        if (unit == "kb")
            return value * 1024u;
        // An unknown unit gives no value rather than one in the wrong scale.
        return std::nullopt;
    }
    return std::nullopt;
}

MemoryStatusSource g_source = nullptr;

void initialization()
{
    const MemoryStatus status = g_source ? g_source() : ReadMemoryStatus();
    sup::cube::SetMemoryCapacity(CapacidadeMemoria(status.availPhys, status.availPageFile));
}

} // namespace

// With 8 GiB free and 2 GiB of swap, both are cut to 2147483647; half of the second is 1073741823,
// the sum 3221225470 no longer fits 32 bits, and the result is 2147483647.
qint64 CapacidadeMemoria(quint64 availPhys, quint64 availPageFile)
{
    const qint64 p = cut(availPhys);
    const qint64 f = cut(availPageFile);
    const qint64 c = p + f / 2;
    return std::min(c, kMax);
}

std::optional<MemoryStatus> ParseMemInfo(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    // MemFree is also tried when MemAvailable is there but cannot be read as a number.
    std::optional<quint64> phys = field(lines, "MemAvailable");
    if (!phys)
        phys = field(lines, "MemFree");
    if (!phys)
        return std::nullopt;
    return MemoryStatus{*phys, field(lines, "SwapFree").value_or(0)};
}

MemoryStatus ReadMemoryStatus()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (f.open(QIODevice::ReadOnly)) {
        if (auto status = ParseMemInfo(f.readAll()))
            return *status;
    }
    struct sysinfo info
    {
    };
    // A failed call reports zero for both amounts, which makes the capacity zero.
    if (sysinfo(&info) != 0)
        return {};
    const quint64 unit = info.mem_unit ? info.mem_unit : 1;
    return MemoryStatus{static_cast<quint64>(info.freeram) * unit,
                        static_cast<quint64>(info.freeswap) * unit};
}

void SetMemoryStatusSource(MemoryStatusSource source)
{
    g_source = source;
}

const sup036::UnitSections sections{
    "Decisioncube_sup03600",
    &initialization,
    nullptr,
    {},
};

} // namespace Decisioncube_sup03600
