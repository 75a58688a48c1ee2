#include "app/hub/hub_user_data_state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace venkal {
namespace {

TEST(HubUserDataStateTest, StartsWithTheInitialValuesOfEveryTable)
{
    HubUserDataState state;

    EXPECT_TRUE(state.customAgentRemoteSyncTasks().isEmpty());
    EXPECT_TRUE(state.customAgentRemoteSyncRevisions().isEmpty());
    EXPECT_TRUE(state.customAgentRemoteDeleteTasks().isEmpty());
    EXPECT_FALSE(state.synchronizingRemoteAgentsGeneration().has_value());

    EXPECT_EQ(state.selectedTarvoPage(), TarvoPage::dashboard);
    EXPECT_FALSE(state.permissions().microphone);
    EXPECT_FALSE(state.permissions().accessibility);
    EXPECT_FALSE(state.requiredUpdateInfo().has_value());
    EXPECT_FALSE(state.isNormalizingSettings());
    EXPECT_FALSE(state.isNormalizingWorkspace());
    EXPECT_FALSE(state.discoverCatalogError());
    EXPECT_TRUE(state.discoverRuntime().inFlightKeys.isEmpty());
    EXPECT_FALSE(state.discoverRuntime().catalogRefreshedThisSession);

    const auto& demo = state.onboardingVozudiRidiLifecycle();
    EXPECT_EQ(demo.phase, OnboardingVozudiRidiLifecycle::Phase::teaching);
    EXPECT_FALSE(demo.activationID.isNull());
    EXPECT_FALSE(demo.agentID || demo.recordingID || demo.processingTaskID || demo.runID);
    EXPECT_NE(HubUserDataState().onboardingVozudiRidiLifecycle().activationID, demo.activationID);
    EXPECT_FALSE(state.lastHotkeyInvocation().has_value());
    EXPECT_FALSE(state.onboardingSmartActionsHUDPhase().has_value());
    EXPECT_FALSE(state.lastVoiceCaptureFeedback().has_value());

    EXPECT_TRUE(state.personalDictionaryEntries().isEmpty());
    EXPECT_EQ(state.correctionLearningSnapshot(), CorrectionLearningSnapshot::empty());
    EXPECT_FALSE(state.pendingCorrectionLearningCandidate().has_value());
    EXPECT_FALSE(state.pendingCorrectionLearningCandidateExpirationTask().has_value());
    EXPECT_TRUE(state.learningCardOutcomes().isEmpty());
    EXPECT_TRUE(state.pendingLearningCardEntryIDs().isEmpty());

    EXPECT_EQ(state.usageStats(), VoiceUsageStats::empty());
    EXPECT_EQ(state.expressionAnalytics(), ExpressionAnalyticsSnapshot::empty());
    EXPECT_EQ(state.homeWorkflowActivitySnapshot(), HomeWorkflowActivitySnapshot::empty());
    EXPECT_FALSE(state.homeSavingsPreviewPreparation().has_value());
    EXPECT_FALSE(state.homeSavingsPreparedCreate().has_value());

    const auto& summary = state.pipelineDiagnostics();
    EXPECT_EQ(summary.speechModelName, QStringLiteral("gpt-4o-mini-transcribe"));
    EXPECT_EQ(summary.rewriteModelName, QStringLiteral("gpt-5.6-luna"));
    EXPECT_EQ(summary.timingBreakdownVersion, 5);
    EXPECT_EQ(summary.successfulRuns + summary.transcriptionRuns + summary.rewriteRuns + summary.deliveryRuns, 0);
    EXPECT_EQ(summary.totalEndToEndSeconds + summary.totalTranscriptionSeconds + summary.totalRewriteSeconds
            + summary.totalDeliverySeconds,
        0.0);
    EXPECT_TRUE(state.pipelineDiagnosticsComparisons().isEmpty());
    EXPECT_FALSE(state.firebasePipelineDiagnostics().has_value());
    EXPECT_TRUE(state.diagnosticsDocuments().isEmpty());
    EXPECT_EQ(state.responsivenessMonitor(), nullptr);
    EXPECT_EQ(state.stallMonitor(), nullptr);
    EXPECT_EQ(state.stallTelemetry().reportedCount, 0);
    EXPECT_EQ(state.responsivenessStage(), AppResponsivenessStage::idle);
}

// Each row writes a value twice. Values with equality notify once; records the hub treats as
// having no equality notify on both writes.
TEST(HubUserDataStateTest, RepeatedWritesNotifyOnlyForRecordsWithoutEquality)
{
    struct Row {
        const char* name;
        const char* signal;
        std::function<void(HubUserDataState&)> write;
        int notificationsAfterTwoWrites;
    };
    PersonalDictionaryEntry entry;
    entry.preferred = QStringLiteral("Venkal");
    const std::vector<Row> rows {
        { "page", SIGNAL(selectedTarvoPageChanged()), [](auto& s) { s.setSelectedTarvoPage(TarvoPage::input); }, 1 },
        { "normalizing settings", SIGNAL(isNormalizingSettingsChanged()),
            [](auto& s) { s.setIsNormalizingSettings(true); }, 1 },
        { "sync generation", SIGNAL(synchronizingRemoteAgentsGenerationChanged()),
            [](auto& s) { s.setSynchronizingRemoteAgentsGeneration(QUuid("{6f1c7a57-8d0e-4c55-9f40-3c2b7d1e0a11}")); },
            1 },
        { "dictionary", SIGNAL(personalDictionaryEntriesChanged()),
            [entry](auto& s) { s.setPersonalDictionaryEntries({ entry }); }, 1 },
        { "usage", SIGNAL(usageStatsChanged()),
            [](auto& s) {
                VoiceUsageStats stats;
                stats.ai.successfulSessions = 3;
                s.setUsageStats(stats);
            },
            1 },
        { "diagnostics", SIGNAL(pipelineDiagnosticsChanged()),
            [](auto& s) { s.setPipelineDiagnostics(PipelineDiagnosticsStats::fresh("a", "b")); }, 1 },
        { "feedback", SIGNAL(lastVoiceCaptureFeedbackChanged()),
            [](auto& s) {
                s.setLastVoiceCaptureFeedback(VoiceCaptureFeedbackEvent {
                    QUuid("{0b7e2f11-1c4d-4a8e-9d3f-5e6a7b8c9d01}"), VoiceCaptureOperation::voiceWorkflow(),
                    QStringLiteral("hi"), VoiceCaptureFeedbackEvent::Failed { QStringLiteral("no"), true } });
            },
            1 },
        { "prepared create", SIGNAL(homeSavingsPreparedCreateChanged()),
            [](auto& s) {
                s.setHomeSavingsPreparedCreate(std::pair(QUuid("{0b7e2f11-1c4d-4a8e-9d3f-5e6a7b8c9d01}"), 4.5));
            },
            1 },
        { "hotkey invocation", SIGNAL(lastHotkeyInvocationChanged()),
            [](auto& s) {
                s.setLastHotkeyInvocation(HotkeyInvocation {
                    QUuid("{0b7e2f11-1c4d-4a8e-9d3f-5e6a7b8c9d01}"), HotkeyInvocation::Kind::smartActions() });
            },
            1 },
        { "permissions", SIGNAL(permissionsChanged()),
            [](auto& s) {
                s.setPermissions(PermissionSnapshot { true, false });
            },
            2 },
        { "discover runtime", SIGNAL(discoverRuntimeChanged()),
            [](auto& s) { s.setDiscoverRuntime(DiscoverFlowRuntimeState::empty()); }, 2 },
        { "policy", SIGNAL(correctionLearningPolicyChanged()),
            [](auto& s) { s.setCorrectionLearningPolicy(CorrectionLearningPolicy::empty()); }, 2 },
        { "delivery context", SIGNAL(activeCorrectionLearningDeliveryContextChanged()),
            [](auto& s) { s.setActiveCorrectionLearningDeliveryContext(CorrectionLearningDeliveryContext {}); }, 2 },
        { "preview preparation", SIGNAL(homeSavingsPreviewPreparationChanged()),
            [](auto& s) { s.setHomeSavingsPreviewPreparation(std::pair(QStringLiteral("run-1"), 12.0)); }, 2 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HubUserDataState state;
        QSignalSpy spy(&state, row.signal);
        row.write(state);
        EXPECT_EQ(spy.count(), 1);
        row.write(state);
        EXPECT_EQ(spy.count(), row.notificationsAfterTwoWrites);
    }
}

TEST(HubUserDataStateTest, CancellingTheAccountsUploadsCancelsEachAndRaisesItsRevision)
{
    HubUserDataState state;
    const QUuid withHistory = QUuid::createUuid();
    const QUuid fresh = QUuid::createUuid();
    const HubTaskHandle first = HubTaskHandle::start();
    const HubTaskHandle second = HubTaskHandle::start();
    state.setCustomAgentRemoteSyncTask(withHistory, first);
    state.setCustomAgentRemoteSyncTask(fresh, second);
    state.setCustomAgentRemoteSyncRevisions({ { withHistory, 3 } });

    state.cancelCustomAgentRemoteSyncTasks();

    EXPECT_TRUE(first.isCancelled());
    EXPECT_TRUE(second.isCancelled());
    EXPECT_TRUE(state.customAgentRemoteSyncTasks().isEmpty());
    EXPECT_EQ(state.customAgentRemoteSyncRevision(withHistory), 4);
    EXPECT_EQ(state.customAgentRemoteSyncRevision(fresh), 1);
}

TEST(HubUserDataStateTest, CancellingOneUploadLeavesTheOthersRunning)
{
    HubUserDataState state;
    const QUuid cancelled = QUuid::createUuid();
    const QUuid running = QUuid::createUuid();
    const HubTaskHandle cancelledTask = HubTaskHandle::start();
    const HubTaskHandle runningTask = HubTaskHandle::start();
    state.setCustomAgentRemoteSyncTask(cancelled, cancelledTask);
    state.setCustomAgentRemoteSyncTask(running, runningTask);

    state.cancelRemoteCustomAgentSync(cancelled);
    // An assistant without an upload still gets a new revision, so a late result is dropped.
    const QUuid idle = QUuid::createUuid();
    state.cancelRemoteCustomAgentSync(idle);

    EXPECT_TRUE(cancelledTask.isCancelled());
    EXPECT_FALSE(runningTask.isCancelled());
    EXPECT_EQ(state.customAgentRemoteSyncTasks().keys(), QList<QUuid> { running });
    EXPECT_EQ(state.customAgentRemoteSyncRevision(cancelled), 1);
    EXPECT_EQ(state.customAgentRemoteSyncRevision(idle), 1);
    EXPECT_EQ(state.customAgentRemoteSyncRevision(running), 0);
}

TEST(HubUserDataStateTest, CancellingDeleteRequestsCancelsEveryOneAndEmptiesTheMap)
{
    HubUserDataState state;
    const HubTaskHandle a = HubTaskHandle::start();
    const HubTaskHandle b = HubTaskHandle::start();
    state.setCustomAgentRemoteDeleteTask(QUuid::createUuid(), a);
    state.setCustomAgentRemoteDeleteTask(QUuid::createUuid(), b);
    QSignalSpy spy(&state, &HubUserDataState::customAgentRemoteDeleteTasksChanged);

    state.cancelCustomAgentRemoteDeleteTasks();

    EXPECT_TRUE(a.isCancelled());
    EXPECT_TRUE(b.isCancelled());
    EXPECT_TRUE(state.customAgentRemoteDeleteTasks().isEmpty());
    EXPECT_EQ(spy.count(), 1);
}

TEST(HubUserDataStateTest, DroppingTheCandidateCancelsItsExpiryAndClearsThePanelsIdentifier)
{
    HubUserDataState state;
    PendingCorrectionLearningCandidate candidate;
    candidate.id = QUuid::createUuid();
    const HubTaskHandle expiry = HubTaskHandle::start();
    state.setPendingCorrectionLearningCandidate(candidate);
    state.setPendingCorrectionLearningCandidateExpirationTask(expiry);
    state.setCorrectionLearningHUDPendingID(candidate.id);

    state.dropPendingCorrectionLearningCandidate();

    EXPECT_TRUE(expiry.isCancelled());
    EXPECT_FALSE(state.pendingCorrectionLearningCandidate().has_value());
    EXPECT_FALSE(state.pendingCorrectionLearningCandidateExpirationTask().has_value());
    EXPECT_FALSE(state.correctionLearningHUDPendingID().has_value());
}

TEST(HubUserDataStateTest, ForgettingLearningCardOutcomesKeepsTheOrderOfTheRest)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const QUuid c = QUuid::createUuid();
    HubUserDataState state;
    state.setLearningCardOutcomes({ { a, {} }, { b, {} }, { c, {} } });
    state.setLearningCardOutcomeOrder({ c, a, b });

    state.forgetLearningCardOutcomes(QSet<QUuid> { a, QUuid::createUuid() });
    EXPECT_EQ(state.learningCardOutcomeOrder(), (QList<QUuid> { c, b }));
    EXPECT_EQ(state.learningCardOutcomes().size(), 2);
    EXPECT_FALSE(state.learningCardOutcomes().contains(a));

    state.forgetLearningCardOutcomes(std::nullopt);
    EXPECT_TRUE(state.learningCardOutcomes().isEmpty());
    EXPECT_TRUE(state.learningCardOutcomeOrder().isEmpty());
}

TEST(HubUserDataStateTest, PrependingADiagnosticsEntryPutsItFirstAndKeepsTheLimit)
{
    HubUserDataState state;
    const QString key = QStringLiteral("voice_workflow_debug");
    QSignalSpy spy(&state, &HubUserDataState::diagnosticsDocumentsChanged);
    for (int i = 1; i <= 4; ++i)
        state.prependDiagnosticsDocumentEntry(key, { { QStringLiteral("n"), i } }, 3);

    const QList<QVariantMap> entries = state.diagnosticsDocuments().value(key);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].value(QStringLiteral("n")).toInt(), 4);
    EXPECT_EQ(entries[2].value(QStringLiteral("n")).toInt(), 2);
    EXPECT_EQ(spy.count(), 4);

    state.prependDiagnosticsDocumentEntry(QStringLiteral("other"), { { QStringLiteral("n"), 1 } }, 0);
    EXPECT_TRUE(state.diagnosticsDocuments().value(QStringLiteral("other")).isEmpty());
    EXPECT_EQ(state.diagnosticsDocuments().value(key).size(), 3);
}

