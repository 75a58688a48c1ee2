#include "insertion/selection/ax_selection_read_worker.h"

#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace venkal {
namespace {

constexpr std::int32_t kSelectionTargetProcess = 4242;
constexpr std::int32_t kSelectionOwnProcess = 77;

// A desktop played by the test: one application with a focused field, its window and the
// selection; the test moves things between the worker's two observations.
class ScriptedSelectionAccess final : public AXSelectionAccess {
public:
    bool trusted = true;
    std::optional<std::int32_t> focused = kSelectionTargetProcess;
    std::optional<AccessibilityElement> element = AccessibilityElement {QStringLiteral(":1.5"), QStringLiteral("/field")};
    std::optional<AccessibilityElement> elementWindow = AccessibilityElement {QStringLiteral(":1.5"), QStringLiteral("/window")};
    std::optional<AccessibilityElement> focusedWindow = AccessibilityElement {QStringLiteral(":1.5"), QStringLiteral("/window")};
    std::optional<QString> text;
    std::optional<AccessibilityRange> range = AccessibilityRange {3, 0};
    std::optional<std::int32_t> elementProcess = kSelectionTargetProcess;
    // The application is on the accessibility bus; the X server names its focused window.
    bool onBus = true;
    std::optional<FocusedClientWindow> clientWindow = FocusedClientWindow {0x400007, kSelectionTargetProcess};
    // Runs when the selected text is read: between the two observations.
    std::function<void()> whileReadingText;
    std::atomic<int> blockMilliseconds {0};

