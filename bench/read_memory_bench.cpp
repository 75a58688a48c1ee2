// What a finished read leaves resident in the application: the user's clipboard read in
// process as the paste writer reads it (70 MiB from xclip, past the snapshot's cap; 50 MB
// from the owner tool, kept whole), the same clipboard through the helper program, a hung
// clipboard owner, and a 4 MiB field read over accessibility. Each benchmark reads once per
// iteration and drops what it read; the counters are this process's resident memory (MB)
// before the first read and after the last, and what stayed (retained_mb). The allocator is
// set up as the application's (HeapRelease; VENKAL_BENCH_DEFAULT_HEAP=1: glibc's defaults).
// Run the Release build: the sanitizer's allocator keeps freed memory on purpose. Needs Xvfb, openbox, xclip
// and the accessibility bus launcher; says so and measures nothing without them.
#include "clipboard-support/clipboard_read_reply.h"
#include "clipboard-support/xcb_clipboard_source.h"
#include "insertion/focus/accessibility_reader.h"
#include "insertion/selection/bounded_input_read_coordinator.h"
#include "insertion/selection/clipboard_read_process.h"
#include "insertion/selection/pasteboard_snapshot.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/system/heap_release.h"
#include "tests/support/accessibility_desktop_client.h"
#include "tests/support/clipboard_owner_process.h"
#include "tests/support/target_app.h"
#include "tests/support/test_desktop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

struct MemoryBenchDesktop {
    std::unique_ptr<venkal::testing::TestDesktop> desktop;
    QString error;
};

MemoryBenchDesktop& memoryBenchDesktop()
{
    static MemoryBenchDesktop made = [] {
        MemoryBenchDesktop bench;
        bench.desktop = std::make_unique<venkal::testing::TestDesktop>();
        if (!bench.desktop->isRunning())
            bench.error = bench.desktop->errorText();
        else
            qputenv("DISPLAY", bench.desktop->displayName());
        return bench;
    }();
    return made;
}

// This process's resident memory now, in MB.
double memoryBenchResidentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Runs a task on the event loop until it ends.
template <class T> T memoryBenchAwait(QCoro::Task<T> task)
{
    std::optional<T> value;
    QEventLoop loop;
    auto run = [&]() -> QCoro::Task<void> {
        value = co_await std::move(task);
        loop.quit();
    };
    QCoro::Task<void> running = run();
    if (!value)
        loop.exec();
    return std::move(*value);
}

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
        = memoryBenchAwait(venkal::PasteboardSnapshot::readCoordinator().read<std::optional<venkal::ClipboardReadReply>>(timeout + 1, read));
    venkal::PasteboardSnapshot::waitForReadsToEnd(std::chrono::seconds(30));
    return reply.has_value();
}

void memoryBenchCounters(benchmark::State& state, double before)
{
    const double after = memoryBenchResidentMegabytes();
    state.counters["rss_before_mb"] = before;
    state.counters["rss_after_mb"] = after;
    state.counters["retained_mb"] = after - before;
}

// Owners of the clipboard, as range(0) picks them.
std::unique_ptr<venkal::testing::XclipClipboardOwner> memoryBenchXclip;
std::unique_ptr<venkal::testing::ClipboardOwnerProcess> memoryBenchOwnerTool;

