#include "dictation/writeback/interaction_anchor_handler.h"
#include "dictation/writeback/interaction_anchor_monitors.h"
#include "dictation/writeback/interaction_anchor_search_service.h"

#include "app/hub/hub_recording_state.h"
#include "app/shortcuts/hotkey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace venkal {
namespace {

const QDateTime anchorNow = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
constexpr qint64 anchorOwnPID = 4242;
constexpr qint64 anchorOtherPID = 77;

// The search service of a later subsystem, scripted: it reports a frontmost application,
// captures an identity unless told not to, and keeps every submitted search for the test to
// run (or not) as the coordinator would.
class ScriptedAnchorSearch final : public InteractionAnchorSearchService {
public:
    struct Submission {
        bool authorizesDestination = false;
        std::function<bool()> isCurrent;
        std::function<InteractionAnchorDiscovery()> search;
        std::function<void(const InteractionAnchorDiscovery&)> publish;

        // Runs the search the way the coordinator does: checked before and after.
        void run() const
        {
            if (!isCurrent())
                return;
            const InteractionAnchorDiscovery discovery = search();
            if (isCurrent())
                publish(discovery);
        }
    };

    std::optional<FrontmostApplication> frontmostApplication() const override { return frontmost; }
    std::optional<InteractionAnchorSearchIdentity> captureInteractionAnchorSearchIdentity(
        const std::optional<QPointF>& location, bool followsFocusNavigation) override
    {
        captures.append(QStringLiteral("%1/%2").arg(location ? "at" : "none", followsFocusNavigation ? "nav" : "plain"));
        if (!capturesIdentity || !frontmost)
            return std::nullopt;
        return InteractionAnchorSearchIdentity { frontmost->processIdentifier, {} };
    }
    InteractionAnchorDiscovery discoverInteractionAnchor(const InteractionAnchorSearchIdentity&,
        InteractionAnchorKind, const QDateTime& recordedAt, const std::optional<QUuid>&) override
    {
        InteractionAnchorDiscovery result = discovery;
        if (result.anchor)
            result.anchor->recordedAt = recordedAt;
        return result;
    }
    void submit(bool authorizesDestination, std::function<bool()> isCurrent,
        std::function<InteractionAnchorDiscovery()> search,
        std::function<void(const InteractionAnchorDiscovery&)> publish) override
    {
        submissions.push_back({ authorizesDestination, std::move(isCurrent), std::move(search), std::move(publish) });
    }
    void invalidate() override { ++invalidations; }

    std::optional<FrontmostApplication> frontmost = FrontmostApplication { anchorOtherPID, QStringLiteral("org.example.editor") };
    bool capturesIdentity = true;
    InteractionAnchorDiscovery discovery;
    std::vector<Submission> submissions;
    QStringList captures;
    int invalidations = 0;
};

InteractionAnchorSnapshot anchorAt(const QDateTime& at, InteractionAnchorKind kind, const QString& bundle = {})
{
    InteractionAnchorSnapshot anchor;
    anchor.recordedAt = at;
    anchor.kind = kind;
    if (!bundle.isEmpty())
        anchor.appBundleIdentifier = bundle;
    return anchor;
}

InteractionAnchorEvent keyPress(quint32 keyCode, quint32 modifiers = 0)
{
    return { InteractionAnchorKind::keyDown, keyCode, modifiers, std::nullopt };
}
InteractionAnchorEvent mousePress()
{
    return { InteractionAnchorKind::mouseDown, std::nullopt, 0, QPointF(10, 20) };
}

class InteractionAnchorTest : public ::testing::Test {
public: // the table of cases below arranges the fixture from lambdas
    InteractionAnchorTest()
    {
        InteractionAnchorHandler::Dependencies dependencies;
        dependencies.recording = &recording;
        dependencies.search = &search;
        dependencies.now = [this] { return now; };
        dependencies.eventMatchesVenkalHotkey
            = [](quint32 keyCode, quint32 modifiers) { return keyCode == 8 && modifiers == Hotkey::option; };
        dependencies.ownProcessIdentifier = anchorOwnPID;
        dependencies.ownBundleIdentifier = QStringLiteral("com.olvo.venkal.agent");
        handler = std::make_unique<InteractionAnchorHandler>(std::move(dependencies));
    }

