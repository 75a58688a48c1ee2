#include "dictation/pipeline/voice_success_accounting.h"

#include "account/signin/firebase_authenticated_user.h"
#include "app/analytics/analytics_values.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/assistants/text/expression_text_metrics.h"
#include "app/localization/vocabulary_titles.h"
#include "app/storage/raw_value_enum.h"
#include "audio/analysis/audio_processing_duration.h"
#include "app/recording/pipeline_timing_json.h"
#include "app/recording/pipeline_timing_snapshot.h"

#include <QJsonObject>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

using interface_language::localized;

std::optional<double> dictationObservedSeconds(const VoiceSuccessRecord& record)
{
    if (!record.savingsDeliveryEligible || !record.pipelineTiming || record.pipelineTiming->measurementVersion != 5)
        return std::nullopt;
    const PipelineTimingSnapshot& timing = *record.pipelineTiming;
    double latency = timing.totalDurationSeconds;
    if (timing.client && timing.client->insertionTerminalOffsetSeconds)
        latency = *timing.client->insertionTerminalOffsetSeconds;
    const double duration = record.recordingDuration > 0 ? record.recordingDuration : 0;
    if (!std::isfinite(latency) || latency < 0 || !std::isfinite(duration))
        return std::nullopt;
    return duration + latency;
}

} // namespace

