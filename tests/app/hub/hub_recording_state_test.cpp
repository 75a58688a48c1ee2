#include "app/hub/hub_recording_state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace venkal {
namespace {

using Signal = void (HubRecordingState::*)();

const QDateTime kNow = QDateTime::fromString(QStringLiteral("2025-03-01T10:00:00Z"), Qt::ISODate);

RecordingSession sessionWithID(const QUuid& id)
{
    RecordingSession session;
    session.id = id;
    return session;
}

InteractionAnchorSnapshot anchor(InteractionAnchorKind kind, const QDateTime& recordedAt)
{
    InteractionAnchorSnapshot snapshot;
    snapshot.kind = kind;
    snapshot.recordedAt = recordedAt;
    snapshot.appBundleIdentifier = QStringLiteral("org.example.editor");
    return snapshot;
}

TEST(HubRecordingState, StartsFromTheInitialValues)
{
    HubRecordingState state;
    HubRecordingState other;

    EXPECT_FALSE(state.session());
    EXPECT_FALSE(state.recordingStartupID());
    EXPECT_FALSE(state.recordingAutoStopTask());
    EXPECT_FALSE(state.recordingSilenceMonitorTask());
    EXPECT_FALSE(state.recordingMeterTask());
    EXPECT_FALSE(state.recordingVoiceActivity());
    EXPECT_FALSE(state.localLivePreview());
    EXPECT_TRUE(state.recordingDeliveryContextTasks().isEmpty());
    EXPECT_TRUE(state.recordingIDTokenTasks().isEmpty());
    EXPECT_TRUE(state.recordingVoiceWorkflowPrewarmTasks().isEmpty());
    EXPECT_TRUE(state.recordingExpressionWritebackPrewarmTasks().isEmpty());
    EXPECT_FALSE(state.pendingRecordingHUDToast());
    EXPECT_FALSE(state.homeFlowRecordingStart());
    EXPECT_FALSE(state.benchmarkStartupID());
    EXPECT_FALSE(state.isBenchmarkRecording());
    EXPECT_EQ(state.debugCloudSTTProviderOverride(), FirebaseCloudSTTProviderOverride::automatic);

    EXPECT_FALSE(state.voiceProcessingTask());
    EXPECT_FALSE(state.voiceProcessingTaskID());
    EXPECT_FALSE(state.voiceProcessingBusyOwnerID());
    EXPECT_FALSE(state.isBusy());
    EXPECT_FALSE(state.agentTextBusyOwnerID());
    EXPECT_FALSE(state.activeHUDProcessingCancellationID());
    EXPECT_TRUE(state.hudAgentOperationCancellations().isEmpty());
    EXPECT_TRUE(state.cancelledHUDProcessingCancellationIDs().isEmpty());
    EXPECT_FALSE(state.voiceCancellationHotkeyID());
    EXPECT_FALSE(state.lastVoiceEscapeCancellationAt());
    EXPECT_FALSE(state.lastVoiceEscapeCancellationDebouncesFollowUps());
    EXPECT_EQ(state.inputCancellationHUDLifecycleGate().capacity, 64);
    EXPECT_TRUE(state.inputCancellationHUDLifecycleGate().acceptedLifecycleIDs.isEmpty());
    EXPECT_TRUE(state.inputCancellationHUDLifecycleGate().acceptanceOrder.isEmpty());
    EXPECT_TRUE(state.recordedBuiltinAgentASRRouteAt().isEmpty());
    EXPECT_TRUE(state.lastTranscript().isEmpty());
    EXPECT_TRUE(state.lastCorrectedTranscript().isEmpty());
    EXPECT_TRUE(state.lastOutput().isEmpty());
    EXPECT_FALSE(state.voiceInsertFallbackState());

    EXPECT_TRUE(state.interactionAnchorMonitorTokens().isEmpty());
    EXPECT_EQ(state.interactionAnchorEventRevision(), 0u);
    EXPECT_FALSE(state.suppressedInteractionAnchorUntil());
    EXPECT_FALSE(state.lastInteractionAnchor());
    EXPECT_FALSE(state.lastMouseInteractionAnchor());
    EXPECT_FALSE(state.lastExpressionWritebackDestinationAuthorityAnchor());
    EXPECT_FALSE(state.lastExternalMouseInteractionAt());
    EXPECT_FALSE(state.lastExpressionWritebackFocusNavigationAt());
    EXPECT_FALSE(state.pendingExpressionMouseAnchorRecapture());

    EXPECT_FALSE(state.pendingVoiceDeliverySession());
    EXPECT_EQ(state.voiceDeliveryForegroundAuthority(), VoiceDeliveryForegroundAuthority {});
    EXPECT_FALSE(state.voiceDeliveryForegroundAuthority().ownerKey);
    EXPECT_FALSE(state.frozenResultTimeWritebackKey());
    EXPECT_EQ(state.nextExpressionWritebackGeneration(), 0u);
    EXPECT_EQ(state.handledExpressionWritebackInteractionRevision(), 0u);
    EXPECT_TRUE(state.completedExpressionWritebackInteractionRevisions().isEmpty());

    // The generation is a real identifier from the start, and each hub has its own.
    EXPECT_FALSE(state.audioAccountGeneration().isNull());
    EXPECT_NE(state.audioAccountGeneration(), other.audioAccountGeneration());
}

struct NotificationCase {
    const char* property;
    std::function<void(HubRecordingState&)> writeFirst;
    std::function<void(HubRecordingState&)> writeSecond;
    Signal changed;
    // Records the hub treats as having no equality notify on every write.
    bool sameValueNotifies;
};

TEST(HubRecordingState, WritesNotifyOnlyWhenTheValueChangesUnlessTheValueHasNoEquality)
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    const HubTaskHandle taskA = HubTaskHandle::start();
    const HubTaskHandle taskB = HubTaskHandle::start();
    const WritebackEffectKey keyA { first, 1 };
    const WritebackEffectKey keyB { first, 2 };
    PendingExpressionMouseAnchorRecapture recapture;
    recapture.requestID = first;
    recapture.windowTitle = QStringLiteral("Draft");
    auto movedRecapture = recapture;
    movedRecapture.location = QPointF(10, 20);
    const auto keyDown = anchor(InteractionAnchorKind::keyDown, kNow);
    const auto monitor = std::make_shared<int>(1);

