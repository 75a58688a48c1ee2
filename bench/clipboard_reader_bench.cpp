// The helper program on a test desktop of its own: one run over a small clipboard, spawn to
// decoded reply (target: under 30 ms, it runs inside a paste's writer phase); INCR throughput
// from the owner tool (MB/s), the X side alone and the helper end to end with 64 MiB (target:
// the transfer within the 0.75 s conversion deadline); and decoding a 64 MiB reply (target:
// under 150 ms, peak memory under 2.5 times the reply, shown as peak_ratio). Needs Xvfb; says so
// and measures nothing without it.
#include "clipboard-support/clipboard_read_reply.h"
#include "clipboard-support/core/xcb_selection_pasteboard.h"
#include "insertion/selection/clipboard_read_process.h"
#include "tests/support/clipboard_owner_process.h"
#include "tests/support/test_desktop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>

namespace {

struct ReaderBenchDesktop {
    std::unique_ptr<venkal::testing::TestDesktop> desktop;
    QString error;
};

ReaderBenchDesktop& readerBenchDesktop()
{
    static ReaderBenchDesktop made = [] {
        ReaderBenchDesktop bench;
        bench.desktop = std::make_unique<venkal::testing::TestDesktop>(
            venkal::testing::TestDesktop::Options {.windowManager = false, .accessibility = false});
        if (!bench.desktop->isRunning())
            bench.error = bench.desktop->errorText();
        else
            qputenv("DISPLAY", bench.desktop->displayName());
        return bench;
    }();
    return made;
}

// Peak resident memory of this process (kB), reset first when `reset`.
long readerBenchPeakKilobytes(bool reset)
{
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// The owner tool on the bench's desktop, started with `arguments` and holding the clipboard;
// null, with the benchmark skipped, when either is not there.
std::unique_ptr<venkal::testing::ClipboardOwnerProcess> readerBenchOwner(benchmark::State& state, const QStringList& arguments)
{
    ReaderBenchDesktop& bench = readerBenchDesktop();
    if (!bench.error.isEmpty()) {
        state.SkipWithError(qPrintable(bench.error));
        return nullptr;
    }
    auto owner = std::make_unique<venkal::testing::ClipboardOwnerProcess>(arguments, bench.desktop->environment());
    if (!owner->waitForEvent(QStringLiteral("owned"))) {
        state.SkipWithError("the owner tool did not take the clipboard");
        return nullptr;
    }
    return owner;
}

void BM_HelperSmallClipboardRead(benchmark::State& state)
{
    const std::unique_ptr<venkal::testing::ClipboardOwnerProcess> owner = readerBenchOwner(state, {QStringLiteral("--text"), QStringLiteral("a small clipboard")});
    if (!owner)
        return;
    for (auto _ : state) {
        const auto reply = venkal::ClipboardReadProcess::read<venkal::ClipboardReadReply>(
            {QLatin1String(venkal::ClipboardReadReply::argument), QStringLiteral("CLIPBOARD")}, QStringLiteral(VENKAL_CLIPBOARD_READER), 2.0,
            venkal::ClipboardReadProcess::clipboardReplyByteLimit);
        if (!reply || !reply->complete)
            state.SkipWithError("no complete reply");
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_HelperSmallClipboardRead)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_IncrTransferFromTheOwnerTool(benchmark::State& state)
{
    const long bytes = state.range(0);
    const std::unique_ptr<venkal::testing::ClipboardOwnerProcess> owner = readerBenchOwner(state, {QStringLiteral("--incr"), QString::number(bytes)});
    if (!owner)
        return;
    for (auto _ : state) {
        // The helper's own reader: the chunks land in one buffer, no copy into Qt's types.
        venkal::XcbSelectionPasteboard source("CLIPBOARD");
        const auto types = source.itemTypes();
        const auto utf8 = types && !types->empty() ? std::find(types->front().begin(), types->front().end(), "UTF8_STRING") : std::vector<std::string>::const_iterator();
        if (!types || types->empty() || utf8 == types->front().end()) {
            state.SkipWithError("no targets");
            break;
        }
        const std::optional<venkal::ClipboardBytes> data
            = source.data(0, int(utf8 - types->front().begin()), venkal::ClipboardReadReply::maximumSnapshotBytes);
        if (!data || std::int64_t(data->size) != bytes)
            state.SkipWithError("the transfer did not finish within its deadline");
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
    const std::unique_ptr<venkal::testing::ClipboardOwnerProcess> owner = readerBenchOwner(state, {QStringLiteral("--incr"), QString::number(bytes)});
    if (!owner)
        return;
    for (auto _ : state) {
        const auto reply = venkal::ClipboardReadProcess::read<venkal::ClipboardReadReply>(
            {QLatin1String(venkal::ClipboardReadReply::argument), QStringLiteral("CLIPBOARD")}, QStringLiteral(VENKAL_CLIPBOARD_READER), 5.0,
            venkal::ClipboardReadProcess::clipboardReplyByteLimit);
        if (!reply || reply->items.isEmpty() || reply->items[0].isEmpty() || reply->items[0][0].second.size() != bytes)
            state.SkipWithError("the helper did not bring the first target whole");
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
        state.SkipWithError("no temporary file");
        return;
    }
    file.write(QByteArray(64 << 20, 'r'));
    file.flush();
    for (auto _ : state) {
        const std::optional<QByteArray> bytes = venkal::ClipboardReadProcess::run(
            {file.fileName()}, QStringLiteral("/bin/cat"), 5.0, venkal::ClipboardReadProcess::clipboardReplyByteLimit);
        if (!bytes || bytes->size() != (64 << 20))
            state.SkipWithError("the reply did not arrive whole");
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
            state.SkipWithError("the reply did not decode");
        // Peak over the reply itself, the decoded copy included.
        worstRatio = std::max(worstRatio, double(encoded.size() / 1024 + peak - before) / double(encoded.size() / 1024));
    }
    state.counters["peak_ratio"] = worstRatio;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * encoded.size());
}
BENCHMARK(BM_DecodeLargeReply)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    readerBenchDesktop().desktop.reset();
    return 0;
}