    bool isProcessTrusted() override { return trusted; }
    std::optional<std::int32_t> focusedProcessID() override
    {
        if (blockMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(blockMilliseconds.load()));
        return focused;
    }
    std::optional<AccessibilityElement> applicationElement(std::int32_t) override
    {
        if (!onBus)
            return std::nullopt;
        return AccessibilityElement {QStringLiteral(":1.5"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    }
    std::optional<FocusedClientWindow> focusedClientWindow() override { return clientWindow; }
    std::optional<AccessibilityElement> elementAttribute(const QString& attribute, const AccessibilityElement&) override
    {
        if (attribute == QLatin1String("AXFocusedUIElement"))
            return element;
        if (attribute == QLatin1String("AXWindow"))
            return elementWindow;
        return focusedWindow;
    }
    std::optional<std::int32_t> processOfElement(const AccessibilityElement&) override { return elementProcess; }
    std::optional<QString> selectedText(const AccessibilityElement&) override
    {
        if (whileReadingText)
            whileReadingText();
        return text;
    }
    std::optional<AccessibilityRange> selectedRange(const AccessibilityElement&) override { return range; }
};

using ProbeKind = SelectedTextProbeResult::Kind;

TEST(AXSelectionWorkerState, TheProbeTellsASelectionFromACaretFromNothingUsable)
{
    struct ProbeCase {
        const char* name;
        std::function<void(ScriptedSelectionAccess&)> setUp;
        std::optional<SelectedTextProbeResult> raw;
        std::optional<SelectedTextProbeResult> trimmed;
    };
    const QList<ProbeCase> cases = {
        {"a selection", [](ScriptedSelectionAccess& a) { a.text = QStringLiteral("  picked\n"); a.range = AccessibilityRange {1, 9}; },
            SelectedTextProbeResult {ProbeKind::selected, QStringLiteral("  picked\n")}, SelectedTextProbeResult {ProbeKind::selected, QStringLiteral("picked")}},
        {"a caret", [](ScriptedSelectionAccess&) { }, SelectedTextProbeResult {ProbeKind::noSelection, {}}, SelectedTextProbeResult {ProbeKind::noSelection, {}}},
        {"whitespace selected", [](ScriptedSelectionAccess& a) { a.text = QStringLiteral("  "); a.range = AccessibilityRange {0, 2}; },
            SelectedTextProbeResult {}, SelectedTextProbeResult {}},
        {"a caret at a negative place", [](ScriptedSelectionAccess& a) { a.range = AccessibilityRange {-1, 0}; }, SelectedTextProbeResult {}, SelectedTextProbeResult {}},
        {"not trusted", [](ScriptedSelectionAccess& a) { a.trusted = false; a.text = QStringLiteral("x"); }, SelectedTextProbeResult {}, SelectedTextProbeResult {}},
        {"another process has the focus", [](ScriptedSelectionAccess& a) { a.focused = 9; }, SelectedTextProbeResult {}, SelectedTextProbeResult {}},
        {"the helper reads no focus", [](ScriptedSelectionAccess& a) { a.focused = std::nullopt; }, SelectedTextProbeResult {}, SelectedTextProbeResult {}},
        {"the element is another process's", [](ScriptedSelectionAccess& a) { a.elementProcess = 9; }, SelectedTextProbeResult {}, SelectedTextProbeResult {}},
        {"no element, only a window", [](ScriptedSelectionAccess& a) { a.element = std::nullopt; }, SelectedTextProbeResult {}, SelectedTextProbeResult {}},
        {"the selection moves while read", [](ScriptedSelectionAccess& a) {
             a.text = QStringLiteral("old");
             a.whileReadingText = [&a] { a.range = AccessibilityRange {0, 7}; };
         },
            std::nullopt, std::nullopt},
    };
    for (const ProbeCase& probeCase : cases) {
        SCOPED_TRACE(probeCase.name);
        for (const bool preserveRawText : {true, false}) {
            auto access = std::make_shared<ScriptedSelectionAccess>();
            probeCase.setUp(*access);
            AXSelectionWorkerState state(access, kSelectionOwnProcess);
            EXPECT_EQ(state.probe(kSelectionTargetProcess, preserveRawText), preserveRawText ? probeCase.raw : probeCase.trimmed);
        }
    }
    auto access = std::make_shared<ScriptedSelectionAccess>();
    AXSelectionWorkerState state(access, kSelectionTargetProcess);
    EXPECT_EQ(state.probe(kSelectionTargetProcess, true), SelectedTextProbeResult {}) << "our own process is never read";
}

// An application without accessibility (started so, or built without it) has no element to
// lease: its focused X window and its process stand for the field. The probe has nothing to
// read there and so lets the copy run; the lease holds while that window of that process keeps
// the focus.
TEST(AXSelectionWorkerState, AnApplicationOffTheBusIsLeasedByItsWindowAndProcess)
{
    auto access = std::make_shared<ScriptedSelectionAccess>();
    access->onBus = false;
    AXSelectionWorkerState state(access, kSelectionOwnProcess);
    EXPECT_EQ(state.probe(kSelectionTargetProcess, false), SelectedTextProbeResult {});
    const std::optional<ClipboardSelectionTargetLease> lease = state.captureTarget(kSelectionTargetProcess);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->processID, kSelectionTargetProcess);
    EXPECT_TRUE(state.isCurrent(*lease));

    struct MoveCase {
        const char* name;
        std::function<void(ScriptedSelectionAccess&)> move;
    };
    const MoveCase moves[] = {
        {"another window of the process", [](ScriptedSelectionAccess& a) { a.clientWindow->window = 0x400020; }},
        {"another process's window", [](ScriptedSelectionAccess& a) { a.clientWindow = FocusedClientWindow {0x600003, 9}; }},
        {"no window known", [](ScriptedSelectionAccess& a) { a.clientWindow.reset(); }},
        {"the application joined the bus", [](ScriptedSelectionAccess& a) { a.onBus = true; }},
        {"another process has the focus", [](ScriptedSelectionAccess& a) { a.focused = 9; }},
        {"not trusted", [](ScriptedSelectionAccess& a) { a.trusted = false; }},
    };
    for (const MoveCase& moveCase : moves) {
        SCOPED_TRACE(moveCase.name);
        ScriptedSelectionAccess& scripted = *access;
        const std::optional<FocusedClientWindow> window = scripted.clientWindow;
        const std::optional<std::int32_t> focused = scripted.focused;
        moveCase.move(scripted);
        EXPECT_FALSE(state.isCurrent(*lease));
        scripted.clientWindow = window;
        scripted.focused = focused;
        scripted.onBus = false;
        scripted.trusted = true;
        EXPECT_TRUE(state.isCurrent(*lease));
    }

    // The window the X server names must be the one of the process asked about.
    access->clientWindow = FocusedClientWindow {0x600003, 9};
    EXPECT_FALSE(state.captureTarget(kSelectionTargetProcess));
}

TEST(AXSelectionWorkerState, OnlyTheLatestLeaseIsCurrentAndOnlyWhileNothingMoved)
{
    auto access = std::make_shared<ScriptedSelectionAccess>();
    AXSelectionWorkerState state(access, kSelectionOwnProcess);
    const std::optional<ClipboardSelectionTargetLease> first = state.captureTarget(kSelectionTargetProcess);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->processID, kSelectionTargetProcess);
    EXPECT_TRUE(state.isCurrent(*first));
    EXPECT_FALSE(state.isCurrent(ClipboardSelectionTargetLease {first->id, 9}));

