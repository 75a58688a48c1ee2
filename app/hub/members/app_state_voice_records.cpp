// The hub's bookkeeping after a result: dictionary credits, the history entry, usage
// statistics, workflow activity, time savings and usage counts.

#include "app/hub/app_state.h"

#include "app/account/hub_account_state.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/assistants/text/expression_text_metrics.h"
#include "app/home/home_savings_window.h"
#include "app/home/home_scoped_data.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/scoped_user_data_reload.h"
#include "app/learning/applied_dictionary_correction.h"
#include "app/recording/voice_usage_stats.h"
#include "app/learning/dictionary_usage_matcher.h"
#include "app/learning/saturating_count.h"
#include "app/learning/personal_dictionary_merge_policy.h"
#include "app/learning/personal_dictionary_store.h"
#include "app/learning/personal_term_selection_context.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/storage/raw_value_enum.h"
#include "app/assistants/agents/agent_flow_kind.h"
#include "app/assistants/text/expression_json_values.h"
#include "platform/system/tasks/program_pool.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace venkal {

namespace {

using built_in_expression_agent_kind::fromAgentID;

bool isWorkflowFlowAgent(const ExpressionAgent& agent)
{
    return agent.origin != ExpressionAgentOrigin::officialAgent
        && (agent.mode == ExpressionAgentMode::smartProcessing || agent.mode == ExpressionAgentMode::write
            || agent.mode == ExpressionAgentMode::workflow);
}

} // namespace

void AppState::makeVoiceRecordStores()
{
    m_personalDictionaryStore = std::make_unique<PersonalDictionaryStore>(m_environment.defaults);
    registerScopedStore(&m_personalDictionaryStore->storage());
}

bool AppState::storePersonalDictionary(const QList<PersonalDictionaryEntry>& entries)
{
    const QList<PersonalDictionaryEntry> sorted = scoped_user_data_reload::sortedPersonalDictionaryEntries(
        PersonalDictionaryMergePolicy::normalized(entries));
    if (!m_personalDictionaryStore->saveReportingFailure(sorted))
        return false;
    m_userData->setPersonalDictionaryEntries(sorted);
    return true;
}

void AppState::recordAppliedDictionaryCorrections(const QList<AppliedDictionaryCorrection>& corrections)
{
    if (corrections.isEmpty())
        return;
    const QDateTime now = m_environment.now();
    QHash<QUuid, qint64> replacements;
    for (const AppliedDictionaryCorrection& correction : corrections)
        replacements[correction.entryID] = saturatingCountSum(replacements.value(correction.entryID), correction.replacements);
    QList<PersonalDictionaryEntry> entries = m_userData->personalDictionaryEntries();
    for (PersonalDictionaryEntry& entry : entries) {
        const auto credited = replacements.constFind(entry.id);
        if (credited == replacements.constEnd())
            continue;
        entry = PersonalDictionaryEntry::make(entry.id, entry.preferred, entry.aliases, entry.domain, entry.source,
            entry.applicationMode, saturatingCountSum(entry.usageCount, *credited), now);
    }
    // A failed save keeps the list as it was: the store reports the failure itself.
    storePersonalDictionary(entries);
}

bool AppState::expressionRecordBelongsToCurrentAccount(const HomeWorkflowActivityProjectionScope& scope) const
{
    if (scope.firebaseDataNamespace)
        return m_firebaseDataNamespace && *m_firebaseDataNamespace == *scope.firebaseDataNamespace;
    if (!m_firebaseDataNamespace)
        return true;
    const std::optional<FirebaseAuthenticatedUser>& user = m_account->firebaseAuthenticatedUser();
    return user && user->isAnonymous;
}