    QDateTime now = anchorNow;
    HubRecordingState recording;
    ScriptedAnchorSearch search;
    std::unique_ptr<InteractionAnchorHandler> handler;
};

TEST_F(InteractionAnchorTest, PressesThatCannotNameATargetInvalidateTheSearches)
{
    struct Case {
        const char* name;
        std::function<void(InteractionAnchorTest&)> arrange;
        InteractionAnchorEvent event;
    };
    const std::vector<Case> cases {
        { "suppressed", [](InteractionAnchorTest& t) { t.recording.suppressInteractionAnchorCapture(0.35, t.now); },
            keyPress(38) },
        { "ownShortcut", [](InteractionAnchorTest&) {}, keyPress(8, Hotkey::option) },
        { "noFrontmost", [](InteractionAnchorTest& t) { t.search.frontmost.reset(); }, mousePress() },
        { "ownProcessFrontmost",
            [](InteractionAnchorTest& t) { t.search.frontmost = FrontmostApplication { anchorOwnPID, QStringLiteral("x") }; },
            mousePress() },
        { "ownBundleFrontmost",
            [](InteractionAnchorTest& t) {
                t.search.frontmost = FrontmostApplication { 9, QStringLiteral("com.olvo.venkal.agent") };
            },
            keyPress(38) },
        { "noIdentity", [](InteractionAnchorTest& t) { t.search.capturesIdentity = false; }, keyPress(38) },
    };
    for (const Case& testCase : cases) {
        InteractionAnchorTest& fresh = *this;
        fresh.search = ScriptedAnchorSearch();
        fresh.recording.setSuppressedInteractionAnchorUntil(std::nullopt);
        testCase.arrange(fresh);
        const quint64 revisionBefore = recording.interactionAnchorEventRevision();
        handler->handleInteractionAnchorEvent(testCase.event, now);
        EXPECT_EQ(search.invalidations, 1) << testCase.name;
        EXPECT_TRUE(search.submissions.empty()) << testCase.name;
        EXPECT_EQ(recording.interactionAnchorEventRevision(), revisionBefore + 1) << testCase.name;
    }
}

TEST_F(InteractionAnchorTest, OnlyClicksAndFocusMovesMayNameADestination)
{
    handler->handleInteractionAnchorEvent(mousePress(), now);
    handler->handleInteractionAnchorEvent(keyPress(48), now); // Tab
    handler->handleInteractionAnchorEvent(keyPress(37, Hotkey::command), now); // Command-L
    handler->handleInteractionAnchorEvent(keyPress(37), now); // plain L
    ASSERT_EQ(search.submissions.size(), 4u);
    EXPECT_TRUE(search.submissions[0].authorizesDestination);
    EXPECT_TRUE(search.submissions[1].authorizesDestination);
    EXPECT_TRUE(search.submissions[2].authorizesDestination);
    EXPECT_FALSE(search.submissions[3].authorizesDestination);
    EXPECT_EQ(search.captures, (QStringList { "at/plain", "none/nav", "none/nav", "none/plain" }));
}

TEST_F(InteractionAnchorTest, PublishesNewerAnchorsAndKeepsTheMouseAnchorApart)
{
    search.discovery.anchor = anchorAt({}, InteractionAnchorKind::mouseDown);
    handler->handleInteractionAnchorEvent(mousePress(), now);
    search.submissions.back().run();
    ASSERT_TRUE(recording.lastInteractionAnchor());
    EXPECT_EQ(recording.lastMouseInteractionAnchor(), recording.lastInteractionAnchor());

    // An older key press finishing late does not replace the newer anchor.
    search.discovery.anchor = anchorAt({}, InteractionAnchorKind::keyDown);
    handler->handleInteractionAnchorEvent(keyPress(38), now.addSecs(-5));
    search.submissions.back().run();
    EXPECT_EQ(recording.lastInteractionAnchor()->kind, InteractionAnchorKind::mouseDown);

    handler->handleInteractionAnchorEvent(keyPress(38), now.addSecs(1));
    search.submissions.back().run();
    EXPECT_EQ(recording.lastInteractionAnchor()->kind, InteractionAnchorKind::keyDown);
    EXPECT_EQ(recording.lastMouseInteractionAnchor()->kind, InteractionAnchorKind::mouseDown);
}

TEST_F(InteractionAnchorTest, AReCaptureIsKeptOnlyWhenNoNewerEventArrived)
{
    PendingExpressionMouseAnchorRecapture recapture;
    recapture.windowTitle = QStringLiteral("Draft");
    search.discovery.pendingRecapture = recapture;

    handler->handleInteractionAnchorEvent(mousePress(), now);
    search.submissions.back().run();
    EXPECT_EQ(recording.pendingExpressionMouseAnchorRecapture(), recapture);

    handler->handleInteractionAnchorEvent(mousePress(), now); // clears it, and searches again
    EXPECT_EQ(recording.pendingExpressionMouseAnchorRecapture(), std::nullopt);
    const auto stale = search.submissions.back();
    search.capturesIdentity = false;
    handler->handleInteractionAnchorEvent(keyPress(38), now); // a newer event
    stale.run();
    EXPECT_EQ(recording.pendingExpressionMouseAnchorRecapture(), std::nullopt);
}

TEST_F(InteractionAnchorTest, ASearchStopsBeingCurrentWhenTheSessionOrTheFrontmostProcessChanges)
{
    handler->handleInteractionAnchorEvent(mousePress(), now);
    const auto sessionless = search.submissions.back();
    EXPECT_TRUE(sessionless.isCurrent());

    RecordingSession session;
    session.id = QUuid::createUuid();
    recording.setSession(session);
    EXPECT_FALSE(sessionless.isCurrent()) << "a session appeared";

    handler->handleInteractionAnchorEvent(mousePress(), now);
    const auto withSession = search.submissions.back();
    EXPECT_TRUE(withSession.isCurrent());
    session.writebackGeneration = 3;
    recording.setSession(session);
    EXPECT_FALSE(withSession.isCurrent()) << "another writeback generation";

    handler->handleInteractionAnchorEvent(mousePress(), now);
    const auto frontmostChanges = search.submissions.back();
    search.frontmost = FrontmostApplication { anchorOtherPID + 1, QStringLiteral("org.example.other") };
    EXPECT_FALSE(frontmostChanges.isCurrent());
}

TEST_F(InteractionAnchorTest, TheCurrentAnchorIsAtMostAMinuteOldAndPrefersTheMouseInOneApplication)
{
    const QString preferred = InteractionAnchorHandler::mouseAnchorPreferredBundleIdentifier;
    recording.setLastInteractionAnchor(anchorAt(now.addSecs(-61), InteractionAnchorKind::keyDown));
    EXPECT_EQ(handler->currentInteractionAnchor(now), std::nullopt);
    recording.setLastInteractionAnchor(anchorAt(now.addSecs(-60), InteractionAnchorKind::keyDown));
    EXPECT_TRUE(handler->currentInteractionAnchor(now));

    recording.setLastMouseInteractionAnchor(anchorAt(now.addSecs(-30), InteractionAnchorKind::mouseDown, preferred));
    recording.setLastInteractionAnchor(anchorAt(now.addSecs(-5), InteractionAnchorKind::keyDown, preferred));
    EXPECT_EQ(handler->currentInteractionAnchor(now)->kind, InteractionAnchorKind::keyDown);
    search.frontmost = FrontmostApplication { anchorOtherPID, preferred };
    EXPECT_EQ(handler->currentInteractionAnchor(now)->kind, InteractionAnchorKind::mouseDown);
}

TEST_F(InteractionAnchorTest, EscapeGoesToTheDispatcherAndEveryGlobalPressIsMarkedHandled)
{
    bool cancels = true;
    int dispatched = 0;
    InteractionAnchorMonitors::Dependencies dependencies;
    dependencies.handler = handler.get();
    dependencies.recording = &recording;
    dependencies.takeEscape = [&] {
        ++dispatched;
        return cancels;
    };
    dependencies.invalidateSearches = [&] { search.invalidate(); };
    dependencies.keyCodeForKeycode = [](quint32 keycode) -> std::optional<quint32> {
        return keycode == 9 ? std::optional<quint32>(53) : std::optional<quint32>(38);
    };
    InteractionAnchorMonitors monitors(std::move(dependencies));

    // Revisions handled out of order only move the mark over an unbroken run.
    monitors.handleGlobalKeyPress(9, now, 2);
    EXPECT_EQ(recording.handledExpressionWritebackInteractionRevision(), 0u);
    EXPECT_EQ(dispatched, 1);
    EXPECT_EQ(search.invalidations, 1);
    EXPECT_TRUE(search.submissions.empty()) << "a cancelling Escape is no anchor";

    monitors.handleGlobalMousePress(now, 1);
    EXPECT_EQ(recording.handledExpressionWritebackInteractionRevision(), 2u);
    EXPECT_EQ(search.submissions.size(), 1u);

    // With nothing to cancel, Escape is an ordinary key press.
    cancels = false;
    monitors.handleGlobalKeyPress(9, now, 3);
    EXPECT_EQ(search.submissions.size(), 2u);
    monitors.handleGlobalPressSkipped(4);
    EXPECT_EQ(recording.handledExpressionWritebackInteractionRevision(), 4u);
}

// Escape while one of our menus is open (a kept row's actions opened during a take) closes the
// menu, read from our window or from the desktop's stream, and the take runs on.
TEST_F(InteractionAnchorTest, EscapeWithOneOfOurMenusOpenClosesItAndCancelsNothing)
{
    ASSERT_TRUE(qobject_cast<QApplication*>(QCoreApplication::instance()));
    int cancelled = 0;
    InteractionAnchorMonitors::Dependencies dependencies;
    dependencies.handler = handler.get();
    dependencies.recording = &recording;
    dependencies.takeEscape = [&] {
        ++cancelled;
        return true;
    };
    dependencies.keyCodeForKeycode = [](quint32 keycode) -> std::optional<quint32> {
        return keycode == 9 ? std::optional<quint32>(53) : std::optional<quint32>(38);
    };
    InteractionAnchorMonitors monitors(std::move(dependencies));
    monitors.install();

    QMenu menu;
    menu.addAction(QStringLiteral("Send again"));
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &menu && menu.windowHandle(); }, 10000));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(menu.windowHandle(), &escape);
    EXPECT_EQ(cancelled, 0) << "Escape in the menu cancelled the take";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }, 10000));

    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &menu; }, 10000));
    monitors.handleGlobalKeyPress(9, now, 1);
    EXPECT_EQ(cancelled, 0) << "the desktop's Escape cancelled the take under our menu";
    EXPECT_FALSE(menu.isVisible()) << "the menu stays open over the take";

    monitors.handleGlobalKeyPress(9, now, 2);
    EXPECT_EQ(cancelled, 1) << "with no menu open, Escape no longer cancels";
}

TEST(InteractionObservedDateTest, MovesTheDateByThePressAgeUnlessTheServerClockIsNotOurs)
{
    const struct {
        const char* name;
        quint32 serverTime;
        quint64 monotonicMs;
        qint64 expectedOffsetMs;
    } cases[] = {
        { "halfASecondAheadIsUsed", 10'500, 10'000, 500 },
        { "twoSecondsAheadIsNotOurs", 12'000, 10'000, 0 },
        { "aSecondAgo", 9'000, 10'000, -1000 },
        { "acrossTheWrap", 0xFFFFFF00u, 0x1'0000'0100ull, -512 },
        { "fromAnotherMachine", 1'000, 900'000, 0 },
        { "noTime", 0, 10'000, 0 },
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(expressionWritebackObservedDate(testCase.serverTime, anchorNow, testCase.monotonicMs),
            anchorNow.addMSecs(testCase.expectedOffsetMs))
            << testCase.name;
    }
}

} // namespace
} // namespace venkal
