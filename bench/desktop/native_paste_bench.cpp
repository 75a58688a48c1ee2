// One result pasted into the test target app's field on a test desktop of its own, with the
// real coordinator, injector, writer, clipboard and XTest keyboard: the writer's own time from
// `execute` to the paste chord's last key event. The chord's 10 ms spacing (three pauses) and
// the wait for the read of the user's clipboard are not the writer's own and are left out of
// the measured time; the counters say where the rest goes. Target: under 60 ms.
//
// Each run starts with another application owning the clipboard ("keep-me"); the confirmation
// and the settlement after the chord run as in the program but are not timed. The writer's
// clipboard promise is Qt's clipboard on the desktop's display, so the program runs twice: the
// outer run makes the desktop and the target app and starts itself again on that desktop,
// where the benchmark runs (as the writer's desktop tests run their harness). Needs Xvfb,
// openbox and the accessibility bus launcher; says so and measures nothing without them.
#include "bench/bench_status.h"
#include "insertion/focus/desktop_focus_workspace.h"
#include "insertion/injector/default_input_capability_classifier.h"
#include "insertion/injector/text_injector.h"
#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "insertion/transport/paste_shortcut_key_resolver.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator.h"
#include "insertion/writeback/identity/expression_writeback_request.h"
#include "insertion/writeback/ledger/writeback_effect_ledger.h"
#include "insertion/writeback/outcome/delivery_receipt.h"
#include "insertion/writeback/outcome/write_attempt_gate.h"
#include "insertion/writer/text_writer_roles.h"
#include "platform/input/synthetic_keyboard.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"

#include "platform/linux/x_input_focus_process.h"

#include "tests/support/desktop/clipboard_owner_process.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QDateTime>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

using namespace venkal;
using PasteBenchClock = std::chrono::steady_clock;

std::int64_t pasteBenchNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(PasteBenchClock::now().time_since_epoch()).count();
}

// The moments of one paste, in steady-clock nanoseconds; written from the GUI thread, the
// clipboard read's worker and the chord's release worker.
struct PasteBenchMarks {
    std::atomic<std::int64_t> executeAt { 0 };
    std::atomic<std::int64_t> executeReturnedAt { 0 };
    std::atomic<std::int64_t> firstFieldRead { 0 };
    std::atomic<std::int64_t> laterFieldReads { 0 };
    std::atomic<int> fieldReadCount { 0 };
    std::atomic<std::int64_t> firstFieldReadEndedAt { 0 };
    std::atomic<std::int64_t> clipboardReadStartedAt { 0 };
    std::atomic<std::int64_t> clipboardReadEndedAt { 0 };
    std::atomic<std::int64_t> keyResolveStartedAt { 0 };
    std::atomic<std::int64_t> keyResolvedAt { 0 };
    std::atomic<std::int64_t> chordPauses { 0 };
    std::atomic<std::int64_t> firstKeyAt { 0 };
    std::atomic<std::int64_t> lastKeyAt { 0 };
    std::atomic<std::int64_t> insidePostKey { 0 };
    std::atomic<int> keyEvents { 0 };
    std::atomic<bool> typed { false };

    void reset()
    {
        for (std::atomic<std::int64_t>* mark : { &executeAt, &executeReturnedAt, &firstFieldRead, &laterFieldReads,
                 &firstFieldReadEndedAt, &clipboardReadStartedAt, &clipboardReadEndedAt, &keyResolveStartedAt, &keyResolvedAt,
                 &chordPauses, &firstKeyAt, &lastKeyAt, &insidePostKey })
            mark->store(0);
        fieldReadCount.store(0);
        keyEvents.store(0);
        typed.store(false);
    }
};

// The session's keyboard, noting every key event the writer posts.
class PasteBenchKeyboard final : public SyntheticKeyboard {
public:
    PasteBenchKeyboard(std::shared_ptr<SyntheticKeyboard> keyboard, PasteBenchMarks& marks)
        : m_keyboard(std::move(keyboard))
        , m_marks(marks)
    { }

    std::optional<std::uint16_t> modifierKeyCode(SyntheticModifier modifier) override { return m_keyboard->modifierKeyCode(modifier); }
    Result<Done, SyntheticKeyError> postKey(std::uint16_t keyCode, bool press) override
    {
        const std::int64_t started = pasteBenchNow();
        auto posted = m_keyboard->postKey(keyCode, press);
        const std::int64_t now = pasteBenchNow();
        m_marks.insidePostKey += now - started;
        std::int64_t none = 0;
        m_marks.firstKeyAt.compare_exchange_strong(none, now);
        m_marks.lastKeyAt.store(now);
        ++m_marks.keyEvents;
        return posted;
    }
    Result<Done, SyntheticKeyError> typeText(const QString& text) override
    {
        m_marks.typed.store(true);
        return m_keyboard->typeText(text);
    }
    void beginTypingRun() override { m_keyboard->beginTypingRun(); }
    void endTypingRun() override { m_keyboard->endTypingRun(); }
    void expectRunText(const QString& text) override { m_keyboard->expectRunText(text); }

private:
    std::shared_ptr<SyntheticKeyboard> m_keyboard;
    PasteBenchMarks& m_marks;
};

