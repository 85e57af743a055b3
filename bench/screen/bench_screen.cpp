// The main screen with a list of 10 000 orders: loading, browsing (Down, Page Down, Ctrl+End),
// painting the order grid, marking every row, and the client's memory. Figures only.
//
//   bench_screen [benchmark flags]
//   BENCH_SCREEN_STORE=FILE  the large demo store (default bench-large.sqlite in the working
//                            folder; created when absent, which takes a while)
//
// The real GetPedColeta and GetItemPedCol run on the large demo store through the in-process
// server. The period is the narrowest around the middle of the data holding at least 10 000
// orders; the list packet is cut to its first 10 000 rows on its way to the screen (the totals
// and quotation packets are left as the server sent them), so the list has exactly 10 000 rows.
#include "../procstatus.h"
#include "control/Cli_sup03600.h"
#include "core/listapedidos.h"
#include "framework/adoibquery.h"
#include "framework/kavrel.h"
#include "framework/prompts.h"
#include "package/sup036.h"
#include "rdm/inprocesstransport.h"
#include "store/demo.h"
#include "store/store.h"

#include "../offscreen.h"
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

using Cli_sup03600::TfrmCtrlPedColeta;

namespace {

// The count the whole run hangs on: CountingTransport cuts the list to it, choosePeriod looks for
// a period holding at least this many, and checkLoaded and main accept no other number. The error
// text in checkLoaded and the closing RSS line spell the figure out themselves.
constexpr int kOrders = 10000;
// Given to generateDemo when the store is created and to the screen's login later. A store file
// that is already there is opened without setting it again.
const char *kPassword = "bench-senha";

// A dialog here would wait for a click that never comes: count it and answer Cancel.
class NoPrompts : public sup::PromptHandler
{
public:
    // Printed in the closing RSS line, so a run whose figures were disturbed by a dialog can be
    // told from a quiet one.
    int seen = 0;
    int message(const sup::Prompt &p) override
    {
        ++seen;
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(p.text));
        return sup::ModalResult::Cancel;
    }
    // Neither callback is called, so the screen behind the prompt is not run and the caller gets
    // Cancel at once.
    int modal(const sup::Prompt &p, const std::function<int()> &, const std::function<void(int)> &) override
    {
        ++seen;
        std::fprintf(stderr, "unexpected screen: %s\n", qPrintable(p.screen));
        return sup::ModalResult::Cancel;
    }
};

// The in-process server, with the time spent in it counted and the order list cut to kOrders.
class CountingTransport : public sup::Transport
{
public:
    explicit CountingTransport(std::shared_ptr<sup::Transport> inner) : m_inner(std::move(inner)) {}
    void open(const QString &h, int p) override { m_inner->open(h, p); }
    void close() override { m_inner->close(); }
    sup::LoginReply login(const QString &o, const QString &pw) override { return m_inner->login(o, pw); }
    void logout(const QString &t) override { m_inner->logout(t); }
    // The clock stops before the packet is cut, so the cutting is not in the server's share; it
    // still falls inside the time the benchmark itself measures. Methods other than the two named
    // here pass through uncounted.
    sup::CallReply call(const QString &token, const sup::CallRequest &request) override
    {
        QElapsedTimer t;
        t.start();
        sup::CallReply r = m_inner->call(token, request);
        const qint64 ns = t.nsecsElapsed();
        if (request.method == QLatin1String("GetPedColeta")) {
            pedColetaNs += ns;
            ++pedColetaCalls;
            // The order list is part 0 of an array of at least six parts. A failed reply or one of
            // another shape goes on to the screen untouched, and serverRows keeps the value of the
            // call before.
            if (r.ok && r.result.isArray() && r.result.arraySize() >= 6) {
                sup::VariantList parts = r.result.toArray();
                sup::DataPacket list = parts[0].toPacket();
                // Read before the cut: with 10 240 orders in the period serverRows says 10 240
                // while the screen gets 10 000.
                serverRows = list.rowCount();
                // Cuts only. A shorter list stays short, and checkLoaded or main then reports it.
                if (list.rows.size() > kOrders)
                    list.rows.resize(kOrders);
                // The packet and the array are local copies, so both have to be put back for the
                // cut to reach the screen.
                parts[0] = sup::Variant(list);
                r.result = sup::Variant(std::move(parts));
            }
        } else if (request.method == QLatin1String("GetItemPedCol")) {
            itemNs += ns;
            ++itemCalls;
        }
        return r;
    }
    // Running totals of the whole process that are never reset. A benchmark reads them before and
    // after its work and takes the difference; serverRows is the exception and holds the last
    // list's size.
    qint64 pedColetaNs = 0, itemNs = 0;
    int pedColetaCalls = 0, itemCalls = 0, serverRows = 0;

private:
    std::shared_ptr<sup::Transport> m_inner;
};

