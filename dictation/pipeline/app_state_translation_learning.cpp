// The hub's hand-over of a delivered voice translation's learning card: the translation's
// history entry gets its target language (and an entry of its own when its delivery recorded
// none), and the card the route asked for is handed to the translation learning feature.

#include "app/hub/app_state.h"

#include "app/account/hub_account_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/learning/learning_card_requests.h"
#include "app/learning/translation_learning_feature.h"
#include "app/localization/vocabulary_titles.h"
#include "app/recording/recording_session.h"
#include "app/recording/voice_capture_operation.h"
#include "app/settings/settings_model.h"
#include "app/recording/pipeline_timing_json.h"
#include "dictation/polish/response/processed_captured_audio_result.h"

#include <QPointer>

#include <algorithm>

namespace venkal {

namespace {

// The outcomes the hub keeps in memory, most recently first stored last.
constexpr qsizetype kLearningCardOutcomeLimit = 50;

} // namespace

void AppState::consumeTranslationLearning(
    const ProcessedCapturedAudioResult& result, const RecordingSession& session, double recordingDuration)
{
    if (m_userData->activeVoiceTranslationLearningEntryID() == std::optional(session.id))
        m_userData->setActiveVoiceTranslationLearningEntryID(std::nullopt);
    // A recording made under another account writes nothing into this account's history.
    const bool sessionOfCurrentAccount = expressionRecordBelongsToCurrentAccount(session.homeWorkflowActivityScope);
    if (sessionOfCurrentAccount && result.learningTargetLanguage)
        storeTranslationTargetLanguage(session.id, *result.learningTargetLanguage);
    if (!result.learningTicket || !result.learningRequest)
        return;
    const LearningCardTicket ticket = *result.learningTicket;
    // A card asked for under another account, or a request dropped meanwhile, goes nowhere.
    if (ticket.accountGeneration != m_account->agentAccountGeneration()
        || !learningCardLifecycle().isRequestEligible(ticket))
        return;

    // The card needs an entry to land on: a translation whose delivery recorded none (it
    // failed, or went to manual copy) gets its entry now, counted as any input once.
    const bool entryKept = std::any_of(recentExpressions().cbegin(), recentExpressions().cend(),
        [&](const ExpressionHistoryEntry& entry) { return entry.id == session.id; });
    if (!entryKept && sessionOfCurrentAccount) {
        ExpressionHistoryRecord record;
        record.completionID = session.id;
        record.transcript = result.transcript;
        record.insertedText = result.output;
        record.recordingDuration = recordingDuration;
        record.agentID = session.agentID;
        if (result.pipelineTiming)
            record.pipelineTiming = *result.pipelineTiming;
        record.confirmedInsertion = false;
        record.translationTargetLanguage = result.learningTargetLanguage;
        record.accountingScope = session.homeWorkflowActivityScope;
        record.agentNameOverride = venkal::title(
            VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise), m_settingsModel->value().interfaceLanguage);
        record.incrementsAgentUsageCount = false;
        recordExpressionHistory(record);
    }

    const LearningCardRequest request = *result.learningRequest;
    QPointer<AppState> weakSelf(this);
    learningCardLifecycle().consume(
        ticket, request,
        [weakSelf](const LearningCardTicket& asked) {
            return weakSelf && weakSelf->learningCardOriginalEntryIsEligible(asked);
        },
        [weakSelf, request, startedAt = session.startedAt](
            const LearningCardOutcome& outcome, const LearningCardTicket& delivered) {
            if (!weakSelf)
                return;
            AppState& hub = *weakSelf;
            const QUuid entryID = delivered.entryID;
            const bool entryKept = std::any_of(hub.recentExpressions().cbegin(), hub.recentExpressions().cend(),
                [&](const ExpressionHistoryEntry& entry) { return entry.id == entryID; });
            if (entryKept) {
                // A second outcome for an entry replaces the first in its place; a new entry
                // pushes the oldest one out past the limit.
                QHash<QUuid, LearningCardOutcome> outcomes = hub.m_userData->learningCardOutcomes();
                QList<QUuid> order = hub.m_userData->learningCardOutcomeOrder();
                if (!outcomes.contains(entryID))
                    order.append(entryID);
                outcomes.insert(entryID, outcome);
                while (order.size() > kLearningCardOutcomeLimit)
                    outcomes.remove(order.takeFirst());
                hub.m_userData->setLearningCardOutcomes(outcomes);
                hub.m_userData->setLearningCardOutcomeOrder(order);
            }
            if (TranslationLearningFeature* feature = hub.translationLearningFeature())
                feature->receiveLearningCardOutcome(outcome, entryID, request, startedAt);
        });
}

} // namespace venkal
