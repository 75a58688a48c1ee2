// The helper program on a test desktop of its own: one run over a small clipboard, spawn to
// decoded reply (target: under 30 ms, it runs inside a paste's writer phase); INCR throughput
// from the owner tool (MB/s), the X side alone and the helper end to end with 64 MiB (target:
// the transfer within the 0.75 s conversion deadline); and decoding a 64 MiB reply (target:
// under 150 ms, peak memory under 2.5 times the reply, shown as peak_ratio).
//
// And what a finished read leaves resident in the application (BM_Resident*): the user's
// clipboard read in process as the paste writer reads it and through the helper (70 MiB from
// xclip, past the snapshot's cap; 50 MB and 8 MB from the owner tool; a hung owner), and a
// 4 MiB field read over accessibility. Each reads once per iteration and drops what it read;
// the counters are this process's resident memory (MB) before the first read and after the
// last, and what stayed (retained_mb). The allocator is set up as the application's
// (HeapRelease; VENKAL_BENCH_DEFAULT_HEAP=1: glibc's defaults). Run the Release build: the
// sanitizer's allocator keeps freed memory on purpose.
//
// Needs Xvfb, openbox, xclip and the accessibility bus launcher; says so and measures nothing
// without them.
#include "bench/bench_status.h"
#include "clipboard-support/clipboard_read_reply.h"
#include "clipboard-support/core/xcb_selection_pasteboard.h"
#include "clipboard-support/xcb_clipboard_source.h"
#include "insertion/selection/bounded_input_read_coordinator.h"
#include "insertion/selection/clipboard_read_process.h"
#include "insertion/selection/pasteboard_snapshot.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/system/process/heap_release.h"
#include "platform/system/tasks/wait_for_result.h"
#include "tests/support/desktop/accessibility_desktop_client.h"
#include "tests/support/desktop/clipboard_owner_process.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

struct ReaderBenchDesktop {
    std::unique_ptr<venkal::testing::TestDesktop> desktop;
    QString error;
};

ReaderBenchDesktop& readerBenchDesktop()
{
    static ReaderBenchDesktop made = [] {
        ReaderBenchDesktop bench;
        bench.desktop = std::make_unique<venkal::testing::TestDesktop>();
        if (!bench.desktop->isRunning())
            bench.error = bench.desktop->errorText();
        else
            qputenv("DISPLAY", bench.desktop->displayName());
        return bench;
    }();
    return made;
}