    const std::vector<NotificationCase> cases {
        { "isBusy", [](auto& s) { s.setIsBusy(true); }, [](auto& s) { s.setIsBusy(false); },
            &HubRecordingState::isBusyChanged, false },
        { "lastOutput", [](auto& s) { s.setLastOutput(QStringLiteral("Hello")); },
            [](auto& s) { s.setLastOutput(QStringLiteral("Hello there")); }, &HubRecordingState::lastOutputChanged,
            false },
        { "recordingStartupID", [&](auto& s) { s.setRecordingStartupID(first); },
            [&](auto& s) { s.setRecordingStartupID(second); }, &HubRecordingState::recordingStartupIDChanged, false },
        { "voiceProcessingTask", [&](auto& s) { s.setVoiceProcessingTask(taskA); },
            [&](auto& s) { s.setVoiceProcessingTask(taskB); }, &HubRecordingState::voiceProcessingTaskChanged, false },
        { "recordingDeliveryContextTasks",
            [&](auto& s) {
                s.setRecordingDeliveryContextTasks({ { first, taskA } });
            },
            [&](auto& s) {
                s.setRecordingDeliveryContextTasks({ { first, taskB } });
            },
            &HubRecordingState::recordingDeliveryContextTasksChanged, false },
        { "voiceDeliveryForegroundAuthority",
            [&](auto& s) {
                s.setVoiceDeliveryForegroundAuthority({ keyA, std::nullopt, std::nullopt });
            },
            [&](auto& s) {
                s.setVoiceDeliveryForegroundAuthority({ keyA, keyA, std::nullopt });
            },
            &HubRecordingState::voiceDeliveryForegroundAuthorityChanged, false },
        { "frozenResultTimeWritebackKey", [&](auto& s) { s.setFrozenResultTimeWritebackKey(keyA); },
            [&](auto& s) { s.setFrozenResultTimeWritebackKey(keyB); },
            &HubRecordingState::frozenResultTimeWritebackKeyChanged, false },
        { "pendingExpressionMouseAnchorRecapture",
            [&](auto& s) { s.setPendingExpressionMouseAnchorRecapture(recapture); },
            [&](auto& s) { s.setPendingExpressionMouseAnchorRecapture(movedRecapture); },
            &HubRecordingState::pendingExpressionMouseAnchorRecaptureChanged, false },
        { "session", [&](auto& s) { s.setSession(sessionWithID(first)); }, [&](auto& s) { s.setSession(std::nullopt); },
            &HubRecordingState::sessionChanged, true },
        { "lastInteractionAnchor", [&](auto& s) { s.setLastInteractionAnchor(keyDown); },
            [&](auto& s) { s.setLastInteractionAnchor(std::nullopt); },
            &HubRecordingState::lastInteractionAnchorChanged, true },
        { "inputCancellationHUDLifecycleGate",
            [](auto& s) { s.setInputCancellationHUDLifecycleGate(StatusHUDLifecycleGate(64)); },
            [](auto& s) { s.setInputCancellationHUDLifecycleGate(StatusHUDLifecycleGate(8)); },
            &HubRecordingState::inputCancellationHUDLifecycleGateChanged, true },
        { "interactionAnchorMonitorTokens", [&](auto& s) { s.setInteractionAnchorMonitorTokens({ monitor }); },
            [](auto& s) { s.setInteractionAnchorMonitorTokens({}); },
            &HubRecordingState::interactionAnchorMonitorTokensChanged, true },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        HubRecordingState state;
        QSignalSpy spy(&state, c.changed);
        c.writeFirst(state);
        EXPECT_EQ(spy.count(), 1);
        c.writeFirst(state);
        EXPECT_EQ(spy.count(), c.sameValueNotifies ? 2 : 1);
        c.writeSecond(state);
        EXPECT_EQ(spy.count(), c.sameValueNotifies ? 3 : 2);
    }
}