// The layout's paste key, noting when the writer asked for it: right after the modifiers
// settled, right before it waits for the clipboard read.
class PasteBenchKeyResolver final : public PasteShortcutKeyResolving {
public:
    PasteBenchKeyResolver(std::shared_ptr<PasteShortcutKeyResolving> resolver, PasteBenchMarks& marks)
        : m_resolver(std::move(resolver))
        , m_marks(marks)
    { }
    std::optional<std::uint16_t> resolvePasteKeyCode() override
    {
        m_marks.keyResolveStartedAt.store(pasteBenchNow());
        const std::optional<std::uint16_t> key = m_resolver->resolvePasteKeyCode();
        m_marks.keyResolvedAt.store(pasteBenchNow());
        return key;
    }

private:
    std::shared_ptr<PasteShortcutKeyResolving> m_resolver;
    PasteBenchMarks& m_marks;
};

// The writer, noting when the coordinator handed it the attempt and when it answered.
class PasteBenchWriter final : public WriteExecuting {
public:
    PasteBenchWriter(std::shared_ptr<WriteExecuting> writer, PasteBenchMarks& marks)
        : m_writer(std::move(writer))
        , m_marks(marks)
    { }
    QCoro::Task<WriteExecutionReceipt> execute(const WritePlan& plan, const std::shared_ptr<WriteAttemptGate>& gate,
        const std::shared_ptr<CorrectionObservationAuthorizationToken>& correctionObservationAuthorization) override
    {
        m_marks.executeAt.store(pasteBenchNow());
        auto executing = m_writer->execute(plan, gate, correctionObservationAuthorization);
        WriteExecutionReceipt receipt = co_await executing;
        m_marks.executeReturnedAt.store(pasteBenchNow());
        co_return receipt;
    }

private:
    std::shared_ptr<WriteExecuting> m_writer;
    PasteBenchMarks& m_marks;
};

// The writer of this run on the desktop it was started on ($DISPLAY, the session bus's
// accessibility bus).
struct PasteBenchDesktop {
    std::shared_ptr<XInputFocusProcess> focus;
    std::shared_ptr<TextInjector> injector;
    std::shared_ptr<ExpressionWritebackCoordinator> coordinator;
    PasteBenchMarks marks;
    QString error;
};

void makePasteBenchWriter(PasteBenchDesktop& bench)
{
    const QByteArray display = qgetenv("DISPLAY");
    bench.focus = std::make_shared<XInputFocusProcess>(display);
    AtspiAccessibilityClient::Options options;
    options.focusedProcessId = [focus = bench.focus] { return focus->processId(); };
    std::shared_ptr<AtspiAccessibilityClient> client = AtspiAccessibilityClient::connectToDesktop(options);
    if (!client) {
        bench.error = QStringLiteral("no accessibility bus on the desktop's session bus");
        return;
    }
    TextInjector::Dependencies injectorDependencies;
    injectorDependencies.accessibilityClient = client;
    injectorDependencies.workspace = std::make_shared<DesktopFocusWorkspace>(
        DesktopFocusWorkspace::Options { display, [] { return true; }, [] { return false; } });
    injectorDependencies.inputTransport = InputTransportTransactionCoordinator::shared();
    bench.injector = std::make_shared<TextInjector>(std::move(injectorDependencies));

    // The program's writer over this desktop; only observers are put around its parts.
    PasteBenchMarks& marks = bench.marks;
    TextWriteCore::Dependencies writer;
    writer.injector = bench.injector.get();
    writer.keyboard = std::make_shared<PasteBenchKeyboard>(
        std::make_shared<XTestSyntheticKeyboard>(XTestSyntheticKeyboard::registrationWith(XRawInputStream::shared(display)), display),
        marks);
    addX11PasteRoad(writer, *bench.injector, display);
    writer.pasteKeyResolver = std::make_shared<PasteBenchKeyResolver>(writer.pasteKeyResolver, marks);
    PasteboardSnapshot::ReadOperation read = writer.clipboardRead;
    writer.clipboardRead = [read, &marks](const QString& name, const QString& type, double timeout,
                               const CancellationToken& cancellation) {
        marks.clipboardReadStartedAt.store(pasteBenchNow());
        std::optional<ClipboardReadReply> reply = read(name, type, timeout, cancellation);
        marks.clipboardReadEndedAt.store(pasteBenchNow());
        return reply;
    };
    TextInjector* injector = bench.injector.get();
    writer.resolveCommitTarget = [injector, &marks](const WritePlan& plan, bool allowingExpectedContentChange) {
        const std::int64_t started = pasteBenchNow();
        ExpressionCommitTargetResult result = injector->resolveExpressionCommitTargetResult(plan, allowingExpectedContentChange);
        const std::int64_t ended = pasteBenchNow();
        if (marks.fieldReadCount++ == 0) {
            marks.firstFieldRead.store(ended - started);
            marks.firstFieldReadEndedAt.store(ended);
        } else {
            marks.laterFieldReads += ended - started;
        }
        return result;
    };
    writer.chordPause = [&marks](std::chrono::milliseconds span) {
        const std::int64_t started = pasteBenchNow();
        std::this_thread::sleep_for(span);
        marks.chordPauses += pasteBenchNow() - started;
    };
    TextWriterRoles roles = makeTextWriterRoles(bench.injector, std::move(writer));
    roles.writer = std::make_shared<PasteBenchWriter>(roles.writer, marks);

    ExpressionWritebackCoordinatorDependencies dependencies;
    dependencies.clock = std::make_shared<SystemExpressionWritebackClock>();
    dependencies.lifecycle = std::make_shared<ClosureExpressionWritebackLifecycleValidator>(
        [](const WritebackEffectKey&) { return ExpressionWritebackLifecycleStatus::active; });
    dependencies.resolver = std::make_shared<DefaultDeliveryTargetResolverRole>();
    dependencies.classifier = std::make_shared<DefaultInputCapabilityClassifier>();
    dependencies.effectLedger = std::make_shared<InMemoryWritebackEffectLedger>();
    dependencies.emergencyStopIsActive = [] { return false; };
    roles.fill(dependencies);
    bench.coordinator = ExpressionWritebackCoordinator::create(std::move(dependencies));
}