// What the benchmarks share. They are plain functions without a place for arguments of their own,
// so they reach it through w. main fills it in order (store, server, transport, screen) and takes
// the screen down first, because the screen works on the server and the server on the store.
struct World
{
    std::unique_ptr<sup::store::Store> store;
    std::unique_ptr<sup::rdm::InProcessServer> server;
    std::shared_ptr<CountingTransport> transport;
    // Not owned by a smart pointer: main deletes it by hand while the server and the store still
    // exist.
    TfrmCtrlPedColeta *screen = nullptr;
    // First and last day of the period, both included, set by choosePeriod.
    QDate ini, fin;
    // Resident size in kB at three points of the start-up; -1 when it could not be read.
    long rssBeforeScreenKb = 0, rssScreenKb = 0, rssLoadedKb = 0;
};
// Points to a local of main. It is set before choosePeriod and the first load, and is valid until
// main returns.
World *w = nullptr;

sup::ClientDataSet &list()
{
    return *w->screen->cdsPedColeta;
}

// Runs the events already queued, so work that the screen or the grid put off to the event loop,
// repaints included, is part of the step being measured and does not leak into the next one.
void settle()
{
    QApplication::processEvents();
}

// Focus events reach a widget only in an active window, which is why main waits for the activation
// before the first load.
void focus(QWidget *widget)
{
    widget->setFocus(Qt::MouseFocusReason);
}

// Into the filter panel and out to the order grid, as a click does: the list loads.
void load()
{
    // The focus has to be in the panel first. Setting it on a grid that already has it changes
    // nothing, and no load would start.
    focus(w->screen->chbAceito);
    settle();
    focus(w->screen->dbgPadrao);
    settle();
}

// keyClick delivers the press and the release before it returns, and settle then runs what the
// move queued, so one call is one complete step of the user.
void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(w->screen->dbgPadrao, static_cast<Qt::Key>(k), m);
    settle();
}

// With emptyCache the cache is cleared before the move, so the first order is what fills it again;
// BM_Down_WarmFullCacheAtEnd relies on finding that order as entry 0. Without it only the position
// changes.
void toFirst(bool emptyCache)
{
    if (emptyCache)
        w->screen->vCacheItens.clear();
    list().first();
    settle();
}

// Looks at the dataset and at the grid's model, since a figure is worth nothing if the rows
// reached one and not the other. SkipWithError makes the benchmark report an error in place of a
// figure.
void checkLoaded(benchmark::State &state)
{
    const int shown = w->screen->dbgPadrao->model()->rowCount();
    if (list().recordCount() != kOrders || shown != kOrders)
        state.SkipWithError("the list does not hold 10 000 orders");
}

// --- 1. loading ----------------------------------------------------------------------------------