TEST(HubRecordingState, PropertyWritesThroughTheMetaObjectFollowTheSameRule)
{
    HubRecordingState state;
    QSignalSpy spy(&state, &HubRecordingState::lastTranscriptChanged);
    EXPECT_TRUE(state.setProperty("lastTranscript", QStringLiteral("hello")));
    EXPECT_TRUE(state.setProperty("lastTranscript", QStringLiteral("hello")));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(state.property("lastTranscript").toString(), QStringLiteral("hello"));
    // Generations are replaced by the account change only.
    EXPECT_FALSE(state.setProperty("audioAccountGeneration", QUuid::createUuid()));
}

TEST(HubRecordingState, InPlaceChangesNotifyOnceWithoutComparing)
{
    HubRecordingState state;
    const QUuid id = QUuid::createUuid();
    state.setSession(sessionWithID(id));

    QSignalSpy sessionSpy(&state, &HubRecordingState::sessionChanged);
    state.modifySession([](std::optional<RecordingSession>& session) { session->dictationMode = DictationMode::fast; });
    EXPECT_EQ(sessionSpy.count(), 1);
    EXPECT_EQ(state.session()->dictationMode, DictationMode::fast);

    QSignalSpy mapSpy(&state, &HubRecordingState::recordedBuiltinAgentASRRouteAtChanged);
    state.modifyRecordedBuiltinAgentASRRouteAt([](QHash<QUuid, QDateTime>&) {});
    EXPECT_EQ(mapSpy.count(), 1);
}

TEST(HubRecordingState, ASessionHeldIsACopyOfTheValue)
{
    HubRecordingState state;
    RecordingSession session = sessionWithID(QUuid::createUuid());
    state.setSession(session);
    state.setPendingVoiceDeliverySession(session);
    state.modifySession([](std::optional<RecordingSession>& held) { held->dictationMode = DictationMode::enhanced; });
    EXPECT_FALSE(state.pendingVoiceDeliverySession()->dictationMode);
    EXPECT_FALSE(session.dictationMode);
}

// --- Per-recording tasks --------------------------------------------------------------------