namespace VoiceSuccessAccounting {

bool accountingScopePasses(const HomeWorkflowActivityProjectionScope& scope,
    const std::optional<QString>& currentNamespace, const std::optional<FirebaseAuthenticatedUser>& user)
{
    if (scope.firebaseDataNamespace)
        return currentNamespace && *currentNamespace == *scope.firebaseDataNamespace;
    if (scope.awaitedStoredAccount)
        return true;
    return !currentNamespace || (user && user->isAnonymous);
}

ExpressionHistoryEntry historyEntry(const VoiceSuccessRecord& record, const QDateTime& createdAt, const QString& agentName)
{
    ExpressionHistoryEntry entry;
    entry.id = record.completionID;
    entry.createdAt = createdAt;
    entry.outputText = record.insertedText;
    entry.transcript = record.transcript;
    entry.agentID = record.agentID;
    entry.agentName = agentName.trimmed();
    entry.flowKind = record.workflowFlow ? AgentFlowKind::workflow : AgentFlowKind::input;
    entry.recordingDurationSeconds = record.recordingDuration > 0 ? record.recordingDuration : 0.0;
    // The history counts a text's size as the savings do: CJK characters plus words.
    const ExpressionTextMetrics::Breakdown size = ExpressionTextMetrics::breakdown(record.insertedText);
    entry.characterCount = size.cjkUnitCount + size.wordCount;
    if (record.arrivedText) {
        const ExpressionTextMetrics::Breakdown arrived = ExpressionTextMetrics::breakdown(*record.arrivedText);
        entry.deliveredCharacterCount = std::min(entry.characterCount, arrived.cjkUnitCount + arrived.wordCount);
    }
    entry.pipelineTiming = record.pipelineTiming;
    entry.audioProcessingDuration = record.audioProcessingDuration;
    if (record.deliveryAppIdentifier)
        entry.deliveryAppIdentifier = record.deliveryAppIdentifier->trimmed().toLower();
    entry.confirmedInsertion = record.confirmedInsertion;
    entry.expressionPolishQualityAttribution = record.expressionPolishQualityAttribution;
    return entry;
}

QString historyAgentName(const std::optional<ExpressionAgent>& agent, InterfaceLanguage language)
{
    return agent ? agent->name : localized(language, QStringLiteral("AI 语音输入"), QStringLiteral("AI Voice Input"));
}

QJsonObject deliveredHistoryRecord(const VoiceSuccessRecord& record, const QDateTime& createdAt, const QString& agentName)
{
    VoiceSuccessRecord atWrite = record;
    atWrite.confirmedInsertion = false;
    return DeliveredHistoryRecord { historyEntry(atWrite, createdAt, agentName), record.accountingScope.firebaseDataNamespace }
        .toJson();
}

bool recordSuccessfulVoiceInput(const VoiceSuccessRecord& record, const VoiceSuccessSinks& sinks)
{
    // Whatever is decided below, the run is accounted for once this returns.
    const auto claim = qScopeGuard([&] {
        if (sinks.claimDeliveredHistory)
            sinks.claimDeliveredHistory(record.completionID);
    });
    if (!accountingScopePasses(record.accountingScope, sinks.currentDataNamespace ? sinks.currentDataNamespace() : std::nullopt,
            sinks.currentUser ? sinks.currentUser() : std::nullopt))
        return false;
    // One completion is counted once: a repeat call for it records nothing at all.
    const QList<ExpressionHistoryEntry> existing = sinks.historyEntries ? sinks.historyEntries() : QList<ExpressionHistoryEntry> {};
    for (const ExpressionHistoryEntry& entry : existing) {
        if (entry.id == record.completionID)
            return true;
    }
    const QDateTime createdAt = sinks.now ? sinks.now() : QDateTime::currentDateTimeUtc();
    const std::optional<ExpressionAgent> agent
        = sinks.expressionAgent ? sinks.expressionAgent(record.agentID) : std::optional<ExpressionAgent> {};
    const std::optional<BuiltInExpressionAgentKind> builtIn
        = agent && agent->isBuiltIn ? built_in_expression_agent_kind::fromAgentID(agent->id) : std::nullopt;

    if (!record.workflowFlow && sinks.recordUsageStats)
        sinks.recordUsageStats(record.transcript, record.recordingDuration > 0 ? record.recordingDuration : 0);
    if (record.pipelineTiming && sinks.recordPipelineStats)
        sinks.recordPipelineStats(record.agentID, *record.pipelineTiming);
    if ((builtIn == BuiltInExpressionAgentKind::messagePolish || builtIn == BuiltInExpressionAgentKind::crossLanguage)
        && sinks.recordDictationSavings) {
        sinks.recordDictationSavings(record.completionID,
            builtIn == BuiltInExpressionAgentKind::crossLanguage ? QStringLiteral("voiceTranslation") : QStringLiteral("aiDictation"),
            record.transcript, record.arrivedText.value_or(record.insertedText), dictationObservedSeconds(record));
    }

    const QString agentName = historyAgentName(agent, sinks.language);
    const ExpressionHistoryEntry entry = historyEntry(record, createdAt, agentName);
    // History as the store makes it for a new entry: a list of one of few sizes, not one entry
    // larger than the last every time.
    if (sinks.setHistoryEntries)
        sinks.setHistoryEntries(ExpressionHistoryStore::withNewEntry(entry, existing));
    // Term usage follows the assistant's id alone: the built-in dictation and translation
    // assistants count even when the workspace does not list them.
    const std::optional<BuiltInExpressionAgentKind> idKind
        = record.agentID ? built_in_expression_agent_kind::fromAgentID(*record.agentID) : std::nullopt;
    if ((idKind == BuiltInExpressionAgentKind::messagePolish || idKind == BuiltInExpressionAgentKind::crossLanguage)
        && sinks.recordDictionaryUsage)
        sinks.recordDictionaryUsage(record.insertedText, createdAt);
    if (!record.workflowFlow) {
        if (sinks.recordExpressionAnalytics)
            sinks.recordExpressionAnalytics(entry);
        if (sinks.incrementAgentUsageCount)
            sinks.incrementAgentUsageCount(record.agentID);
    } else {
        const std::optional<QUuid> activityAgent = record.agentID ? record.agentID : record.accountingScope.agentID;
        const bool counted = !sinks.recordWorkflowActivity
            || sinks.recordWorkflowActivity(record.completionID, activityAgent, createdAt, record.insertedText);
        if (counted && sinks.incrementAgentUsageCount)
            sinks.incrementAgentUsageCount(activityAgent);
    }
    return true;
}

QString successDetail(const VoiceCaptureOperation& operation, const std::optional<ExpressionAgent>& agent,
    InterfaceLanguage language, qint64 characters)
{
    const QString n = QString::number(characters);
    if (agent) {
        const QString& name = agent->name;
        switch (agent->mode) {
        case ExpressionAgentMode::reply:
            return localized(language, name + QStringLiteral(" 已生成回复并写回 ") + n + QStringLiteral(" 个字符。"),
                name + QStringLiteral(" drafted a reply and inserted ") + n + QStringLiteral(" characters."));
        case ExpressionAgentMode::translate:
            return localized(language, name + QStringLiteral(" 已翻译并写回 ") + n + QStringLiteral(" 个字符。"),
                name + QStringLiteral(" translated your text and inserted ") + n + QStringLiteral(" characters."));
        case ExpressionAgentMode::smartProcessing:
            return localized(language, name + QStringLiteral(" 已处理并写回 ") + n + QStringLiteral(" 个字符。"),
                name + QStringLiteral(" processed your text and inserted ") + n + QStringLiteral(" characters."));
        case ExpressionAgentMode::write:
            return localized(language, name + QStringLiteral(" 已写好并写回 ") + n + QStringLiteral(" 个字符。"),
                name + QStringLiteral(" finished writing and inserted ") + n + QStringLiteral(" characters."));
        case ExpressionAgentMode::workflow:
            return localized(language, name + QStringLiteral(" 已完成。"), name + QStringLiteral(" is done."));
        case ExpressionAgentMode::polish:
            return localized(language, name + QStringLiteral(" 已润色并写回 ") + n + QStringLiteral(" 个字符。"),
                name + QStringLiteral(" polished your text and inserted ") + n + QStringLiteral(" characters."));
        }
    }
    switch (operation.kind()) {
    case VoiceCaptureOperation::Kind::aiVoiceInput: {
        const WritingStyle style = *operation.writingStyle();
        return localized(language,
            QStringLiteral("已用") + title(style, language) + QStringLiteral("润色并写回 ") + n + QStringLiteral(" 个字符。"),
            title(style, language) + QStringLiteral(" polish applied. ") + n + QStringLiteral(" characters inserted."));
    }
    case VoiceCaptureOperation::Kind::aiSmartReply: {
        const SmartReplyStyle style = *operation.smartReplyStyle();
        return localized(language,
            QStringLiteral("已生成") + title(style, language) + QStringLiteral("回复并写回 ") + n + QStringLiteral(" 个字符。"),
            title(style, language) + QStringLiteral(" reply drafted. ") + n + QStringLiteral(" characters inserted."));
    }
    case VoiceCaptureOperation::Kind::aiTranslation: {
        const TranslationTargetLanguage target = *operation.targetLanguage();
        return localized(language,
            QStringLiteral("已翻成") + title(target, language) + QStringLiteral("并写回 ") + n + QStringLiteral(" 个字符。"),
            QStringLiteral("Translated to ") + title(target, language) + QStringLiteral(". ") + n
                + QStringLiteral(" characters inserted."));
    }
    case VoiceCaptureOperation::Kind::voiceWorkflow:
        return localized(language, title(VoiceCaptureOperation::voiceWorkflow(), language) + QStringLiteral(" 已完成。"),
            title(VoiceCaptureOperation::voiceWorkflow(), language) + QStringLiteral(" complete."));
    }
    return QString();
}

std::optional<TranslationTargetLanguage> fixedInputDictionaryLanguage(ExpressionInputLanguage inputLanguage)
{
    if (inputLanguage == ExpressionInputLanguage::automatic)
        return std::nullopt;
    return fromRawValue<TranslationTargetLanguage>(rawValue(inputLanguage));
}

} // namespace VoiceSuccessAccounting

} // namespace venkal
