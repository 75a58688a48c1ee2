#include "app/hub/hub_panel_state.h"

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace venkal {
namespace {

SmartTranslateDraftState draft(const QString& sourceText)
{
    SmartTranslateDraftState value;
    value.agentID = QUuid::createUuid();
    value.sourceText = sourceText;
    return value;
}

WritingCheckResult writingCheck(const QString& sourceText, int dropped = 0)
{
    return WritingCheckResult { QStringLiteral("writing-check"), sourceText,
        { WritingSuggestion { QStringLiteral("Their"), QStringLiteral("They're"), QStringLiteral("grammar"),
                                   QStringLiteral("A contraction is meant."), 0 } },
        dropped };
}

// The notification rule, on properties of every kind the section holds: values with equality,
// optional records, task handles, identity-compared windows and values without equality.
TEST(HubPanelStateTest, NotifiesOnlyWhenAValueWithEqualityChanges)
{
    struct Case {
        const char* label;
        const char* signal;
        std::function<void(HubPanelState&)> writeA;
        std::function<void(HubPanelState&)> writeB;
        bool equalWriteNotifies;
    };
    const HubTaskHandle task = HubTaskHandle::start();
    const QUuid run = QUuid::createUuid();
    auto window = std::make_unique<QWidget>();
    auto otherWindow = std::make_unique<QWidget>();
    const Case cases[] = {
        { "bool", SIGNAL(castPlanningYieldedChanged()), [](HubPanelState& s) { s.setCastPlanningYielded(true); },
            [](HubPanelState& s) { s.setCastPlanningYielded(false); }, false },
        { "optional string", SIGNAL(castPlanningHUDLifecycleIDChanged()),
            [](HubPanelState& s) { s.setCastPlanningHUDLifecycleID(QStringLiteral("cast-1")); },
            [](HubPanelState& s) { s.setCastPlanningHUDLifecycleID(std::nullopt); }, false },
        { "task handle", SIGNAL(smartReplyDismissTaskChanged()),
            [task](HubPanelState& s) { s.setSmartReplyDismissTask(task); },
            [](HubPanelState& s) { s.setSmartReplyDismissTask(HubTaskHandle::start()); }, false },
        { "record with equality", SIGNAL(smartReplyResultChanged()),
            [](HubPanelState& s) {
                s.setSmartReplyResult(SmartReplyResultState { QUuid(), { QStringLiteral("Sure!") } });
            },
            [](HubPanelState& s) {
                s.setSmartReplyResult(SmartReplyResultState { QUuid(), { QStringLiteral("Sure.") } });
            },
            false },
        { "write phase", SIGNAL(voiceWorkflowWritePhaseChanged()),
            [run](HubPanelState& s) {
                s.setVoiceWorkflowWritePhase(VoiceWorkflowWritePhase::requestIssued(run, QStringLiteral("notion")));
            },
            [run](HubPanelState& s) {
                s.setVoiceWorkflowWritePhase(VoiceWorkflowWritePhase::requestIssued(run, QStringLiteral("todoist")));
            },
            false },
        { "connector list", SIGNAL(voiceWorkflowConnectorsChanged()),
            [](HubPanelState& s) {
                s.setVoiceWorkflowConnectors({ VoiceWorkflowConnectorConfig {
                    QUuid(), QStringLiteral("Notion"), VoiceWorkflowConnectorKind::notionAPI } });
            },
            [](HubPanelState& s) { s.setVoiceWorkflowConnectors({}); }, false },
        { "window, by identity", SIGNAL(vozudiRidiSettingsWindowChanged()),
            [&window](HubPanelState& s) { s.setVozudiRidiSettingsWindow(window.get()); },
            [&otherWindow](HubPanelState& s) { s.setVozudiRidiSettingsWindow(otherWindow.get()); }, false },
        { "official-action lifetime, no equality", SIGNAL(officialActionLifetimeChanged()),
            [](HubPanelState& s) { s.setOfficialActionLifetime(s.officialActionLifetime()); },
            [](HubPanelState& s) { s.setOfficialActionLifetime(OfficialActionLifetime {}); }, true },
        { "event monitor, no equality", SIGNAL(smartTranslateSubmitKeyMonitorChanged()),
            [](HubPanelState& s) { s.setSmartTranslateSubmitKeyMonitor(std::nullopt); },
            [](HubPanelState& s) { s.setSmartTranslateSubmitKeyMonitor(UntypedEventMonitor(7)); }, true },
        { "plan retry, no equality", SIGNAL(pendingVoiceWorkflowPlanRetryChanged()),
            [](HubPanelState& s) { s.setPendingVoiceWorkflowPlanRetry(VoiceWorkflowPlanRetryError {}); },
            [](HubPanelState& s) { s.setPendingVoiceWorkflowPlanRetry(std::nullopt); }, true },
        { "callback, no equality", SIGNAL(activeVoiceCommandPreviewStopChanged()),
            [](HubPanelState& s) { s.setActiveVoiceCommandPreviewStop({}); },
            [](HubPanelState& s) { s.setActiveVoiceCommandPreviewStop([] {}); }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HubPanelState state;
        QSignalSpy spy(&state, c.signal);
        ASSERT_TRUE(spy.isValid());
        c.writeA(state);
        const qsizetype afterFirst = spy.count();
        c.writeA(state);
        EXPECT_EQ(spy.count() - afterFirst, c.equalWriteNotifies ? 1 : 0);
        const qsizetype beforeChange = spy.count();
        c.writeB(state);
        EXPECT_EQ(spy.count() - beforeChange, 1);
    }
}

TEST(HubPanelStateTest, AnEqualValueStillReplacesTheStoredOne)
{
    HubPanelState state;
    QSignalSpy spy(&state, &HubPanelState::smartReplyTriggerCooldownUntilChanged);
    const QDateTime utc(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    state.setSmartReplyTriggerCooldownUntil(utc);
    const QDateTime sameInstant = utc.toOffsetFromUtc(3600);
    state.setSmartReplyTriggerCooldownUntil(sameInstant);
    EXPECT_EQ(spy.count(), 1);
    ASSERT_TRUE(state.smartReplyTriggerCooldownUntil());
    EXPECT_EQ(state.smartReplyTriggerCooldownUntil()->offsetFromUtc(), 3600);
}

TEST(HubPanelStateTest, StartsWithNothingOpenAndFreshGenerations)
{
    HubPanelState state;
    EXPECT_FALSE(state.smartReplyDraft());
    EXPECT_FALSE(state.smartTranslateDraft());
    EXPECT_FALSE(state.smartTranslateSubmitKeyMonitor());
    EXPECT_FALSE(state.writingCheckResult());
    EXPECT_EQ(state.writingCheckDelivery(), nullptr);
    EXPECT_EQ(state.smartProcessingFilePickerHostWindow(), nullptr);
    EXPECT_FALSE(state.isSmartProcessingFilePickerPresented());
    EXPECT_FALSE(state.officialActionLifetime().generation.isNull());
    EXPECT_FALSE(state.officialActionLifetime().presentation);
    EXPECT_FALSE(state.officialActionLifetime().owner);
    EXPECT_FALSE(state.smartReplyIntentLifecycle().session);
    EXPECT_FALSE(state.hasPendingContentActionExecutionState());
    EXPECT_FALSE(state.activeVoiceCommandPreviewExecutionGeneration());
    EXPECT_FALSE(state.activeVoiceCommandPreviewStop());
    EXPECT_FALSE(state.isRestoringVoiceCommandPreview());
    EXPECT_TRUE(state.pendingVozudiRidiTasks().isEmpty());
    EXPECT_FALSE(state.pendingVozudiRidiRecoveryReadFailed());
    EXPECT_TRUE(state.voiceCommandAnalyticsRunTokens().isEmpty());
    EXPECT_FALSE(state.castPlanningYielded());
    EXPECT_TRUE(state.voiceWorkflowWritePhase().isIdle());
    EXPECT_FALSE(state.hasPendingVoiceWorkflowInteraction());
    EXPECT_TRUE(state.homeWorkflowActivityProjectionTracker().scopesByRunID.isEmpty());
    EXPECT_TRUE(state.voiceWorkflowConnectors().isEmpty());
    EXPECT_TRUE(state.voiceWorkflowIntentPreferences().isEmpty());

    const QUuid generations[] = { state.voiceCommandPreviewLifecycleGeneration(), state.castSourceCaptureGeneration(),
        state.voiceWorkflowSessionGeneration() };
    for (const QUuid& generation : generations)
        EXPECT_FALSE(generation.isNull());
    EXPECT_NE(generations[0], generations[1]);
    EXPECT_NE(generations[1], generations[2]);
    HubPanelState other;
    EXPECT_NE(other.voiceWorkflowSessionGeneration(), state.voiceWorkflowSessionGeneration());
}

// A fixture with a reply intent in flight, to see whether a draft store ends it.
class SmartTranslateDraftReactionTest : public ::testing::Test {
protected:
    void SetUp() override { openReplyIntent(); }

    void openReplyIntent()
    {
        OfficialActionLifetime lifetime;
        lifetime.presentation = QVariant(QStringLiteral("presented"));
        state.setOfficialActionLifetime(lifetime);
        submission = HubTaskHandle::start();
        state.setSmartReplyIntentSubmissionTask(submission);
        state.setSmartReplyIntentLifecycle(SmartReplyIntentLifecycle { SmartReplyIntentSession {
            QStringLiteral("Can we meet?"), {}, {}, {}, InterfaceLanguage::english, QUuid::createUuid() } });
        generationBefore = state.officialActionLifetime().generation;
    }

    bool intentWasEnded() const
    {
        return submission.isCancelled() && !state.smartReplyIntentSubmissionTask()
            && !state.smartReplyIntentLifecycle().session
            && state.officialActionLifetime().generation != generationBefore
            && !state.officialActionLifetime().presentation && !state.officialActionLifetime().owner;
    }

    HubPanelState state;
    HubTaskHandle submission = HubTaskHandle::start();
    QUuid generationBefore;
};

TEST_F(SmartTranslateDraftReactionTest, NoneToNoneLeavesTheIntentOpen)
{
    QSignalSpy cancelled(&state, &HubPanelState::smartReplyIntentCancelled);
    state.setSmartTranslateDraft(std::nullopt);
    EXPECT_FALSE(intentWasEnded());
    EXPECT_EQ(cancelled.count(), 0);
    EXPECT_TRUE(state.smartReplyIntentLifecycle().session);
}

TEST_F(SmartTranslateDraftReactionTest, EveryOtherStoreEndsTheIntentOnce)
{
    const SmartTranslateDraftState open = draft(QStringLiteral("Hello"));
    struct Case {
        const char* label;
        std::optional<SmartTranslateDraftState> before;
        std::function<void(HubPanelState&)> write;
        int draftNotifications;
    };
    const Case cases[] = {
        { "opening a draft", std::nullopt, [&](HubPanelState& s) { s.setSmartTranslateDraft(open); }, 1 },
        { "replacing it", open, [](HubPanelState& s) { s.setSmartTranslateDraft(draft(QStringLiteral("Bye"))); }, 1 },
        { "writing the same draft again", open, [&](HubPanelState& s) { s.setSmartTranslateDraft(open); }, 0 },
        { "dismissing it", open, [](HubPanelState& s) { s.setSmartTranslateDraft(std::nullopt); }, 1 },
        { "editing it in place", open,
            [](HubPanelState& s) {
                EXPECT_TRUE(s.modifySmartTranslateDraft(
                    [](SmartTranslateDraftState& d) { d.warningMessage = QStringLiteral("Long"); }));
            },
            1 },
        { "an edit that changes nothing", open,
            [](HubPanelState& s) { EXPECT_TRUE(s.modifySmartTranslateDraft([](SmartTranslateDraftState&) {})); }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        state.setSmartTranslateDraft(c.before);
        openReplyIntent();
        QSignalSpy draftSpy(&state, &HubPanelState::smartTranslateDraftChanged);
        QSignalSpy cancelled(&state, &HubPanelState::smartReplyIntentCancelled);
        c.write(state);
        EXPECT_EQ(draftSpy.count(), c.draftNotifications);
        ASSERT_EQ(cancelled.count(), 1);
        EXPECT_TRUE(cancelled.at(0).at(0).toBool()) << "a presentation was set";
        EXPECT_TRUE(intentWasEnded());
    }
    ASSERT_TRUE(state.smartTranslateDraft());
    EXPECT_EQ(state.smartTranslateDraft()->sourceText, QStringLiteral("Hello"));
}

TEST_F(SmartTranslateDraftReactionTest, EditingWithoutAnOpenDraftDoesNothing)
{
    QSignalSpy draftSpy(&state, &HubPanelState::smartTranslateDraftChanged);
    bool editRan = false;
    EXPECT_FALSE(state.modifySmartTranslateDraft([&](SmartTranslateDraftState&) { editRan = true; }));
    EXPECT_FALSE(editRan);
    EXPECT_EQ(draftSpy.count(), 0);
    EXPECT_FALSE(intentWasEnded());
}

TEST(HubPanelStateTest, CancellingAReplyIntentWithoutPresentationSaysSo)
{
    HubPanelState state;
    QSignalSpy cancelled(&state, &HubPanelState::smartReplyIntentCancelled);
    state.cancelSmartReplyIntent();
    ASSERT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(cancelled.at(0).at(0).toBool());
}

TEST(HubPanelStateTest, ANewWritingCheckInvalidatesTheDeliveryOfTheOldOne)
{
    HubPanelState state;
    state.setWritingCheckResult(writingCheck(QStringLiteral("Their going")));
    auto delivery = std::make_shared<WritingCheckDelivery>();
    state.setWritingCheckDelivery(delivery);

    // The same check written again keeps its delivery states.
    state.setWritingCheckResult(writingCheck(QStringLiteral("Their going")));
    EXPECT_EQ(state.writingCheckDelivery(), delivery);
    EXPECT_FALSE(delivery->isInvalidated());

    // Any field that differs makes it another check.
    QSignalSpy deliverySpy(&state, &HubPanelState::writingCheckDeliveryChanged);
    state.setWritingCheckResult(writingCheck(QStringLiteral("Their going"), 1));
    EXPECT_TRUE(delivery->isInvalidated());
    EXPECT_EQ(state.writingCheckDelivery(), nullptr);
    EXPECT_EQ(deliverySpy.count(), 1);
}

TEST(HubPanelStateTest, AccountChangeClearsAShownWritingCheckAndItsDelivery)
{
    HubPanelState state;
    EXPECT_FALSE(state.clearWritingCheckResult()) << "nothing shown, no panel to hide";

    state.setWritingCheckResult(writingCheck(QStringLiteral("Teh")));
    auto delivery = std::make_shared<WritingCheckDelivery>();
    state.setWritingCheckDelivery(delivery);
    EXPECT_TRUE(state.clearWritingCheckResult());
    EXPECT_FALSE(state.writingCheckResult());
    EXPECT_EQ(state.writingCheckDelivery(), nullptr);
    EXPECT_TRUE(delivery->isInvalidated());
}

TEST(HubPanelStateTest, AccountChangeClearsPendingContentActions)
{
    HubPanelState state;
    EXPECT_FALSE(state.clearPendingContentActionReview());
    EXPECT_FALSE(state.clearPendingRestartedContentActionUnknownOutcome());

    const ContentActionPreparedReview review { QUuid::createUuid() };
    struct Case {
        const char* label;
        std::function<void()> set;
        std::function<bool()> clear;
    };
    const Case cases[] = {
        { "prepared review", [&] { state.setPendingContentActionReview(review); },
            [&] { return state.clearPendingContentActionReview(); } },
        { "unknown outcome",
            [&] {
                state.setPendingContentActionUnknownOutcomeRecovery(
                    ContentActionUnknownOutcomeRecovery { review, {}, {}, QDateTime::currentDateTimeUtc(), {} });
            },
            [&] {
                state.clearPendingContentActionUnknownOutcomeRecovery();
                return true;
            } },
        { "restarted unknown outcome",
            [&] { state.setPendingRestartedContentActionUnknownOutcome(ContentActionEffectSnapshot {}); },
            [&] { return state.clearPendingRestartedContentActionUnknownOutcome(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.set();
        EXPECT_TRUE(state.hasPendingContentActionExecutionState());
        EXPECT_TRUE(c.clear());
        EXPECT_FALSE(state.hasPendingContentActionExecutionState());
    }
}

TEST(HubPanelStateTest, StoppingThePreviewExecutionCancelsItAndCallsItsStopOnce)
{
    HubPanelState state;
    const HubTaskHandle execution = HubTaskHandle::start();
    state.setActiveVoiceCommandPreviewExecutionTask(execution);
    state.setActiveVoiceCommandPreviewExecutionGeneration(QUuid::createUuid());
    int stops = 0;
    state.setActiveVoiceCommandPreviewStop([&] {
        ++stops;
        // A stop action that stops again finds the execution already gone.
        EXPECT_FALSE(state.activeVoiceCommandPreviewExecutionGeneration());
        state.stopVoiceCommandPreviewExecution();
    });

    state.stopVoiceCommandPreviewExecution();
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(execution.isCancelled());
    EXPECT_FALSE(state.activeVoiceCommandPreviewExecutionTask());
    EXPECT_FALSE(state.activeVoiceCommandPreviewExecutionGeneration());
    EXPECT_FALSE(state.activeVoiceCommandPreviewStop());

    state.stopVoiceCommandPreviewExecution();
    EXPECT_EQ(stops, 1);

    state.setActiveVoiceCommandPreviewExecutionGeneration(QUuid::createUuid());
    state.clearActiveVoiceCommandPreviewExecutionGeneration();
    EXPECT_FALSE(state.activeVoiceCommandPreviewExecutionGeneration());
}

TEST(HubPanelStateTest, ReplacedGenerationsInvalidateWorkStartedUnderTheOldOnes)
{
    HubPanelState state;
    struct Case {
        const char* label;
        std::function<QUuid()> current;
        std::function<QUuid()> replace;
        const char* signal;
    };
    const Case cases[] = {
        { "voice-command preview", [&] { return state.voiceCommandPreviewLifecycleGeneration(); },
            [&] { return state.replaceVoiceCommandPreviewLifecycleGeneration(); },
            SIGNAL(voiceCommandPreviewLifecycleGenerationChanged()) },
        { "cast source", [&] { return state.castSourceCaptureGeneration(); },
            [&] { return state.replaceCastSourceCaptureGeneration(); }, SIGNAL(castSourceCaptureGenerationChanged()) },
        { "voice workflow session", [&] { return state.voiceWorkflowSessionGeneration(); },
            [&] { return state.replaceVoiceWorkflowSessionGeneration(); },
            SIGNAL(voiceWorkflowSessionGenerationChanged()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QSignalSpy spy(&state, c.signal);
        const QUuid before = c.current();
        const QUuid after = c.replace();
        EXPECT_FALSE(after.isNull());
        EXPECT_NE(after, before);
        EXPECT_EQ(c.current(), after);
        EXPECT_EQ(spy.count(), 1);
    }

    const QUuid planningStartedUnder = state.voiceCommandPreviewLifecycleGeneration();
    EXPECT_TRUE(state.isCurrentVoiceCommandPreview(planningStartedUnder));
    state.replaceVoiceCommandPreviewLifecycleGeneration();
    EXPECT_FALSE(state.isCurrentVoiceCommandPreview(planningStartedUnder));
}

TEST(HubPanelStateTest, AccountChangeForgetsParkedVoiceCommandTasks)
{
    HubPanelState state;
    state.setPendingVozudiRidiTasks(
        { VoiceCommandPreviewPendingEntry { QUuid::createUuid(), QDateTime::currentDateTimeUtc() } });
    state.setPendingVozudiRidiRecoveryReadFailed(true);

    state.clearPendingVozudiRidiTasks();
    state.clearPendingVozudiRidiRecoveryReadFailed();
    EXPECT_TRUE(state.pendingVozudiRidiTasks().isEmpty());
    EXPECT_FALSE(state.pendingVozudiRidiRecoveryReadFailed());
}

TEST(HubPanelStateTest, AccountChangeClearsThePendingVoiceWorkflowButKeepsConnectors)
{
    HubPanelState state;
    const QList<VoiceWorkflowConnectorConfig> connectors { VoiceWorkflowConnectorConfig {
        QUuid::createUuid(), QStringLiteral("Todoist"), VoiceWorkflowConnectorKind::todoistAPI } };
    const QList<MCPIntentPreference> preferences { MCPIntentPreference { VoiceWorkflowIntentCategory::task,
        QStringLiteral("create_task"), connectors.first().id.toString(QUuid::WithoutBraces), QStringLiteral("todoist.create_task") } };
    state.setVoiceWorkflowConnectors(connectors);
    state.setVoiceWorkflowIntentPreferences(preferences);

    const std::function<void()> pendingWriters[] = {
        [&] { state.setPendingVoiceWorkflowSelection(VoiceWorkflowPendingSelection {}); },
        [&] { state.setPendingVoiceWorkflowPlanConfirmation(VoiceWorkflowPendingPlanConfirmation {}); },
        [&] { state.setPendingVoiceWorkflowFieldClarification(VoiceWorkflowPendingFieldClarification {}); },
        [&] { state.setPendingVoiceWorkflowPlanRetry(VoiceWorkflowPlanRetryError {}); },
        [&] {
            // The hub never looks inside the session: any handle stands for a running command.
            const auto owner = std::make_shared<int>(0);
            state.setPendingVoiceWorkflowExecutionSession(VoiceWorkflowExecutionSessionHandle(
                owner, reinterpret_cast<const VoiceWorkflowExecutionSession*>(owner.get())));
        },
    };
    for (const auto& setPending : pendingWriters) {
        setPending();
        EXPECT_TRUE(state.hasPendingVoiceWorkflowInteraction());
        state.setVoiceWorkflowWritePhase(
            VoiceWorkflowWritePhase::requestIssued(QUuid::createUuid(), QStringLiteral("todoist")));

        state.clearPendingVoiceWorkflow();
        EXPECT_FALSE(state.hasPendingVoiceWorkflowInteraction());
        EXPECT_TRUE(state.voiceWorkflowWritePhase().isIdle());
    }
    EXPECT_EQ(state.voiceWorkflowConnectors(), connectors);
    EXPECT_EQ(state.voiceWorkflowIntentPreferences(), preferences);

    const QUuid run = QUuid::createUuid();
    state.setHomeWorkflowActivityProjectionTracker(HomeWorkflowActivityProjectionTracker {
        { { run, HomeWorkflowActivityProjectionScope { QStringLiteral("firebase.u1.live"), std::nullopt } } } });
    state.emptyHomeWorkflowActivityProjectionTracker();
    EXPECT_TRUE(state.homeWorkflowActivityProjectionTracker().scopesByRunID.isEmpty());
}

TEST(HubPanelStateTest, AnalyticsTokensAreStablePerRunUntilCleared)
{
    HubPanelState state;
    QSignalSpy runTokensSpy(&state, &HubPanelState::voiceCommandAnalyticsRunTokensChanged);
    const QUuid run = QUuid::createUuid();
    const QUuid otherRun = QUuid::createUuid();

    const QString token = state.voiceCommandAnalyticsRunToken(run);
    EXPECT_EQ(runTokensSpy.count(), 1);
    EXPECT_EQ(state.voiceCommandAnalyticsRunToken(run), token);
    EXPECT_EQ(runTokensSpy.count(), 1) << "a known token is only read";
    EXPECT_FALSE(QUuid::fromString(token).isNull());
    EXPECT_EQ(token, token.toLower());
    EXPECT_NE(token, run.toString(QUuid::WithoutBraces).toLower()) << "the run identifier must not leak";
    EXPECT_NE(state.voiceCommandAnalyticsRunToken(otherRun), token);

    const QString outcome = state.voiceCommandAnalyticsOutcomeToken(run, QStringLiteral("outcome-1"));
    EXPECT_EQ(state.voiceCommandAnalyticsOutcomeToken(run, QStringLiteral("outcome-1")), outcome);
    EXPECT_NE(state.voiceCommandAnalyticsOutcomeToken(run, QStringLiteral("outcome-2")), outcome);
    EXPECT_NE(state.voiceCommandAnalyticsOutcomeToken(otherRun, QStringLiteral("outcome-1")), outcome);

    state.clearVoiceCommandAnalyticsTokens(run);
    EXPECT_FALSE(state.voiceCommandAnalyticsRunTokens().contains(run));
    EXPECT_FALSE(state.voiceCommandAnalyticsOutcomeTokens().contains(run));
    EXPECT_TRUE(state.voiceCommandAnalyticsRunTokens().contains(otherRun));
    EXPECT_TRUE(state.voiceCommandAnalyticsOutcomeTokens().contains(otherRun));
    EXPECT_NE(state.voiceCommandAnalyticsRunToken(run), token);
    EXPECT_NE(state.voiceCommandAnalyticsOutcomeToken(run, QStringLiteral("outcome-1")), outcome);
}

} // namespace
} // namespace venkal