void AppState::recordExpressionHistory(const ExpressionHistoryRecord& record)
{
    const std::optional<ExpressionAgent> agent = expressionAgent(record.agentID);
    const AgentFlowKind flowKind = record.flowKind.value_or(
        agent && isWorkflowFlowAgent(*agent) ? AgentFlowKind::workflow : AgentFlowKind::input);
    const HomeWorkflowActivityProjectionScope scope
        = record.accountingScope.value_or(HomeWorkflowActivityProjectionScope { m_firebaseDataNamespace, record.agentID });
    if (!expressionRecordBelongsToCurrentAccount(scope))
        return;
    for (const ExpressionHistoryEntry& existing : std::as_const(recentExpressions())) {
        if (existing.id == record.completionID)
            return;
    }

    const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
    QString name;
    if (agent)
        name = agent->name;
    else if (record.agentNameOverride)
        name = *record.agentNameOverride;
    else
        name = copy.text(QStringLiteral("AI 语音输入"), QStringLiteral("AI Voice Input"));
    name = name.trimmed();

    const QDateTime createdAt = m_environment.now();
    const ExpressionTextMetrics::Breakdown size = ExpressionTextMetrics::breakdown(record.insertedText);
    ExpressionHistoryEntry entry;
    entry.id = record.completionID;
    entry.createdAt = createdAt;
    entry.outputText = record.insertedText;
    entry.transcript = record.transcript;
    entry.agentID = record.agentID;
    entry.agentName = name;
    entry.flowKind = flowKind;
    entry.recordingDurationSeconds = record.recordingDuration > 0 ? record.recordingDuration : 0.0;
    entry.characterCount = size.cjkUnitCount + size.wordCount;
    entry.pipelineTiming = record.pipelineTiming;
    entry.audioProcessingDuration = record.audioProcessingDuration;
    if (record.deliveryAppIdentifier)
        entry.deliveryAppIdentifier = record.deliveryAppIdentifier->trimmed().toLower();
    entry.confirmedInsertion = record.confirmedInsertion;
    entry.expressionPolishQualityAttribution = record.expressionPolishQualityAttribution;
    entry.translationTargetLanguage = record.translationTargetLanguage;

    storeRecentExpressions(ExpressionHistoryStore::withNewEntry(entry, recentExpressions()));

    const std::optional<BuiltInExpressionAgentKind> kind
        = record.agentID ? fromAgentID(*record.agentID) : std::optional<BuiltInExpressionAgentKind> {};
    if (kind == BuiltInExpressionAgentKind::messagePolish || kind == BuiltInExpressionAgentKind::crossLanguage)
        recordDictionaryUsageInBackground(record.insertedText, createdAt);

    if (flowKind == AgentFlowKind::input) {
        recordExpressionAnalytics(entry);
        if (record.incrementsAgentUsageCount)
            incrementExpressionAgentUsageCount(record.agentID);
        return;
    }

    if (!record.incrementsAgentUsageCount)
        return;
    const std::optional<QUuid> activityAgentID = record.agentID ? record.agentID : scope.agentID;
    if (recordWorkflowActivity(record.completionID, activityAgentID, createdAt, record.insertedText, scope))
        incrementExpressionAgentUsageCount(activityAgentID);
}

void AppState::recordVoiceUsage(const QString& transcript, double recordingDuration)
{
    const ExpressionTextMetrics::Breakdown size = ExpressionTextMetrics::breakdown(transcript);
    VoiceUsageStats stats = m_userData->usageStats();
    stats.ai.recordSession(size.cjkUnitCount + size.wordCount, recordingDuration);
    m_userData->setUsageStats(stats);
    if (m_services.diagnostics)
        m_services.diagnostics->saveUsageStats(stats);
}

void AppState::recordExpressionAnalytics(const ExpressionHistoryEntry& entry)
{
    ExpressionAnalyticsSnapshot analytics = m_userData->expressionAnalytics();
    analytics.record(entry);
    m_userData->setExpressionAnalytics(analytics);
    if (m_services.home)
        m_services.home->saveExpressionAnalytics(analytics);
}

void AppState::recordHomeSavings(const HomeSavingsV1::Observation& observation, const HomeWorkflowActivityProjectionScope& scope)
{
    // Savings of a run belong to the account it was recorded under, never to the one after it.
    if (!m_services.home || !expressionRecordBelongsToCurrentAccount(scope))
        return;
    m_services.home->recordHomeSavings(observation);
    noteHomeSavingsChanged();
}

