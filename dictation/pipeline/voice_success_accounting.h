#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/localization/interface_language.h"
#include "app/recording/voice_capture_operation.h"
#include "app/settings/expression_input_language.h"
#include "app/settings/translation_target_language.h"
#include "dictation/pipeline/voice_pipeline_host.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

struct ExpressionAgent;
struct FirebaseAuthenticatedUser;

// Where a successful run is counted. The hub fills the stores it has; a step whose sink is
// empty is skipped (its feature is not in this build).
struct VoiceSuccessSinks {
    std::function<std::optional<QString>()> currentDataNamespace;
    std::function<std::optional<FirebaseAuthenticatedUser>()> currentUser;
    std::function<std::optional<ExpressionAgent>(const std::optional<QUuid>&)> expressionAgent;
    std::function<QDateTime()> now;
    InterfaceLanguage language = InterfaceLanguage::english;

    // Input flows: usage statistics (session count, recognized characters, recording seconds).
    std::function<void(const QString& transcript, double recordingDuration)> recordUsageStats;
    std::function<void(const std::optional<QUuid>& agentID, const PipelineTimingSnapshot& timing)> recordPipelineStats;
    // The built-in dictation and translation assistants' time savings; observedSeconds may be absent.
    std::function<void(const QUuid& completionID, const QString& feature, const QString& transcript,
        const QString& insertedText, std::optional<double> observedSeconds)>
        recordDictationSavings;
    std::function<QList<ExpressionHistoryEntry>()> historyEntries;
    std::function<void(const QList<ExpressionHistoryEntry>& entries)> setHistoryEntries;
    std::function<void(const QString& insertedText, const QDateTime& at)> recordDictionaryUsage;
    std::function<void(const ExpressionHistoryEntry& entry)> recordExpressionAnalytics;
    // The workflow activity and its time savings; false when the run was counted before, so
    // that its assistant is not counted again either.
    std::function<bool(const QUuid& completionID, const std::optional<QUuid>& agentID, const QDateTime& at,
        const QString& insertedText)>
        recordWorkflowActivity;
    std::function<void(const std::optional<QUuid>& agentID)> incrementAgentUsageCount;
    // The run is accounted for (recorded, a repeat, or another account's): what the writeback
    // ledger kept with its write for a run that might end first is no longer needed once the
    // history is on disk (the sink waits for that write before it drops the record).
    std::function<void(const QUuid& completionID)> claimDeliveredHistory;
};

// Counting one finished dictation in every local record, the success detail line of its
// delivery, and the transcript's dictionary language. GUI thread; never suspends.
namespace VoiceSuccessAccounting {

// A run counts only for the account it was recorded under; a recording made before any
// account counts for a guest signed in since, and one made while the stored session was still
// being read counts for the account that session turned out to be.
bool accountingScopePasses(const HomeWorkflowActivityProjectionScope& scope,
    const std::optional<QString>& currentNamespace, const std::optional<FirebaseAuthenticatedUser>& user);

// Records the run once. A completion already in the history is a repeat and records nothing:
// neither statistics nor savings are counted twice for one completion. True when the run is in
// the history (now or from before); false when it counts for no account here.
bool recordSuccessfulVoiceInput(const VoiceSuccessRecord& record, const VoiceSuccessSinks& sinks);

// The history entry of a run.
ExpressionHistoryEntry historyEntry(const VoiceSuccessRecord& record, const QDateTime& createdAt, const QString& agentName);
// The name a run's history entry carries: its assistant's, else the built-in dictation's.
QString historyAgentName(const std::optional<ExpressionAgent>& agent, InterfaceLanguage language);
// What the writeback ledger keeps with a run's write into another application
// (DeliveredHistoryRecord): its history entry as made at the write, its insertion unconfirmed.
QJsonObject deliveredHistoryRecord(const VoiceSuccessRecord& record, const QDateTime& createdAt, const QString& agentName);

QString successDetail(const VoiceCaptureOperation& operation, const std::optional<ExpressionAgent>& agent,
    InterfaceLanguage language, qint64 characters);

std::optional<TranslationTargetLanguage> fixedInputDictionaryLanguage(ExpressionInputLanguage inputLanguage);

} // namespace VoiceSuccessAccounting

} // namespace venkal