void BM_Load_LeavePanel(benchmark::State &state)
{
    qint64 serverNs = 0;
    for (auto _ : state) {
        // Entering the panel is only the preparation for leaving it, so it stays outside the
        // clock.
        state.PauseTiming();
        focus(w->screen->chbAceito);
        settle();
        // Both methods are added up, so that an item call made along with the list counts as
        // server time too.
        const qint64 before = w->transport->pedColetaNs + w->transport->itemNs;
        state.ResumeTiming();
        focus(w->screen->dbgPadrao);
        settle();
        state.PauseTiming();
        serverNs += w->transport->pedColetaNs + w->transport->itemNs - before;
        checkLoaded(state);
        state.ResumeTiming();
    }
    // Nanoseconds to milliseconds, then divided by the iterations: 2 000 ms of server time over 5
    // loads shows as 400.
    state.counters["server_ms"] =
        benchmark::Counter(static_cast<double>(serverNs) / 1e6, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = list().recordCount();
    state.counters["server_rows"] = w->transport->serverRows;
    state.counters["rss_MB"] = static_cast<double>(statusKb("VmRSS:")) / 1024.0;
}

void BM_Load_Verify(benchmark::State &state)
{
    qint64 serverNs = 0;
    for (auto _ : state) {
        const qint64 before = w->transport->pedColetaNs + w->transport->itemNs;
        // Calls the button's handler directly, so neither a mouse event nor a change of focus is
        // part of this figure, unlike BM_Load_LeavePanel.
        w->screen->sbtVerificarClick();
        settle();
        state.PauseTiming();
        serverNs += w->transport->pedColetaNs + w->transport->itemNs - before;
        checkLoaded(state);
        state.ResumeTiming();
    }
    state.counters["server_ms"] =
        benchmark::Counter(static_cast<double>(serverNs) / 1e6, benchmark::Counter::kAvgIterations);
}

// The list packet into the datasets and the grid alone, as Vd_Parametro does after the call.
void BM_Load_SetDataOnly(benchmark::State &state)
{
    // Taken once from the list loaded before, so every iteration sets the same packet and the
    // order list is not asked of the server again.
    const sup::DataPacket packet = list().data();
    for (auto _ : state) {
        list().setData(packet);
        settle();
    }
    checkLoaded(state);
}

// --- 2. browsing with Down ---------------------------------------------------------------------

// Every move lands on an order not seen since the cache was emptied: a real GetItemPedCol.
void BM_Down_Cold(benchmark::State &state)
{
    toFirst(true);
    const qint64 before = w->transport->itemNs;
    const int callsBefore = w->transport->itemCalls;
    for (auto _ : state) {
        // Down on the last order would move nowhere and be timed as a move. The list starts over
        // with an empty cache, so the orders are new again. The registered 1000 moves go from
        // order 1 to 1001 and do not get this far.
        if (list().recNo() >= list().recordCount()) {
            state.PauseTiming();
            toFirst(true);
            state.ResumeTiming();
        }
        key(Qt::Key_Down);
    }
    const int calls = w->transport->itemCalls - callsBefore;
    state.counters["server_ms"] = benchmark::Counter(static_cast<double>(w->transport->itemNs - before) / 1e6,
                                                     benchmark::Counter::kAvgIterations);
    // The proof that the moves were cold: 1000 calls over 1000 moves shows as 1, and a lower
    // figure means that some came from the cache.
    state.counters["item_calls"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
    state.counters["cache"] = w->screen->vCacheItens.count();
}

// Moves over orders already in the cache; the cache holds the first range(0) orders.
void BM_Down_Warm(benchmark::State &state)
{
    const int span = static_cast<int>(state.range(0));
    toFirst(true);
    // Order 1 is in the cache already, so span - 1 steps are enough: 19 presses for a span of 20.
    for (int i = 1; i < span; ++i)
        key(Qt::Key_Down);
    // Back to the start with the cache kept, which is what makes the measured moves warm.
    toFirst(false);
    const int callsBefore = w->transport->itemCalls;
    for (auto _ : state) {
        // Turns back before the first order outside the cached part. With a span of 20 the moves
        // go from order 1 to 20 in 19 steps and then start over, outside the clock.
        if (list().recNo() >= span) {
            state.PauseTiming();
            toFirst(false);
            state.ResumeTiming();
        }
        key(Qt::Key_Down);
    }
    // A plain total and not an average: 0 says that no measured move went to the server.
    state.counters["item_calls"] = w->transport->itemCalls - callsBefore;
    state.counters["cache"] = w->screen->vCacheItens.count();
}

// A cache with an entry for every order of the list (a user who has seen them all), moving
// near its end: the linear search of the cache at its longest. The entries hold the first
// order's real item packet.
void BM_Down_WarmFullCacheAtEnd(benchmark::State &state)
{
    toFirst(true);
    // A copy, because it has to outlast the growing cache and is handed out for each order below.
    const sup::Variant items = w->screen->vCacheItens.entrada(0).itens;
    {
        // Down only while the cache is being filled row by row. It has to be up again before the
        // measured moves, which are meant to run as they do for a user.
        Cli_sup03600::boCtrlAftScroll = false;
        for (int r = 0; r < list().recordCount(); ++r) {
            // The key is read from the current record, so the move has to come before chaveAtual.
            list().goToRow(r);
            // The function passed in supplies the items of an order the cache does not hold yet.
            // It returns the packet at hand, so 10 000 entries are made without 10 000 server
            // calls.
            w->screen->vCacheItens.itens(Cli_sup03600::chaveAtual(list()),
                                         [&](const Cli_sup03600::ChavePedido &) { return items; });
        }
        Cli_sup03600::boCtrlAftScroll = true;
    }
    // Row 9000 counted from zero is order 9001, which leaves 999 moves to the last one. The
    // registered 2000 moves therefore turn back twice.
    const int start = kOrders - 1000;
    list().goToRow(start);
    settle();
    const int callsBefore = w->transport->itemCalls;
    for (auto _ : state) {
        if (list().recNo() >= list().recordCount()) {
            state.PauseTiming();
            list().goToRow(start);
            settle();
            state.ResumeTiming();
        }
        key(Qt::Key_Down);
    }
    state.counters["item_calls"] = w->transport->itemCalls - callsBefore;
    state.counters["cache"] = w->screen->vCacheItens.count();
    // Drops the 10 000 entries, so that the benchmarks after this one do not start with them.
    w->screen->vCacheItens.clear();
}

// --- 3. Page Down through the list, Ctrl+End ----------------------------------------------------

void pageDownAll(benchmark::State &state, bool cold)
{
    long presses = 0;
    qint64 serverNs = 0;
    // One pass outside the clock caches the orders that Page Down lands on. These are enough,
    // since the measured passes start at the same row with the same page height and stop at the
    // same orders.
    if (!cold) {
        toFirst(true);
        while (list().recNo() < list().recordCount())
            key(Qt::Key_PageDown);
    }
    for (auto _ : state) {
        state.PauseTiming();
        toFirst(cold);
        // Read after toFirst, so the fetch for the first order is not counted as part of the way
        // down.
        const qint64 before = w->transport->itemNs;
        state.ResumeTiming();
        // The number of presses follows from the rows that fit in the grid: with 25 to a page the
        // 10 000 orders take about 400.
        while (list().recNo() < list().recordCount()) {
            key(Qt::Key_PageDown);
            ++presses;
        }
        serverNs += w->transport->itemNs - before;
    }
    // Gives the time per press when the time of the pass is divided by it.
    state.counters["presses"] =
        benchmark::Counter(static_cast<double>(presses), benchmark::Counter::kAvgIterations);
    state.counters["server_ms"] =
        benchmark::Counter(static_cast<double>(serverNs) / 1e6, benchmark::Counter::kAvgIterations);
}
void BM_PageDownWholeList_Cold(benchmark::State &state)
{
    pageDownAll(state, true);
}
void BM_PageDownWholeList_Warm(benchmark::State &state)
{
    pageDownAll(state, false);
}

void BM_CtrlEnd(benchmark::State &state)
{
    // 1 empties the cache before each jump, 0 keeps it. The cold run is registered first and
    // leaves the last order cached, so the warm run finds it from its first jump on.
    const bool cold = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        toFirst(cold);
        state.ResumeTiming();
        key(Qt::Key_End, Qt::ControlModifier);
    }
    // Checked once after the loop; the position is what the last jump left.
    if (list().recNo() != list().recordCount())
        state.SkipWithError("Ctrl+End did not reach the last order");
}

// --- 4. painting ---------------------------------------------------------------------------------

void BM_PaintOrderGrid(benchmark::State &state)
{
    // Counted from zero: the first, the middle and the last row are registered, to show whether
    // painting depends on the place in the list.
    const int row = static_cast<int>(state.range(0));
    list().goToRow(row);
    settle();
    QWidget *viewport = w->screen->dbgPadrao->viewport();
    for (auto _ : state) {
        // grab renders the whole viewport at once into a new pixmap, whereas an update request
        // could be merged with others or clipped to a part.
        QPixmap p = viewport->grab();
        benchmark::DoNotOptimize(p);
    }
    // Painting time goes with the area, so the size in pixels is printed beside it.
    state.counters["row"] = list().currentRow();
    state.counters["px_w"] = viewport->width();
    state.counters["px_h"] = viewport->height();
}

// --- 5. marking every order ---------------------------------------------------------------------

void BM_MarkAll_TitleClick(benchmark::State &state)
{
    QHeaderView *h = w->screen->dbgPadrao->horizontalHeader();
    // The middle of the first column's title. The position is already relative to the viewport and
    // allows for sideways scrolling: a column at 0, 30 wide, under a title 24 high gives (15, 12).
    const QPoint at(h->sectionViewportPosition(0) + h->sectionSize(0) / 2, h->height() / 2);
    toFirst(false);
    for (auto _ : state) {
        // A header takes its mouse events on its viewport, so the click goes there and not to the
        // header itself.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }
    // The state after the last click, not a sum over the clicks. It is counted outside the loop,
    // as reading 10 000 rows would add to the time.
    int marked = 0;
    const int f = list().fieldByName(QStringLiteral("IDMARCADO")).index();
    for (int r = 0; r < list().recordCount(); ++r)
        marked += list().valueAt(r, f).toString() == QLatin1String("S");
    state.counters["marked_now"] = marked;
    state.counters["rss_MB"] = static_cast<double>(statusKb("VmRSS:")) / 1024.0;
}

// The period around the middle of the data with at least n orders overlapping it.
void choosePeriod(QSqlDatabase db, int n)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT MIN(DTINIVALPEDCOL), MAX(DTFINVALPEDCOL) FROM PEDCOLETA"));
    q.next();
    // The first ten characters are the date, whether or not a time follows.
    const QDate lo = QDate::fromString(q.value(0).toString().left(10), Qt::ISODate);
    const QDate hi = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
    const QDate mid = lo.addDays(lo.daysTo(hi) / 2);
    // Widens by one day on both sides at each step: half 0 is a single day, half 3 is seven days.
    // The first period with enough orders is thus the narrowest. If none has enough, the widest
    // one tried stays set and main stops at its count check.
    for (qint64 half = 0; half <= lo.daysTo(hi); ++half) {
        w->ini = mid.addDays(-half);
        w->fin = mid.addDays(half);
        QSqlQuery c(db);
        // Two ranges overlap when each begins no later than the other ends.
        c.prepare(QStringLiteral(
            "SELECT COUNT(*) FROM PEDCOLETA WHERE DTINIVALPEDCOL <= ? AND DTFINVALPEDCOL >= ?"));
        // With the time added, an order that begins during the last day still counts. The bare
        // first day below sorts before any time of that same day.
        c.addBindValue(w->fin.toString(Qt::ISODate) + QStringLiteral(" 23:59:59"));
        c.addBindValue(w->ini.toString(Qt::ISODate));
        c.exec();
        c.next();
        if (c.value(0).toLongLong() >= n)
            return;
    }
}

} // namespace