HomeSavingsSummary AppState::homeSavingsSummary(TarvoTrendWindow window, const QDateTime& now) const
{
    if (!m_services.home)
        return HomeSavingsSummary::empty();
    const HomeSavingsWindowBounds bounds = homeSavingsWindowBounds(window, now, QTimeZone::systemTimeZone());
    return m_services.home->homeSavingsSummary(bounds.start, bounds.end);
}

bool AppState::recordWorkflowActivity(const QUuid& completionID, const std::optional<QUuid>& agentID,
    const QDateTime& completedAt, const QString& insertedText, const HomeWorkflowActivityProjectionScope& scope)
{
    if (!m_services.home)
        return false;
    const HomeWorkflowActivityRecordResult result
        = m_services.home->recordSuccessfulRun(completionID, completedAt, agentID, insertedText);
    m_userData->setHomeWorkflowActivitySnapshot(result.snapshot);
    if (!result.didRecord)
        return false;

    HomeSavingsV1::Observation observation;
    observation.id = completionID;
    observation.completedAt = completedAt;
    // The smart actions feature only for the workspace's own built-in assistant of it.
    const std::optional<ExpressionAgent> agent = expressionAgent(agentID);
    observation.feature = agent && agent->isBuiltIn && fromAgentID(agent->id) == BuiltInExpressionAgentKind::smartTranslate
        ? HomeTimeSavingsFeature::smartActions
        : HomeTimeSavingsFeature::vozudiRidi;
    observation.task = HomeTimeSavingsTask::create;
    observation.requiresConfirmation = false;
    recordHomeSavings(observation, scope);
    return true;
}

void AppState::incrementExpressionAgentUsageCount(const std::optional<QUuid>& agentID)
{
    if (!agentID)
        return;
    ExpressionWorkspace workspace = m_userData->workspace();
    for (ExpressionAgent& agent : workspace.agents) {
        if (agent.id != *agentID)
            continue;
        agent.usageCount += 1;
        m_userData->setWorkspace(workspace);
        return;
    }
}

QList<PersonalDictionaryEntry> AppState::applyingDictionaryUsage(const QList<PersonalDictionaryEntry>& entries) const
{
    return m_services.learning ? m_services.learning->applyingDictionaryUsage(entries) : entries;
}

QStringList AppState::selectPersonalTerms(
    const QList<PersonalDictionaryEntry>& entries, const PersonalTermSelectionContext& context, int limit) const
{
    return m_services.learning ? m_services.learning->selectPersonalTerms(entries, context, limit) : QStringList();
}

QStringList AppState::expressionPolishV2ProtectedTerms(ExpressionInputLanguage preferredInputLanguage,
    const std::optional<QString>& currentAppIdentifier, int limit) const
{
    constexpr int mostProtectedTerms = 20;
    const PersonalTermSelectionContext context { preferredInputLanguage, currentAppIdentifier, m_environment.now() };
    return selectPersonalTerms(applyingDictionaryUsage(m_userData->personalDictionaryEntries()), context,
        std::clamp(limit, 0, mostProtectedTerms));
}

void AppState::recordDictionaryUsageInBackground(const QString& output, const QDateTime& at)
{
    const QList<PersonalDictionaryEntry> entries = m_userData->personalDictionaryEntries();
    if (entries.isEmpty() || output.isEmpty())
        return;
    const QUuid generation = m_account->agentAccountGeneration();
    const std::optional<QString> dataNamespace = m_firebaseDataNamespace;
    QPointer<AppState> self(this);
    programPool()->start([self, entries, output, at, generation, dataNamespace] {
        const QSet<QString> keys = DictionaryUsageMatcher::usedTermKeys(output, entries);
        if (keys.isEmpty())
            return;
        // Back on the GUI thread; usage found for an account that has been left is dropped.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, keys, at, generation, dataNamespace] {
                if (!self || self->m_account->agentAccountGeneration() != generation
                    || self->m_firebaseDataNamespace != dataNamespace)
                    return;
                if (self->m_services.learning)
                    self->m_services.learning->recordDictionaryUsage(keys, at);
            },
            Qt::QueuedConnection);
    });
}

} // namespace venkal
