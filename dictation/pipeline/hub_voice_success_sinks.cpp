#include "dictation/pipeline/hub_voice_success_sinks.h"

#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/home/home_savings_observation.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_services.h"
#include "app/settings/settings_model.h"
#include "app/storage/file_store_written.h"
#include "dictation/pipeline/voice_pipeline_host.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"

#include <memory>

namespace venkal {

VoiceSuccessSinks hubVoiceSuccessSinks(AppState& hub, const VoiceSuccessRecord& record)
{
    VoiceSuccessSinks sinks;
    AppState* state = &hub;
    const HomeWorkflowActivityProjectionScope scope = record.accountingScope;
    sinks.currentDataNamespace = [state, scope] {
        // A dictation that met a lost guest session and went on under the renewed one is the
        // renewed guest's: it took the lost one's data over.
        if (scope.firebaseDataNamespace && scope.firebaseDataNamespace == state->guestPredecessorDataNamespace())
            return scope.firebaseDataNamespace;
        return state->firebaseDataNamespace();
    };
    sinks.currentUser = [state]() -> std::optional<FirebaseAuthenticatedUser> {
        return state->account().firebaseAuthenticatedUser();
    };
    sinks.expressionAgent = [state](const std::optional<QUuid>& id) { return state->expressionAgent(id); };
    sinks.now = [] { return QDateTime::currentDateTimeUtc(); };
    sinks.language = hub.settingsModel().value().interfaceLanguage;

    sinks.recordUsageStats = [state](const QString& transcript, double recordingDuration) {
        state->recordVoiceUsage(transcript, recordingDuration);
    };
    sinks.recordPipelineStats = [state](const std::optional<QUuid>& agentID, const PipelineTimingSnapshot& timing) {
        if (DiagnosticsHubService* diagnostics = state->services().diagnostics.get())
            diagnostics->recordPipelineRun(agentID, timing);
    };
    sinks.recordDictationSavings = [state, scope](const QUuid& completionID, const QString& feature, const QString& transcript,
                                       const QString& insertedText, std::optional<double> observedSeconds) {
        const bool translation = feature == QLatin1String("voiceTranslation");
        HomeSavingsV1::Observation observation;
        observation.id = completionID;
        observation.completedAt = QDateTime::currentDateTimeUtc();
        observation.feature = translation ? HomeTimeSavingsFeature::voiceTranslation : HomeTimeSavingsFeature::aiDictation;
        observation.task = translation ? HomeTimeSavingsTask::translation : HomeTimeSavingsTask::dictation;
        observation.input = HomeSavingsObservation::textSize(transcript);
        observation.output = HomeSavingsObservation::textSize(insertedText);
        observation.observedSeconds = observedSeconds;
        observation.requiresConfirmation = false;
        state->recordHomeSavings(observation, scope);
    };
    sinks.historyEntries = [state] { return state->recentExpressions(); };
    sinks.setHistoryEntries = [state](const QList<ExpressionHistoryEntry>& entries) { state->storeRecentExpressions(entries); };
    sinks.recordDictionaryUsage = [state](const QString& insertedText, const QDateTime& at) {
        state->recordDictionaryUsageInBackground(insertedText, at);
    };
    sinks.recordExpressionAnalytics = [state](const ExpressionHistoryEntry& entry) { state->recordExpressionAnalytics(entry); };
    sinks.recordWorkflowActivity = [state, scope](const QUuid& completionID, const std::optional<QUuid>& agentID,
                                       const QDateTime& at, const QString& insertedText) {
        return state->recordWorkflowActivity(completionID, agentID, at, insertedText, scope);
    };
    sinks.incrementAgentUsageCount = [state](const std::optional<QUuid>& agentID) {
        state->incrementExpressionAgentUsageCount(agentID);
    };
    sinks.claimDeliveredHistory = [state](const QUuid& completionID) { state->claimDeliveredHistory(completionID); };
    return sinks;
}

QCoro::Task<bool> historyKeepsWordsOf(AppState& hub, QUuid sessionID)
{
    // Both are taken before the wait: the hub may be gone once the store answers.
    const std::shared_ptr<FileWritebackEffectLedger> ledger = hub.expressionWritebackEffectLedger();
    QCoro::Task<bool> writing = writtenToDisk([store = &hub.historyStore()](std::function<void(bool)> done) {
        store->afterWriting(std::move(done));
    });
    const bool written = co_await std::move(writing);
    if (written)
        co_return true;
    co_return ledger && ledger->keepsRecordOf(sessionID).value_or(false);
}

} // namespace venkal
