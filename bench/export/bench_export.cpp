// The export of a large order list to XLSX and CSV: time and peak memory against the grid's own
// data, at 1 000, 10 000 and 100 000 orders. Figures only.
//
//   bench_export [ROWS...]
//
// The list is the main screen's shape (17 fields, benchdata::orderList) in a dataset shown by a
// DBGrid on Qt's offscreen platform, every field a column. "data MB" is the heap the dataset holds
// once loaded (the packet it came from freed); "peak MB" is the resident high-water mark above the
// start of the export (VmHWM, reset before each run), the export's own memory; "/data" the ratio.
// "pause ms": the export as the screens run it (the window's events between rows, the closing zip
// aside), the longest stretch in which a timer of the window's thread could not fire.
#include "../offscreen.h"
#include "../orderlist.h"
#include "../procstatus.h"
#include "data/clientdataset.h"
#include "data/datasource.h"
#include "framework/dbgrid.h"
#include "framework/exportgrids.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <malloc.h>

namespace {

double heapMb()
{
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
}

struct Figures
{
    double ms = 0, peakMb = 0, fileMb = 0, pauseMs = 0;
};

Figures run(sup::DBGrid &grid, sup::ExportFormat format, const QString &path)
{
    malloc_trim(0);
    resetPeak();
    const long base = statusKb("VmRSS:");
    // A timer of the window's thread: the longest gap between its firings is the longest pause.
    QElapsedTimer gap;
    double longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
    });
    tick.start(0);
    QElapsedTimer t;
    t.start();
    gap.start();
    sup::writeExport(sup::exportTableOf(&grid), format, path,
                     [](int, int) { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
    tick.stop();
    Figures f;
    f.pauseMs = longest;
    f.ms = double(t.nsecsElapsed()) / 1e6;
    f.peakMb = double(statusKb("VmHWM:") - base) / 1024.0;
    f.fileMb = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir runtime;
    sup::bench::useOffscreen(runtime);
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {1000, 10000, 100000};
    QTemporaryDir out;
    std::printf("%8s %8s | %9s %8s %6s %8s %9s | %9s %8s %6s %8s %9s\n", "orders", "data MB", "xlsx ms",
                "peak MB", "/data", "file MB", "pause ms", "csv ms", "peak MB", "/data", "file MB",
                "pause ms");
    for (int rows : sizes) {
        sup::ClientDataSet ds;
        sup::DataSource dts(&ds);
        malloc_trim(0);
        const double before = heapMb();
        {
            const sup::DataPacket packet = benchdata::orderList(rows);
            ds.setData(packet);
        }
        malloc_trim(0);
        const double dataMb = heapMb() - before;
        sup::DBGrid grid;
        grid.setDataSource(&dts);
        grid.resize(1200, 600);
        const Figures x = run(grid, sup::ExportFormat::Xlsx, out.filePath(QStringLiteral("lista.xlsx")));
        const Figures c = run(grid, sup::ExportFormat::Csv, out.filePath(QStringLiteral("lista.csv")));
        std::printf("%8d %8.1f | %9.0f %8.1f %6.2f %8.1f %9.1f | %9.0f %8.1f %6.2f %8.1f %9.1f\n", rows,
                    dataMb, x.ms, x.peakMb, x.peakMb / dataMb, x.fileMb, x.pauseMs, c.ms, c.peakMb,
                    c.peakMb / dataMb, c.fileMb, c.pauseMs);
    }
    return 0;
}