PasteBenchDesktop& pasteBenchDesktop()
{
    static PasteBenchDesktop* made = [] {
        auto* bench = new PasteBenchDesktop;
        makePasteBenchWriter(*bench);
        return bench;
    }();
    return *made;
}

// One delivery as a recording's result: the focus guard of the field taken first, as a
// recording start takes it, then the result ready and delivered.
std::optional<DeliveryReceipt> pasteBenchDeliver(PasteBenchDesktop& bench, const QString& text)
{
    ExpressionWritebackRequest request;
    request.sessionID = QUuid::createUuid();
    request.resultText = text;
    TextInjector& injector = *bench.injector;
    injector.beginExpressionWriteback(request.sessionID, std::nullopt);
    if (const auto guard = injector.prepareSystemPasteFocusGuard(request.sessionID, std::nullopt))
        injector.applySystemPasteFocusGuard(injector.acquireSystemPasteFocusGuard(*guard), *guard, std::nullopt, false);
    injector.prepareExpressionWriteback(request.sessionID, std::nullopt);
    request.resultReadyAt = QDateTime::currentDateTimeUtc();
    request.deliveryDeadline = ExpressionWritebackDeadline::startingAt(writebackMonotonicUptimeNanoseconds());

    auto done = std::make_shared<std::optional<DeliveryReceipt>>();
    auto run = [](std::shared_ptr<ExpressionWritebackCoordinator> coordinator, ExpressionWritebackRequest delivered,
                   std::shared_ptr<std::optional<DeliveryReceipt>> out) -> QCoro::Task<void> {
        auto delivering = coordinator->deliver(std::move(delivered));
        *out = co_await delivering;
    };
    auto task = run(bench.coordinator, request, done);
    const auto deadline = PasteBenchClock::now() + std::chrono::seconds(10);
    while (!done->has_value() && PasteBenchClock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    injector.finishExpressionWriteback(request.sessionID);
    return *done;
}

double pasteBenchMilliseconds(std::int64_t nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

void BM_NativePasteExecuteToChordEnd(benchmark::State& state)
{
    PasteBenchDesktop& bench = pasteBenchDesktop();
    if (!bench.coordinator) {
        venkal::bench::failCase(bench.error.toUtf8().constData());
        return;
    }
    PasteBenchMarks& marks = bench.marks;
    const QString text = QStringLiteral("pasted ünïcode 🙂 text");
    double whole = 0, firstRead = 0, laterReads = 0, settle = 0, keyResolve = 0, readWhole = 0, readWait = 0;
    double publishAndCheck = 0, keyPosts = 0, insidePosts = 0, spacing = 0, afterChord = 0;
    int pasted = 0, timed = 0, untimed = 0;
    for (auto _ : state) {
        // A run the writer refused before its chord (a commit lease run out on a loaded
        // desktop) or that typed instead has no paste to time: it is tried again.
        std::optional<DeliveryReceipt> receipt;
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Another application owns the clipboard anew each run: the previous run gave it back.
            testing::ClipboardOwnerProcess owner(
                { QStringLiteral("--text"), QStringLiteral("keep-me") }, QProcessEnvironment::systemEnvironment());
            if (!owner.waitForEvent(QStringLiteral("owned"))) {
                venkal::bench::failCase("the clipboard owner did not take the clipboard");
                return;
            }
            marks.reset();
            receipt = pasteBenchDeliver(bench, text);
            if (!receipt) {
                venkal::bench::failCase("a delivery did not end within 10 s");
                return;
            }
            if (marks.executeAt.load() != 0 && marks.lastKeyAt.load() != 0 && !marks.typed.load())
                break;
            ++untimed;
        }
        if (marks.executeAt.load() == 0 || marks.lastKeyAt.load() == 0 || marks.typed.load()) {
            venkal::bench::failCase("three deliveries in a row pasted nothing");
            return;
        }
        ++timed;
        const std::int64_t span = marks.lastKeyAt.load() - marks.executeAt.load();
        const std::int64_t wait = std::max<std::int64_t>(0, marks.clipboardReadEndedAt.load() - marks.keyResolvedAt.load());
        const std::int64_t own = span - marks.chordPauses.load() - wait;
        state.SetIterationTime(double(own) / 1e9);
        whole += pasteBenchMilliseconds(span);
        firstRead += pasteBenchMilliseconds(marks.firstFieldRead.load());
        laterReads += pasteBenchMilliseconds(marks.laterFieldReads.load());
        settle += pasteBenchMilliseconds(marks.keyResolveStartedAt.load() - marks.firstFieldReadEndedAt.load());
        keyResolve += pasteBenchMilliseconds(marks.keyResolvedAt.load() - marks.keyResolveStartedAt.load());
        readWhole += pasteBenchMilliseconds(marks.clipboardReadEndedAt.load() - marks.clipboardReadStartedAt.load());
        readWait += pasteBenchMilliseconds(wait);
        publishAndCheck += pasteBenchMilliseconds(
            marks.firstKeyAt.load() - marks.keyResolvedAt.load() - wait - marks.laterFieldReads.load());
        keyPosts += pasteBenchMilliseconds(marks.lastKeyAt.load() - marks.firstKeyAt.load() - marks.chordPauses.load());
        spacing += pasteBenchMilliseconds(marks.chordPauses.load());
        insidePosts += pasteBenchMilliseconds(marks.insidePostKey.load());
        afterChord += pasteBenchMilliseconds(marks.executeReturnedAt.load() - marks.lastKeyAt.load());
        pasted += receipt->writeCount == 1 ? 1 : 0;
    }
    const double runs = std::max(timed, 1);
    state.counters["timed"] = timed;
    state.counters["written"] = pasted;
    state.counters["retried"] = untimed;
    state.counters["whole_ms"] = whole / runs;
    state.counters["field_read_1_ms"] = firstRead / runs;
    state.counters["field_read_2_ms"] = laterReads / runs;
    state.counters["settle_ms"] = settle / runs;
    state.counters["paste_key_ms"] = keyResolve / runs;
    state.counters["publish_check_ms"] = publishAndCheck / runs;
    state.counters["key_posts_ms"] = keyPosts / runs;
    state.counters["in_post_key_ms"] = insidePosts / runs;
    state.counters["clip_read_ms"] = readWhole / runs;
    state.counters["clip_wait_ms"] = readWait / runs;
    state.counters["spacing_ms"] = spacing / runs;
    state.counters["after_chord_ms"] = afterChord / runs;
}
BENCHMARK(BM_NativePasteExecuteToChordEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

constexpr const char* kPasteBenchOnDesktop = "VENKAL_NATIVE_PASTE_BENCH_ON_DESKTOP";

// The outer run: the desktop with the target app's field focused, and this program again on it.
int runPasteBenchDesktop(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    testing::TestDesktop desktop;
    QString problem = desktop.errorText();
    std::unique_ptr<testing::TargetApp> app;
    if (problem.isEmpty()) {
        const testing::DesktopToolRun layout = desktop.setxkbmap({ QStringLiteral("us") });
        if (!layout.succeeded())
            problem = layout.description;
    }
    if (problem.isEmpty()) {
        app = std::make_unique<testing::TargetApp>(desktop);
        if (!app->start() || !app->focus(QStringLiteral("singleLine")))
            problem = app->errorText();
    }
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "native paste bench: no test desktop: %s\n", qPrintable(problem));
        return 1;
    }
    return testing::runThisProgramAgainOnDesktop(desktop, kPasteBenchOnDesktop);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty(kPasteBenchOnDesktop))
        return runPasteBenchDesktop(argc, argv);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