// A memory figure of this process's status (kB): "VmHWM" (the peak), "VmRSS" (resident now).
long readerBenchStatusKilobytes(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Peak resident memory of this process (kB), reset first when `reset`.
long readerBenchPeakKilobytes(bool reset)
{
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    return readerBenchStatusKilobytes("VmHWM");
}

// The owner tool on the bench's desktop, started with `arguments` and holding the clipboard;
// null, with the benchmark skipped, when either is not there.
std::unique_ptr<venkal::testing::ClipboardOwnerProcess> readerBenchOwner(const QStringList& arguments)
{
    ReaderBenchDesktop& bench = readerBenchDesktop();
    if (!bench.error.isEmpty()) {
        venkal::bench::failCase(qPrintable(bench.error));
        return nullptr;
    }
    auto owner = std::make_unique<venkal::testing::ClipboardOwnerProcess>(arguments, bench.desktop->environment());
    if (!owner->waitForEvent(QStringLiteral("owned"))) {
        venkal::bench::failCase("the owner tool did not take the clipboard");
        return nullptr;
    }
    return owner;
}

void BM_HelperSmallClipboardRead(benchmark::State& state)
{
    const std::unique_ptr<venkal::testing::ClipboardOwnerProcess> owner = readerBenchOwner({QStringLiteral("--text"), QStringLiteral("a small clipboard")});
    if (!owner)
        return;
    for (auto _ : state) {
        const auto reply = venkal::ClipboardReadProcess::read<venkal::ClipboardReadReply>(
            {QLatin1String(venkal::ClipboardReadReply::argument), QStringLiteral("CLIPBOARD")}, QStringLiteral(VENKAL_CLIPBOARD_READER), 2.0,
            venkal::ClipboardReadProcess::clipboardReplyByteLimit);
        if (!reply || !reply->complete)
            venkal::bench::failCase("no complete reply");
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_HelperSmallClipboardRead)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_IncrTransferFromTheOwnerTool(benchmark::State& state)
{
    const long bytes = state.range(0);
    const std::unique_ptr<venkal::testing::ClipboardOwnerProcess> owner = readerBenchOwner({QStringLiteral("--incr"), QString::number(bytes)});
    if (!owner)
        return;
    for (auto _ : state) {
        // The helper's own reader: the chunks land in one buffer, no copy into Qt's types.
        venkal::XcbSelectionPasteboard source("CLIPBOARD");
        const auto types = source.itemTypes();
        const auto utf8 = types && !types->empty() ? std::find(types->front().begin(), types->front().end(), "UTF8_STRING") : std::vector<std::string>::const_iterator();
        if (!types || types->empty() || utf8 == types->front().end()) {
            venkal::bench::failCase("no targets");
            break;
        }
        const std::optional<venkal::ClipboardBytes> data
            = source.data(0, int(utf8 - types->front().begin()), venkal::ClipboardReadReply::maximumSnapshotBytes);
        if (!data || std::int64_t(data->size) != bytes)
            venkal::bench::failCase("the transfer did not finish within its deadline");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_IncrTransferFromTheOwnerTool)->Arg(4 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);

// The helper end to end over a 64 MiB INCR clipboard: spawn, transfer, the reply through the
// pipe and its decoding. The first target fills the capture's budget exactly; the next is
// refused on its size hint, so the reply holds the 64 MiB and is incomplete.
void BM_HelperIncrRead(benchmark::State& state)
{
    const long bytes = state.range(0);
    const std::unique_ptr<venkal::testing::ClipboardOwnerProcess> owner = readerBenchOwner({QStringLiteral("--incr"), QString::number(bytes)});
    if (!owner)
        return;
    for (auto _ : state) {
        const auto reply = venkal::ClipboardReadProcess::read<venkal::ClipboardReadReply>(
            {QLatin1String(venkal::ClipboardReadReply::argument), QStringLiteral("CLIPBOARD")}, QStringLiteral(VENKAL_CLIPBOARD_READER), 5.0,
            venkal::ClipboardReadProcess::clipboardReplyByteLimit);
        if (!reply || reply->items.isEmpty() || reply->items[0].isEmpty() || reply->items[0][0].second.size() != bytes)
            venkal::bench::failCase("the helper did not bring the first target whole");
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_HelperIncrRead)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);

// The application's side alone: 64 MiB from a child's pipe into the reply buffer (cat stands
// in for the helper).
void BM_ReadLargeReplyFromAChild(benchmark::State& state)
{
    QTemporaryFile file;
    if (!file.open()) {
        venkal::bench::failCase("no temporary file");
        return;
    }
    file.write(QByteArray(64 << 20, 'r'));
    file.flush();
    for (auto _ : state) {
        const std::optional<QByteArray> bytes = venkal::ClipboardReadProcess::run(
            {file.fileName()}, QStringLiteral("/bin/cat"), 5.0, venkal::ClipboardReadProcess::clipboardReplyByteLimit);
        if (!bytes || bytes->size() != (64 << 20))
            venkal::bench::failCase("the reply did not arrive whole");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_ReadLargeReplyFromAChild)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_DecodeLargeReply(benchmark::State& state)
{
    venkal::ClipboardReadReply reply;
    reply.items = {{{QStringLiteral("UTF8_STRING"), QByteArray(32 << 20, 'a')}, {QStringLiteral("text/html"), QByteArray(32 << 20, 'b')}}};
    reply.complete = true;
    const QByteArray encoded = *reply.encoded();
    reply.items.clear();
    double worstRatio = 0;
    for (auto _ : state) {
        const long before = readerBenchPeakKilobytes(true);
        const auto decoded = venkal::ClipboardReadReply::decode(encoded);
        const long peak = readerBenchPeakKilobytes(false);
        if (!decoded)
            venkal::bench::failCase("the reply did not decode");
        // Peak over the reply itself, the decoded copy included.
        worstRatio = std::max(worstRatio, double(encoded.size() / 1024 + peak - before) / double(encoded.size() / 1024));
    }
    state.counters["peak_ratio"] = worstRatio;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * encoded.size());
}
BENCHMARK(BM_DecodeLargeReply)->Unit(benchmark::kMillisecond)->Iterations(5);

// One read of the clipboard on the snapshot coordinator's worker, as the application makes
// it; what it read is dropped on return. Waits for the worker to be free again.
bool memoryBenchClipboardRead(bool throughHelper, double timeout)
{
    const QByteArray display = qgetenv("DISPLAY");
    std::function<std::optional<venkal::ClipboardReadReply>()> read;
    if (throughHelper) {
        read = [timeout] {
            return venkal::ClipboardReadProcess::read<venkal::ClipboardReadReply>(
                {QLatin1String(venkal::ClipboardReadReply::argument), QStringLiteral("CLIPBOARD")}, QStringLiteral(VENKAL_CLIPBOARD_READER),
                timeout, venkal::ClipboardReadProcess::clipboardReplyByteLimit);
        };
    } else {
        read = [display, timeout] {
            venkal::XcbClipboardSource source("CLIPBOARD", display, timeout);
            return venkal::ClipboardReadReply::capture(source, false);
        };
    }
    const std::optional<std::optional<venkal::ClipboardReadReply>> reply
        = venkal::waitForResult(venkal::PasteboardSnapshot::readCoordinator().read<std::optional<venkal::ClipboardReadReply>>(timeout + 1, read));
    venkal::PasteboardSnapshot::waitForReadsToEnd(std::chrono::seconds(30));
    return reply.has_value();
}

void memoryBenchCounters(benchmark::State& state, double before)
{
    const double after = double(readerBenchStatusKilobytes("VmRSS")) / 1024.0;
    state.counters["rss_before_mb"] = before;
    state.counters["rss_after_mb"] = after;
    state.counters["retained_mb"] = after - before;
}

// Owners of the clipboard, as range(0) picks them.
std::unique_ptr<venkal::testing::XclipClipboardOwner> memoryBenchXclip;
std::unique_ptr<venkal::testing::ClipboardOwnerProcess> memoryBenchOwnerTool;

bool memoryBenchOwn(int owner)
{
    ReaderBenchDesktop& bench = readerBenchDesktop();
    if (!bench.error.isEmpty()) {
        venkal::bench::failCase(qPrintable(bench.error));
        return false;
    }
    memoryBenchXclip.reset();
    memoryBenchOwnerTool.reset();
    // A small clipboard first, read once both ways: threads, connections and libraries are
    // there before the count starts.
    const QList<QStringList> ownerToolArguments {{QStringLiteral("--text"), QStringLiteral("warm-up")}, {},
        {QStringLiteral("--incr"), QStringLiteral("50000000")}, {QStringLiteral("--hung")}, {QStringLiteral("--incr"), QStringLiteral("8000000")}};
    for (const int step : {-1, owner}) {
        if (step == 0) {
            constexpr qint64 kXclipBytes = 73'400'320;
            memoryBenchXclip = std::make_unique<venkal::testing::XclipClipboardOwner>(
                QByteArray("abcdefghijklmnopqrstuvwxyz").repeated(kXclipBytes / 26 + 1).left(kXclipBytes), bench.desktop->environment());
            if (!memoryBenchXclip->waitUntilOwned()) {
                venkal::bench::failCase("xclip did not take the clipboard");
                return false;
            }
            continue;
        }
        memoryBenchOwnerTool = std::make_unique<venkal::testing::ClipboardOwnerProcess>(ownerToolArguments.at(step + 1), bench.desktop->environment());
        if (!memoryBenchOwnerTool->waitForEvent(QStringLiteral("owned"))) {
            venkal::bench::failCase("the owner tool did not take the clipboard");
            return false;
        }
        if (step == -1) {
            if (!memoryBenchClipboardRead(true, 5.0) || !memoryBenchClipboardRead(false, 5.0)) {
                venkal::bench::failCase("the warm-up read failed");
                return false;
            }
            memoryBenchOwnerTool.reset();
        }
    }
    return true;
}

// range(0): 0 = 70 MiB from xclip, 1 = 50 MB from the owner tool, 2 = a hung owner, 3 = 8 MB
// from the owner tool; range(1): 0 = in process as the paste writer reads, 1 = through the
// helper.
void BM_ResidentAfterClipboardRead(benchmark::State& state)
{
    if (!memoryBenchOwn(int(state.range(0))))
        return;
    const double before = double(readerBenchStatusKilobytes("VmRSS")) / 1024.0;
    for (auto _ : state)
        memoryBenchClipboardRead(state.range(1) == 1, state.range(0) == 2 ? 0.75 : 5.0);
    memoryBenchCounters(state, before);
}
BENCHMARK(BM_ResidentAfterClipboardRead)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Iterations(3)->Unit(benchmark::kMillisecond);

// A field holding 4 MiB of text, its value read over accessibility on a worker thread (the
// bus's answer to a text that long takes seconds: the read waits for it). The field is read
// once while it is short, so that the connection and the threads are there before the count.
void BM_ResidentAfterLargeFieldRead(benchmark::State& state)
{
    ReaderBenchDesktop& bench = readerBenchDesktop();
    if (!bench.error.isEmpty()) {
        venkal::bench::failCase(qPrintable(bench.error));
        return;
    }
    venkal::testing::TargetApp app(*bench.desktop);
    QString error;
    if (!app.start() || !app.setText(QStringLiteral("multiLine"), QStringLiteral("short")) || !app.focus(QStringLiteral("multiLine"))) {
        venkal::bench::failCase(qPrintable(app.errorText()));
        return;
    }
    std::shared_ptr<venkal::AtspiAccessibilityClient> client = venkal::testing::connectAccessibilityClient(*bench.desktop, &error);
    std::optional<venkal::AccessibilityElement> field;
    if (client) {
        const auto application = client->applicationElement(app.pid(), std::chrono::seconds(2));
        if (const auto* element = application.value.get<venkal::AccessibilityElement>()) {
            const auto focused = client->copyAttributeValue(*element, QStringLiteral("AXFocusedUIElement"), std::chrono::seconds(2));
            if (const auto* found = focused.value.get<venkal::AccessibilityElement>())
                field = *found;
        }
    }
    if (!field) {
        venkal::bench::failCase("the target application's field cannot be read");
        return;
    }
    qsizetype lastLength = 0;
    const auto readOnce = [&] {
        std::unique_ptr<QThread> worker(QThread::create([&] {
            const venkal::AccessibilityReply reply = client->copyAttributeValue(*field, QStringLiteral("AXValue"), std::chrono::seconds(20));
            const QString* text = reply.value.get<QString>();
            lastLength = text ? text->size() : -1;
        }));
        worker->start();
        worker->wait();
    };
    readOnce();
    if (!app.setText(QStringLiteral("multiLine"), QStringLiteral("lorem ipsum ").repeated(4 * 1024 * 1024 / 12))) {
        venkal::bench::failCase(qPrintable(app.errorText()));
        return;
    }
    const double before = double(readerBenchStatusKilobytes("VmRSS")) / 1024.0;
    for (auto _ : state)
        readOnce();
    memoryBenchCounters(state, before);
    state.counters["value_chars"] = double(lastLength);
}
BENCHMARK(BM_ResidentAfterLargeFieldRead)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // As the application starts; VENKAL_BENCH_DEFAULT_HEAP=1 measures glibc's own behaviour.
    if (!qEnvironmentVariableIsSet("VENKAL_BENCH_DEFAULT_HEAP"))
        venkal::HeapRelease::configure();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    memoryBenchXclip.reset();
    memoryBenchOwnerTool.reset();
    readerBenchDesktop().desktop.reset();
    return status;
}