    access->range = AccessibilityRange {3, 2};
    EXPECT_FALSE(state.isCurrent(*first)) << "the selection changed";
    access->range = AccessibilityRange {3, 0};
    EXPECT_TRUE(state.isCurrent(*first));
    access->elementWindow = std::nullopt;
    access->focusedWindow = AccessibilityElement {QStringLiteral(":1.5"), QStringLiteral("/other-window")};
    EXPECT_FALSE(state.isCurrent(*first)) << "the window changed";
    access->elementWindow = AccessibilityElement {QStringLiteral(":1.5"), QStringLiteral("/window")};

    const std::optional<ClipboardSelectionTargetLease> second = state.captureTarget(kSelectionTargetProcess);
    ASSERT_TRUE(second);
    EXPECT_FALSE(state.isCurrent(*first));
    EXPECT_TRUE(state.isCurrent(*second));
    access->focused = 9;
    EXPECT_EQ(state.captureTarget(kSelectionTargetProcess), std::nullopt);
    access->focused = kSelectionTargetProcess;
    EXPECT_FALSE(state.isCurrent(*second)) << "a failed capture ends the earlier lease";

    // Without a focused element, the application's focused window is the target.
    access->element = std::nullopt;
    const std::optional<ClipboardSelectionTargetLease> windowOnly = state.captureTarget(kSelectionTargetProcess);
    ASSERT_TRUE(windowOnly);
    EXPECT_TRUE(state.isCurrent(*windowOnly));
    access->element = AccessibilityElement {QStringLiteral(":1.5"), QStringLiteral("/field")};
    EXPECT_FALSE(state.isCurrent(*windowOnly));
}

TEST(AXSelectionReadWorker, ReadsAreBoundedAndOneAtATime)
{
    auto access = std::make_shared<ScriptedSelectionAccess>();
    access->text = QStringLiteral("word");
    access->range = AccessibilityRange {0, 4};
    AXSelectionReadWorker worker(access, 0.2, kSelectionOwnProcess);
    const auto probed = testing::resultOf(worker.probe(kSelectionTargetProcess, false));
    ASSERT_TRUE(probed && *probed);
    EXPECT_EQ((*probed)->text, QStringLiteral("word"));
    const std::optional<ClipboardSelectionTargetLease> lease = testing::resultOf(worker.captureTarget(kSelectionTargetProcess));
    ASSERT_TRUE(lease);
    EXPECT_TRUE(testing::resultOf(worker.isCurrent(*lease)));
    EXPECT_FALSE(testing::resultOf(worker.isCurrent(*lease, 0.0)));

    // A stalled desktop: no answer past the budget, and a busy worker refuses the next read.
    access->blockMilliseconds = 600;
    const auto stalledAt = std::chrono::steady_clock::now();
    EXPECT_EQ(testing::resultOf(worker.probe(kSelectionTargetProcess, false)), std::nullopt);
    EXPECT_FALSE(testing::resultOf(worker.isCurrent(*lease, 5.0)));
    access->blockMilliseconds = 0;
    ASSERT_TRUE(testing::waitUntil([&] { return std::chrono::steady_clock::now() - stalledAt > std::chrono::milliseconds(900); },
        "the stalled read returning"));
    EXPECT_TRUE(testing::resultOf(worker.isCurrent(*lease)));
}

} // namespace
} // namespace venkal
