#pragma once

#include "app/assistants/agents/agent_flow_kind.h"
#include "app/assistants/history/history_text.h"
#include "app/assistants/history/shared_optional.h"
#include "app/assistants/text/expression_polish_quality_attribution.h"
#include "app/learning/cards/learning_card_outcome.h"
#include "app/learning/cards/learning_card_text_basis.h"
#include "app/recording/pipeline_timing_snapshot.h"
#include "app/storage/json_decoding.h"
#include "audio/analysis/audio_processing_duration.h"

#include <QDateTime>
#include <QJsonObject>
#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace venkal {

enum class TranslationTargetLanguage;

// A stored value this build reads as `T`, or, when it no longer reads (another version wrote it,
// or it was damaged), the value exactly as it was stored: never taken for a `T`, written back
// unchanged until a new value replaces it. Assigning a value, or none, replaces what was kept.
// What it keeps is one block shared by its copies (none when there is nothing): most entries
// have no card, and those that do are copied with History many times, never changed.
template <typename T> class KeptStoredValue {
public:
    KeptStoredValue() = default;
    KeptStoredValue(std::optional<T> value)
    {
        if (value)
            m_kept = std::make_shared<const Kept>(Kept { std::move(value), QJsonValue(QJsonValue::Undefined), {} });
    }
    KeptStoredValue(T value)
        : KeptStoredValue(std::optional<T>(std::move(value)))
    { }
    KeptStoredValue(std::nullopt_t) { }
    static KeptStoredValue unread(QJsonValue stored)
    {
        KeptStoredValue kept;
        if (!stored.isUndefined())
            kept.m_kept = std::make_shared<const Kept>(Kept { std::nullopt, std::move(stored), {} });
        return kept;
    }

    // The value this build read or was given; none when there is none or it did not read.
    const std::optional<T>& value() const { return m_kept ? m_kept->value : none().value; }
    // What was stored and did not read; undefined when there is nothing of the kind.
    const QJsonValue& unreadValue() const { return m_kept ? m_kept->stored : none().stored; }
    // The JSON text of that value as its document held it, where the store found it; empty
    // otherwise. A store writes it back byte for byte, keys in their stored order.
    const QByteArray& storedText() const { return m_kept ? m_kept->storedText : none().storedText; }
    void keepStoredText(QByteArray text)
    {
        if (m_kept && !m_kept->stored.isUndefined())
            m_kept = std::make_shared<const Kept>(Kept { m_kept->value, m_kept->stored, std::move(text) });
    }

    // Whether this copy and `other` hold the same block (both none included).
    bool sharesWith(const KeptStoredValue& other) const { return m_kept == other.m_kept; }

    // The same value, whether or not its stored text is known.
    bool operator==(const KeptStoredValue& other) const { return value() == other.value() && unreadValue() == other.unreadValue(); }

private:
    struct Kept {
        std::optional<T> value;
        QJsonValue stored = QJsonValue(QJsonValue::Undefined);
        QByteArray storedText;
    };
    static const Kept& none()
    {
        static const Kept nothing;
        return nothing;
    }

    std::shared_ptr<const Kept> m_kept;
};

// One finished result in the history. The keys of its stored form are the member names; keys
// this build does not know stay in `unknownFields` as read and are written back unchanged.
struct ExpressionHistoryEntry {
    QUuid id;
    QDateTime createdAt;
    // The text that was delivered, and the input it came from (the transcript of a voice run).
    HistoryText outputText;
    HistoryText transcript;
    std::optional<QUuid> agentID;
    // The assistant's name at that time, trimmed by the writers.
    QString agentName;
    std::optional<AgentFlowKind> flowKind;
    // Never negative: the writers store 0 for a negative duration.
    double recordingDurationSeconds = 0;
    // The output's size (CJK characters plus words of the trimmed output), recounted on load.
    qint64 characterCount = 0;
    // The size of what reached the field, counted as characterCount, where less than the whole
    // did (a typing stopped on the way); the output keeps the person's whole words. Absent: the
    // whole arrived, or the entry was made before this was kept. Never more than characterCount.
    std::optional<qint64> deliveredCharacterCount;
    // Only timings of measurement version 5 survive a load. The timings and the attribution are
    // most of an entry's size: held out of line, shared by its copies.
    SharedOptional<PipelineTimingSnapshot> pipelineTiming;
    std::optional<AudioProcessingDuration> audioProcessingDuration;
    // The receiving application, trimmed and lower-cased by the writers.
    std::optional<QString> deliveryAppIdentifier;
    std::optional<bool> confirmedInsertion;
    SharedOptional<ExpressionPolishQualityAttribution> expressionPolishQualityAttribution;
    // The language a voice translation's entry was translated into.
    std::optional<TranslationTargetLanguage> translationTargetLanguage;
    // The learning card asked for with this result, and the text pair it explains. A stored card
    // or basis that no longer reads keeps the entry: it shows no card and is written back as stored.
    KeptStoredValue<LearningCardOutcome> learningCard;
    KeptStoredValue<LearningCardTextBasis> learningCardBasis;
    std::optional<QString> learningCardDiagnostic;
    QJsonObject unknownFields;

    // "id", "createdAt", "outputText", "transcript", "agentName", "recordingDurationSeconds" and
    // "characterCount" are required (missing, null or of another type fails the entry); any other
    // key may be missing or null (absent), and fails the entry when its value does not read, but
    // for the learning card and its basis, which are then kept as stored.
    static JsonResult<ExpressionHistoryEntry> decode(const QJsonValue& value, const QString& path = {});
    // The seven required keys always, the others only when present.
    QJsonObject toJson() const;

    bool operator==(const ExpressionHistoryEntry&) const = default;
};

// The identifiers of the entries.
QSet<QUuid> historyEntryIDs(const QList<ExpressionHistoryEntry>& entries);

// What the writeback effect ledger keeps with a dictation's write into another application,
// so that its history entry is made even when the run ends between the write and the entry
// (a kill just after the paste): the entry as it would be made, and the account data
// namespace the run counts for (none: recorded before any account).
struct DeliveredHistoryRecord {
    ExpressionHistoryEntry entry;
    std::optional<QString> dataNamespace;

    // {"entry": the entry's stored form, "dataNamespace": text, when there is one}
    QJsonObject toJson() const;
    static std::optional<DeliveredHistoryRecord> fromJson(const QJsonObject& object);
};

} // namespace venkal