// Fixed counts, here and below, in place of the library's own choice: a load is slow, and the
// walks through the list are laid out for a known number of moves.
BENCHMARK(BM_Load_LeavePanel)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Load_Verify)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Load_SetDataOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Down_Cold)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_Down_Warm)->Unit(benchmark::kMicrosecond)->Arg(1000)->Iterations(2000);
// A short span, cheap enough to run under a profiler.
BENCHMARK(BM_Down_Warm)->Unit(benchmark::kMicrosecond)->Arg(20)->Iterations(100);
BENCHMARK(BM_Down_WarmFullCacheAtEnd)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_PageDownWholeList_Cold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PageDownWholeList_Warm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CtrlEnd)->Unit(benchmark::kMillisecond)->ArgName("cold")->Arg(1)->Arg(0)->Iterations(10);
// No fixed count here: painting does not move through the list, so the library may repeat it until
// the time is steady.
BENCHMARK(BM_PaintOrderGrid)
    ->Unit(benchmark::kMicrosecond)
    ->ArgName("row")
    ->Arg(0)
    ->Arg(kOrders / 2)
    ->Arg(kOrders - 1);
BENCHMARK(BM_MarkAll_TitleClick)->Unit(benchmark::kMillisecond)->Iterations(6);

int main(int argc, char **argv)
{
    QTemporaryDir runtime;
    // Has to come before QApplication, which picks its platform when it is constructed.
    sup::bench::useOffscreen(runtime);
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    NoPrompts noPrompts;
    // Installed before the first form exists, so no dialog can come up during the start, and taken
    // out at the end while noPrompts is still alive.
    sup::Prompts::setHandler(&noPrompts);

    World world;
    w = &world;
    const QString path = qEnvironmentVariableIsEmpty("BENCH_SCREEN_STORE")
                             ? QStringLiteral("bench-large.sqlite")
                             : qEnvironmentVariable("BENCH_SCREEN_STORE");
    // Asked before the store is opened, as afterwards the file may be there in either case.
    const bool exists = QFileInfo::exists(path);
    world.store = sup::store::Store::open(sup::store::StoreSettings::from(path, {}));
    if (!exists) {
        std::printf("creating the large demo store %s ...\n", qPrintable(path));
        std::fflush(stdout);
        sup::store::DemoOptions o;
        o.size = sup::store::DemoOptions::Size::Large;
        o.demoPassword = QString::fromLatin1(kPassword);
        sup::store::generateDemo(*world.store, o);
    }
    // Needs the orders in the store and w already set, since it writes the period through w.
    choosePeriod(world.store->connection(), kOrders);

    SupModuleInitialize();
    world.server = std::make_unique<sup::rdm::InProcessServer>(*world.store);
    sup::dtmDBGeral()->setDatabase(&world.store->database());
    sup::KavrelSession k = sup::session();
    k.operador = QStringLiteral("DEMO");
    k.filiProc = QStringLiteral("0001");
    k.productPicture = QStringLiteral("99.999.9999;1;_");
    sup::setSession(k);
    world.transport = std::make_shared<CountingTransport>(world.server->transport());
    auto t = world.transport;
    // The hook keeps its own share of the transport until main clears it, so a connection made at
    // any time in between finds it alive. Each one also logs in here.
    TfrmCtrlPedColeta::setPreparaConexao([t](sup::TNetConnection &net) {
        net.setTransport(t);
        net.login(QStringLiteral("DEMO"), QString::fromLatin1(kPassword));
    });

    // Read after the store, the server and the transport are in place, so the difference to the
    // next reading is the screen alone.
    world.rssBeforeScreenKb = statusKb("VmRSS:");
    world.screen = sup::createForm<TfrmCtrlPedColeta>();
    Cli_sup03600::frmCtrlPedColeta = world.screen;
    Cli_sup03600::boStCriado = true;
    world.screen->resize(1280, 860);
    world.screen->show();
    QApplication::setActiveWindow(world.screen);
    // Without an active window the grid gets no focus event, and load depends on one.
    if (!QTest::qWaitForWindowActive(world.screen)) {
        std::fprintf(stderr, "the screen did not become active\n");
        return 1;
    }
    world.rssScreenKb = statusKb("VmRSS:");
    // The period has to be in the panel before the focus leaves it, since leaving is what starts
    // the load.
    world.screen->depDataIni->SetDate(sup::DateTime::fromQDate(world.ini));
    world.screen->depDataFin->SetDate(sup::DateTime::fromQDate(world.fin));
    world.screen->rbtTodos->setChecked(true);
    load();
    world.rssLoadedKb = statusKb("VmRSS:");
    std::printf("period %s to %s: the server listed %d orders, the screen shows %d (grid rows %d)\n",
                qPrintable(world.ini.toString(Qt::ISODate)), qPrintable(world.fin.toString(Qt::ISODate)),
                world.transport->serverRows, world.screen->cdsPedColeta->recordCount(),
                world.screen->dbgPadrao->model()->rowCount());
    TfrmCtrlPedColeta *s = world.screen;
    std::printf(
        "companion packets: quotations %d rows, totals per request and region %d and %d, per request %d "
        "and %d; items of the first order %d\n",
        s->cdsCotacao->recordCount(), s->cdsCountPedColRegiao->recordCount(),
        s->cdsPrecUniPedColRegiao->recordCount(), s->cdsCountPedCol->recordCount(),
        s->cdsPrecUniPedCol->recordCount(), s->cdsItemPedCol->recordCount());
    std::fflush(stdout);
    // Every benchmark counts on a full list, so the run ends here before it prints figures for
    // another one.
    if (world.screen->cdsPedColeta->recordCount() != kOrders)
        return 1;

    // They run one after the other on this one loaded screen, so each starts with the position and
    // the cache that the one before left.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("RSS: before the screen %.1f MB, screen open %.1f MB, 10 000 orders loaded %.1f MB, "
                "now %.1f MB, peak %.1f MB; prompts seen %d\n",
                world.rssBeforeScreenKb / 1024.0, world.rssScreenKb / 1024.0, world.rssLoadedKb / 1024.0,
                statusKb("VmRSS:") / 1024.0, statusKb("VmHWM:") / 1024.0, noPrompts.seen);
    delete world.screen;
    // processEvents leaves deferred deletions alone, so they are sent explicitly, while the
    // database and the server that the objects may use are still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TfrmCtrlPedColeta::setPreparaConexao(nullptr);
    sup::dtmDBGeral()->setDatabase(nullptr);
    // The server was built on a reference to the store, so it goes first.
    world.server.reset();
    world.store.reset();
    SupModuleFinalize();
    sup::Prompts::setHandler(nullptr);
    return 0;
}