TEST(HubRecordingState, RemovingARecordingsTasksCancelsThemAndLeavesOtherRecordingsAlone)
{
    HubRecordingState state;
    const QUuid cancelled = QUuid::createUuid();
    const QUuid running = QUuid::createUuid();
    std::vector<HubTaskHandle> cancelledTasks;
    std::vector<HubTaskHandle> runningTasks;
    for (int i = 0; i < 4; ++i) {
        cancelledTasks.push_back(HubTaskHandle::start());
        runningTasks.push_back(HubTaskHandle::start());
    }
    state.setRecordingDeliveryContextTasks({ { cancelled, cancelledTasks[0] }, { running, runningTasks[0] } });
    state.setRecordingIDTokenTasks({ { cancelled, RecordingIDTokenPreparation { cancelledTasks[1], nullptr } },
        { running, RecordingIDTokenPreparation { runningTasks[1], nullptr } } });
    state.setRecordingVoiceWorkflowPrewarmTasks({ { cancelled, cancelledTasks[2] }, { running, runningTasks[2] } });
    state.setRecordingExpressionWritebackPrewarmTasks(
        { { cancelled, cancelledTasks[3] }, { running, runningTasks[3] } });

    QSignalSpy deliverySpy(&state, &HubRecordingState::recordingDeliveryContextTasksChanged);
    state.removeRecordingTasks(cancelled);

    for (const auto& task : cancelledTasks)
        EXPECT_TRUE(task.isCancelled());
    for (const auto& task : runningTasks)
        EXPECT_FALSE(task.isCancelled());
    EXPECT_EQ(state.recordingDeliveryContextTasks().keys(), QList<QUuid> { running });
    EXPECT_EQ(state.recordingIDTokenTasks().keys(), QList<QUuid> { running });
    EXPECT_EQ(state.recordingVoiceWorkflowPrewarmTasks().keys(), QList<QUuid> { running });
    EXPECT_EQ(state.recordingExpressionWritebackPrewarmTasks().keys(), QList<QUuid> { running });
    EXPECT_EQ(deliverySpy.count(), 1);

    // A recording that has no entries (already ended) changes nothing.
    state.removeRecordingTasks(cancelled);
    EXPECT_EQ(deliverySpy.count(), 1);
}

// --- Writeback generations and handled interaction revisions --------------------------------

TEST(HubRecordingState, WritebackGenerationsStartAtOneAndSkipZeroWhenTheCounterWraps)
{
    HubRecordingState state;
    EXPECT_EQ(state.takeNextExpressionWritebackGeneration(), 1u);
    EXPECT_EQ(state.takeNextExpressionWritebackGeneration(), 2u);
    EXPECT_EQ(state.nextExpressionWritebackGeneration(), 2u);

    state.setNextExpressionWritebackGeneration(std::numeric_limits<quint64>::max());
    EXPECT_EQ(state.takeNextExpressionWritebackGeneration(), 1u);
    EXPECT_EQ(state.nextExpressionWritebackGeneration(), 1u);
}