bool memoryBenchOwn(benchmark::State& state, int owner)
{
    MemoryBenchDesktop& bench = memoryBenchDesktop();
    if (!bench.error.isEmpty()) {
        state.SkipWithError(qPrintable(bench.error));
        return false;
    }
    memoryBenchXclip.reset();
    memoryBenchOwnerTool.reset();
    // A small clipboard first, read once: threads, connections and libraries are there before
    // the count starts.
    memoryBenchOwnerTool = std::make_unique<venkal::testing::ClipboardOwnerProcess>(
        QStringList {QStringLiteral("--text"), QStringLiteral("warm-up")}, bench.desktop->environment());
    if (!memoryBenchOwnerTool->waitForEvent(QStringLiteral("owned")) || !memoryBenchClipboardRead(true, 5.0) || !memoryBenchClipboardRead(false, 5.0)) {
        state.SkipWithError("the warm-up read failed");
        return false;
    }
    memoryBenchOwnerTool.reset();
    switch (owner) {
    case 0: {
        constexpr qint64 kXclipBytes = 73'400'320;
        memoryBenchXclip = std::make_unique<venkal::testing::XclipClipboardOwner>(
            QByteArray("abcdefghijklmnopqrstuvwxyz").repeated(kXclipBytes / 26 + 1).left(kXclipBytes), bench.desktop->environment());
        if (!memoryBenchXclip->waitUntilOwned()) {
            state.SkipWithError("xclip did not take the clipboard");
            return false;
        }
        return true;
    }
    case 1:
        memoryBenchOwnerTool = std::make_unique<venkal::testing::ClipboardOwnerProcess>(
            QStringList {QStringLiteral("--incr"), QStringLiteral("50000000")}, bench.desktop->environment());
        break;
    case 3:
        memoryBenchOwnerTool = std::make_unique<venkal::testing::ClipboardOwnerProcess>(
            QStringList {QStringLiteral("--incr"), QStringLiteral("8000000")}, bench.desktop->environment());
        break;
    default:
        memoryBenchOwnerTool = std::make_unique<venkal::testing::ClipboardOwnerProcess>(QStringList {QStringLiteral("--hung")}, bench.desktop->environment());
        break;
    }
    if (!memoryBenchOwnerTool->waitForEvent(QStringLiteral("owned"))) {
        state.SkipWithError("the owner tool did not take the clipboard");
        return false;
    }
    return true;
}

// range(0): 0 = 70 MiB from xclip, 1 = 50 MB from the owner tool, 2 = a hung owner, 3 = 8 MB
// from the owner tool.
void BM_InProcessClipboardRead(benchmark::State& state)
{
    if (!memoryBenchOwn(state, int(state.range(0))))
        return;
    const double before = memoryBenchResidentMegabytes();
    for (auto _ : state)
        memoryBenchClipboardRead(false, state.range(0) == 2 ? 0.75 : 5.0);
    memoryBenchCounters(state, before);
}
BENCHMARK(BM_InProcessClipboardRead)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HelperClipboardRead(benchmark::State& state)
{
    if (!memoryBenchOwn(state, int(state.range(0))))
        return;
    const double before = memoryBenchResidentMegabytes();
    for (auto _ : state)
        memoryBenchClipboardRead(true, state.range(0) == 2 ? 0.75 : 5.0);
    memoryBenchCounters(state, before);
}
BENCHMARK(BM_HelperClipboardRead)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(3)->Unit(benchmark::kMillisecond);

// A field holding 4 MiB of text, its value read over accessibility on a worker thread (the
// bus's answer to a text that long takes seconds: the read waits for it). The field is read
// once while it is short, so that the connection and the threads are there before the count.
void BM_LargeFieldRead(benchmark::State& state)
{
    MemoryBenchDesktop& bench = memoryBenchDesktop();
    if (!bench.error.isEmpty()) {
        state.SkipWithError(qPrintable(bench.error));
        return;
    }
    venkal::testing::TargetApp app(*bench.desktop);
    QString error;
    if (!app.start() || !app.setText(QStringLiteral("multiLine"), QStringLiteral("short")) || !app.focus(QStringLiteral("multiLine"))) {
        state.SkipWithError(qPrintable(app.errorText()));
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
        state.SkipWithError("the target application's field cannot be read");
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
        state.SkipWithError(qPrintable(app.errorText()));
        return;
    }
    const double before = memoryBenchResidentMegabytes();
    for (auto _ : state)
        readOnce();
    memoryBenchCounters(state, before);
    state.counters["value_chars"] = double(lastLength);
}
BENCHMARK(BM_LargeFieldRead)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // As the application starts; VENKAL_BENCH_DEFAULT_HEAP=1 measures glibc's own behaviour.
    if (!qEnvironmentVariableIsSet("VENKAL_BENCH_DEFAULT_HEAP"))
        venkal::HeapRelease::configure();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    memoryBenchXclip.reset();
    memoryBenchOwnerTool.reset();
    memoryBenchDesktop().desktop.reset();
    return 0;
}