TEST(HubUserDataStateTest, AccountChangeResetsTheDiscoverRuntimeAndDropsTheSavingsEstimates)
{
    HubUserDataState state;
    DiscoverFlowRuntimeState busy;
    busy.inFlightKeys.insert(QStringLiteral("official:notes"));
    busy.officialAddAttempts.insert(QStringLiteral("notes"), OfficialAddAttempt { QUuid::createUuid(), false });
    busy.startupSyncScope = QStringLiteral("scope");
    busy.catalogRefreshedThisSession = true;
    busy.pendingDuplicateActionIDs.insert(QStringLiteral("a"), QStringLiteral("b"));
    state.setDiscoverRuntime(busy);
    state.setHomeSavingsPreviewPreparation(std::pair(QStringLiteral("run-1"), 8.0));
    state.setHomeSavingsPreparedCreate(std::pair(QUuid::createUuid(), 3.0));

    state.resetDiscoverRuntime();
    state.dropHomeSavingsPreparations();

    const auto& runtime = state.discoverRuntime();
    EXPECT_TRUE(runtime.inFlightKeys.isEmpty());
    EXPECT_TRUE(runtime.officialAddAttempts.isEmpty());
    EXPECT_FALSE(runtime.startupSyncScope.has_value());
    EXPECT_FALSE(runtime.catalogRefreshedThisSession);
    EXPECT_TRUE(runtime.pendingDuplicateActionIDs.isEmpty());
    EXPECT_FALSE(state.homeSavingsPreviewPreparation().has_value());
    EXPECT_FALSE(state.homeSavingsPreparedCreate().has_value());
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

TEST(HubUserDataStateWorkspaceTest, TheReactionFollowsEveryStoreButObserversOnlyAChange)
{
    HubUserDataState state;
    // Before start-up loads one, the hub holds the first-launch workspace: the built-ins with
    // the first one selected.
    EXPECT_FALSE(state.workspace().agents.isEmpty());
    EXPECT_EQ(state.workspace().selectedAgentID, ExpressionWorkspace::defaultWorkspace().selectedAgentID);
    int reactions = 0;
    state.setWorkspaceReaction([&](const ExpressionWorkspace&) { ++reactions; });
    QSignalSpy spy(&state, &HubUserDataState::workspaceChanged);

    state.setWorkspace(state.workspace());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(reactions, 1);

    ExpressionWorkspace onboarded = state.workspace();
    onboarded.hasCompletedOnboarding = true;
    state.setWorkspace(onboarded);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(reactions, 2);
    EXPECT_TRUE(state.workspace().hasCompletedOnboarding);
}

TEST(HubUserDataStateWorkspaceTest, TheReactionsOwnNormalizingStoreDoesNotReactAgain)
{
    HubUserDataState state;
    int reactions = 0;
    // A reaction that stores a repaired workspace once, the way the hub's normalisation does.
    state.setWorkspaceReaction([&](const ExpressionWorkspace&) {
        ++reactions;
        ExpressionWorkspace repaired = state.workspace();
        if (repaired.hasDismissedOnboarding)
            return;
        repaired.hasDismissedOnboarding = true;
        state.setIsNormalizingWorkspace(true);
        state.setWorkspace(repaired);
        state.setIsNormalizingWorkspace(false);
    });

    ExpressionWorkspace changed = state.workspace();
    changed.hasCompletedOnboarding = true;
    state.setWorkspace(changed);

    EXPECT_EQ(reactions, 1);
    EXPECT_TRUE(state.workspace().hasDismissedOnboarding);
    EXPECT_TRUE(state.workspace().hasCompletedOnboarding);
}

} // namespace
} // namespace venkal