TEST(HubRecordingState, TheHandledMarkMovesOnlyOverAnUnbrokenRunOfHandledRevisions)
{
    struct Step {
        quint64 revision;
        quint64 mark;
        QSet<quint64> waiting;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases {
        { "early revision waits for the gap", { { 2, 0, { 2 } }, { 1, 2, {} } } },
        { "in order", { { 1, 1, {} }, { 2, 2, {} }, { 3, 3, {} } } },
        { "gap stays open", { { 1, 1, {} }, { 3, 1, { 3 } }, { 5, 1, { 3, 5 } }, { 2, 3, { 5 } } } },
        { "at or below the mark changes nothing", { { 1, 1, {} }, { 1, 1, {} }, { 0, 1, {} } } },
        { "a revision handled twice while waiting", { { 3, 0, { 3 } }, { 3, 0, { 3 } }, { 1, 1, { 3 } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HubRecordingState state;
        for (const auto& step : c.steps) {
            state.markExpressionWritebackInteractionHandled(step.revision);
            EXPECT_EQ(state.handledExpressionWritebackInteractionRevision(), step.mark) << step.revision;
            EXPECT_EQ(state.completedExpressionWritebackInteractionRevisions(), step.waiting) << step.revision;
        }
    }
}

TEST(HubRecordingState, MarkingAnAlreadyHandledRevisionNotifiesNobody)
{
    HubRecordingState state;
    state.markExpressionWritebackInteractionHandled(1);
    QSignalSpy markSpy(&state, &HubRecordingState::handledExpressionWritebackInteractionRevisionChanged);
    QSignalSpy setSpy(&state, &HubRecordingState::completedExpressionWritebackInteractionRevisionsChanged);
    state.markExpressionWritebackInteractionHandled(1);
    EXPECT_EQ(markSpy.count(), 0);
    EXPECT_EQ(setSpy.count(), 0);
}

// --- Escape -----------------------------------------------------------------------------

TEST(HubRecordingState, AnEscapeSoonAfterACancellingOneIsAFollowUp)
{
    struct Case {
        const char* name;
        bool marked;
        bool debounces;
        qint64 afterMs;
        bool followUp;
    };
    const std::vector<Case> cases {
        { "0.2 s after a debouncing cancel", true, true, 200, true },
        { "0.5 s after a debouncing cancel", true, true, 500, false },
        { "exactly 0.35 s after", true, true, 350, false },
        { "cancel that does not debounce", true, false, 200, false },
        { "no cancel yet", false, true, 200, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HubRecordingState state;
        if (c.marked)
            state.markVoiceEscapeCancellation(kNow, c.debounces);
        EXPECT_EQ(state.isVoiceEscapeFollowUp(kNow.addMSecs(c.afterMs)), c.followUp);
    }
}

TEST(HubRecordingState, ANewlyInstalledEscapeShortcutForgetsTheLastCancellation)
{
    HubRecordingState state;
    state.markVoiceEscapeCancellation(kNow, true);
    state.adoptVoiceCancellationHotkey(7);
    EXPECT_EQ(state.voiceCancellationHotkeyID(), std::optional<quint32>(7));
    EXPECT_FALSE(state.lastVoiceEscapeCancellationAt());
    EXPECT_FALSE(state.isVoiceEscapeFollowUp(kNow.addMSecs(100)));
}

TEST(HubRecordingState, TheInputCancelledHUDShowsOncePerLifecycle)
{
    HubRecordingState state;
    QSignalSpy spy(&state, &HubRecordingState::inputCancellationHUDLifecycleGateChanged);
    EXPECT_TRUE(state.shouldPresentInputCancelledHUD(QStringLiteral("first")));
    EXPECT_FALSE(state.shouldPresentInputCancelledHUD(QStringLiteral("first")));
    EXPECT_EQ(spy.count(), 2);

    // Only the last 64 lifecycles are remembered.
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(state.shouldPresentInputCancelledHUD(QString::number(i)));
    EXPECT_EQ(state.inputCancellationHUDLifecycleGate().acceptanceOrder.size(), 64);
    EXPECT_EQ(state.inputCancellationHUDLifecycleGate().acceptedLifecycleIDs.size(), 64);
    EXPECT_TRUE(state.shouldPresentInputCancelledHUD(QStringLiteral("first")));
    EXPECT_FALSE(state.shouldPresentInputCancelledHUD(QStringLiteral("63")));
}

// --- Interaction anchors ------------------------------------------------------------------

TEST(HubRecordingState, ASuppressedEventStillCountsButMayNotBecomeAnAnchor)
{
    HubRecordingState state;
    state.suppressInteractionAnchorCapture(0.35, kNow);

    const quint64 revision = state.beginInteractionAnchorEvent();
    EXPECT_EQ(revision, 1u);
    EXPECT_EQ(state.interactionAnchorEventRevision(), 1u);
    EXPECT_TRUE(state.isInteractionAnchorCaptureSuppressed(kNow.addMSecs(200)));
    EXPECT_FALSE(state.isInteractionAnchorCaptureSuppressed(kNow.addMSecs(350)));
    EXPECT_FALSE(state.isInteractionAnchorCaptureSuppressed(kNow.addMSecs(400)));
    EXPECT_EQ(state.beginInteractionAnchorEvent(), 2u);
}

TEST(HubRecordingState, SuppressionOnlyEverExtends)
{
    HubRecordingState state;
    state.suppressInteractionAnchorCapture(5, kNow);
    state.suppressInteractionAnchorCapture(0.35, kNow.addSecs(1));
    EXPECT_EQ(state.suppressedInteractionAnchorUntil(), kNow.addSecs(5));
    state.suppressInteractionAnchorCapture(5, kNow.addSecs(1));
    EXPECT_EQ(state.suppressedInteractionAnchorUntil(), kNow.addSecs(6));
}

TEST(HubRecordingState, SuppressionForgetsOnlyAKeyDownAnchorOfTheShortcutItself)
{
    struct Case {
        const char* name;
        InteractionAnchorKind kind;
        qint64 recordedOffsetMs; // relative to the suppression
        bool forgotten;
    };
    const std::vector<Case> cases {
        { "key-down just before", InteractionAnchorKind::keyDown, -100, true },
        { "key-down at the limit", InteractionAnchorKind::keyDown, -350, true },
        { "key-down recorded slightly later", InteractionAnchorKind::keyDown, 50, true },
        { "older key-down", InteractionAnchorKind::keyDown, -2000, false },
        { "mouse-down just before", InteractionAnchorKind::mouseDown, -100, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HubRecordingState state;
        state.setLastInteractionAnchor(anchor(c.kind, kNow.addMSecs(c.recordedOffsetMs)));
        state.suppressInteractionAnchorCapture(0.35, kNow);
        EXPECT_EQ(!state.lastInteractionAnchor().has_value(), c.forgotten);
    }
}

// --- Panel cancellation scopes --------------------------------------------------------------

TEST(HubRecordingState, APanelScopeIsOpenedCancelledAndClosed)
{
    HubRecordingState state;
    const QUuid scope = state.openHUDProcessingCancellationScope();
    EXPECT_EQ(state.activeHUDProcessingCancellationID(), scope);
    const auto token = state.hudAgentOperationCancellations().value(scope);
    ASSERT_TRUE(token);
    EXPECT_FALSE(token->isCancelled);
    int aborted = 0;
    token->observers.insert(QUuid::createUuid(), [&aborted] { ++aborted; });

    EXPECT_EQ(state.cancelActiveHUDProcessingCancellationScope(), scope);
    EXPECT_TRUE(token->isCancelled);
    EXPECT_EQ(aborted, 1);
    EXPECT_FALSE(state.activeHUDProcessingCancellationID());
    EXPECT_TRUE(state.cancelledHUDProcessingCancellationIDs().contains(scope));
    // The token stays until the operation closes its scope.
    EXPECT_TRUE(state.hudAgentOperationCancellations().contains(scope));

    // Nothing is active any more: a second cancel does nothing.
    QSignalSpy cancelledSpy(&state, &HubRecordingState::cancelledHUDProcessingCancellationIDsChanged);
    EXPECT_FALSE(state.cancelActiveHUDProcessingCancellationScope());
    EXPECT_EQ(cancelledSpy.count(), 0);
    EXPECT_EQ(aborted, 1);

    state.closeHUDProcessingCancellationScope(scope);
    EXPECT_TRUE(state.cancelledHUDProcessingCancellationIDs().isEmpty());
    EXPECT_TRUE(state.hudAgentOperationCancellations().isEmpty());
}

TEST(HubRecordingState, OpeningAScopeReplacesTheActiveOneWithoutCancellingIt)
{
    HubRecordingState state;
    const QUuid first = state.openHUDProcessingCancellationScope();
    const QUuid second = state.openHUDProcessingCancellationScope();
    EXPECT_NE(first, second);
    EXPECT_EQ(state.activeHUDProcessingCancellationID(), second);
    EXPECT_FALSE(state.hudAgentOperationCancellations().value(first)->isCancelled);

    // Closing the older scope leaves the active one alone.
    state.closeHUDProcessingCancellationScope(first);
    EXPECT_EQ(state.activeHUDProcessingCancellationID(), second);
    EXPECT_TRUE(state.hudAgentOperationCancellations().contains(second));
    EXPECT_FALSE(state.hudAgentOperationCancellations().contains(first));
}

// --- Account change ---------------------------------------------------------------------

TEST(HubRecordingState, AccountChangeReplacesTheAudioGeneration)
{
    HubRecordingState state;
    const QUuid audio = state.audioAccountGeneration();
    QSignalSpy audioSpy(&state, &HubRecordingState::audioAccountGenerationChanged);

    state.replaceAudioAccountGeneration();
    EXPECT_NE(state.audioAccountGeneration(), audio);
    EXPECT_FALSE(state.audioAccountGeneration().isNull());
    EXPECT_EQ(audioSpy.count(), 1);
}

TEST(HubRecordingState, AccountChangeCancelsEveryIDTokenFetchAndEmptiesTheMap)
{
    HubRecordingState state;
    const auto a = HubTaskHandle::start();
    const auto b = HubTaskHandle::start();
    state.setRecordingIDTokenTasks({ { QUuid::createUuid(), RecordingIDTokenPreparation { a, nullptr } },
        { QUuid::createUuid(), RecordingIDTokenPreparation { b, nullptr } } });
    QSignalSpy spy(&state, &HubRecordingState::recordingIDTokenTasksChanged);

    state.cancelRecordingIDTokenTasks();
    EXPECT_TRUE(a.isCancelled());
    EXPECT_TRUE(b.isCancelled());
    EXPECT_TRUE(state.recordingIDTokenTasks().isEmpty());
    EXPECT_EQ(spy.count(), 1);
}

TEST(HubRecordingState, AccountChangeReleasesTheProcessingTaskAndTheBusyState)
{
    HubRecordingState state;
    const auto task = HubTaskHandle::start();
    state.setVoiceProcessingTask(task);
    state.setVoiceProcessingTaskID(QUuid::createUuid());
    state.setVoiceProcessingBusyOwnerID(QUuid::createUuid());
    state.setIsBusy(true);
    state.setAgentTextBusyOwnerID(QUuid::createUuid());

    state.clearVoiceProcessingTask();
    EXPECT_TRUE(task.isCancelled());
    EXPECT_FALSE(state.voiceProcessingTask());
    EXPECT_FALSE(state.voiceProcessingTaskID());
    EXPECT_FALSE(state.voiceProcessingBusyOwnerID());
    EXPECT_FALSE(state.isBusy());
    // The text panels' owner is a separate step of the account change.
    EXPECT_TRUE(state.agentTextBusyOwnerID());
    state.clearAgentTextBusyOwner();
    EXPECT_FALSE(state.agentTextBusyOwnerID());
}

TEST(HubRecordingState, AccountChangeCancelsTheAutoStopMonitorsButNotTheMeter)
{
    HubRecordingState state;
    const auto autoStop = HubTaskHandle::start();
    const auto silence = HubTaskHandle::start();
    const auto meter = HubTaskHandle::start();
    state.setRecordingAutoStopTask(autoStop);
    state.setRecordingSilenceMonitorTask(silence);
    state.setRecordingMeterTask(meter);

    state.cancelRecordingAutoStopMonitors();
    EXPECT_TRUE(autoStop.isCancelled());
    EXPECT_TRUE(silence.isCancelled());
    EXPECT_FALSE(state.recordingAutoStopTask());
    EXPECT_FALSE(state.recordingSilenceMonitorTask());
    EXPECT_FALSE(meter.isCancelled());
    EXPECT_EQ(state.recordingMeterTask(), meter);
}

TEST(HubRecordingState, AccountChangeHandsOverTheEscapeShortcutOnce)
{
    HubRecordingState state;
    EXPECT_FALSE(state.takeVoiceCancellationHotkeyID());
    state.setVoiceCancellationHotkeyID(42u);
    EXPECT_EQ(state.takeVoiceCancellationHotkeyID(), std::optional<quint32>(42u));
    EXPECT_FALSE(state.voiceCancellationHotkeyID());
    EXPECT_FALSE(state.takeVoiceCancellationHotkeyID());
}

TEST(HubRecordingState, AccountChangeClearsTheLastDictationTexts)
{
    HubRecordingState state;
    state.setLastTranscript(QStringLiteral("raw"));
    state.setLastCorrectedTranscript(QStringLiteral("corrected"));
    state.setLastOutput(QStringLiteral("output"));
    QSignalSpy outputSpy(&state, &HubRecordingState::lastOutputChanged);

    state.clearLastDictationTexts();
    EXPECT_TRUE(state.lastTranscript().isEmpty());
    EXPECT_TRUE(state.lastCorrectedTranscript().isEmpty());
    EXPECT_TRUE(state.lastOutput().isEmpty());
    EXPECT_EQ(outputSpy.count(), 1);
}

} // namespace
} // namespace venkal
