#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_workflow_intent_category.h"
#include "voice-commands/effects/ledger/voice_command_effect_terminal.h"
#include "voice-workflows/voice_workflow_plan_step_ledger_status.h"

#include <QDateTime>
#include <QByteArray>
#include <QJsonObject>
#include <QStringList>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// How a run as a whole stands. The five from `partiallyDispatched` on are final.
enum class VoiceWorkflowRunStatus {
    started,
    classified,
    awaitingUser,
    dispatching,
    partiallyDispatched,
    dispatched,
    outcomeUnknown,
    canceled,
    failed,
};
template <> struct RawValueTable<VoiceWorkflowRunStatus> {
    static constexpr std::array<const char*, 9> names { "started", "classified", "awaiting_user", "dispatching",
        "partially_dispatched", "dispatched", "outcome_unknown", "canceled", "failed" };
};
bool isTerminal(VoiceWorkflowRunStatus status);

// A write that may have happened and whose result is not known yet: never sent again.
bool isUncertain(VoiceWorkflowPlanStepLedgerStatus status);

// The ledgers' stored forms: dates as seconds since 2001-01-01 UTC, UUIDs upper case.
namespace voice_workflow_ledger_json {
double referenceSeconds(const QDateTime& date);
// Refuses a number that is not finite or lies outside the dates a QDateTime can hold.
JsonResult<QDateTime> readDate(const QJsonValue& value, const QString& path);
QString uuidText(const QUuid& id);
// The 8-4-4-4-12 form in either case.
JsonResult<QUuid> readUUID(const QJsonValue& value, const QString& path);
// Whole milliseconds from `from` to `to`, cut toward zero; 0 when `to` is not later; the
// largest 64-bit value when the span does not fit.
qint64 durationMilliseconds(const QDateTime& from, const QDateTime& to);

// Compact JSON written straight into bytes, as a plain encoder writes it: a whole ledger is
// rewritten on every record, and building it as JSON objects first costs several times more.
class ObjectWriter {
public:
    explicit ObjectWriter(QByteArray& out);
    ~ObjectWriter();
    void string(const char* key, const QString& value);
    void string(const char* key, const std::optional<QString>& value);
    void number(const char* key, double value);
    void integer(const char* key, qint64 value);
    void strings(const char* key, const QStringList& values);
    // The upper-case form `uuidText` gives.
    void uuid(const char* key, const QUuid& value);

private:
    void key(const char* name);
    QByteArray& m_out;
    bool m_first = true;
};
} // namespace voice_workflow_ledger_json

// One run of the run ledger.
struct VoiceWorkflowRunEntry {
    QUuid id;
    QDateTime createdAt;
    QDateTime updatedAt;
    VoiceWorkflowRunStatus status = VoiceWorkflowRunStatus::started;
    std::optional<VoiceWorkflowIntentCategory> intentCategory;
    // Never written: a destination name and a transcript preview stay in memory.
    std::optional<QString> destinationName;
    std::optional<QString> toolName;
    std::optional<QString> transcriptPreview;
    std::optional<QString> errorCode;
    std::optional<qint64> durationMilliseconds;

    bool operator==(const VoiceWorkflowRunEntry&) const = default;
    QJsonObject encode() const;
    // The same object as `encode`, appended as compact JSON text.
    void appendJson(QByteArray& out) const;
    static JsonResult<VoiceWorkflowRunEntry> decode(const QJsonValue& value, const QString& path = QString());
};

// One attempted write of one step of one run.
struct VoiceWorkflowPlanStepLedgerEntry {
    QUuid runID;
    std::optional<QString> backendRunID;
    QString stepID;
    qint64 stepIndex = 0;
    VoiceWorkflowPlanStepLedgerStatus status = VoiceWorkflowPlanStepLedgerStatus::dispatching;
    std::optional<VoiceCommandEffectTerminal> effectTerminal;
    std::optional<QUuid> connectorID;
    std::optional<QString> serverID;
    std::optional<QString> toolName;
    // Never written, and the store never fills them.
    std::optional<QString> destinationName;
    std::optional<QString> responsePreview;
    std::optional<QString> errorCode;
    QDateTime createdAt;
    QDateTime updatedAt;

    // The trimmed backend run id when it has text, else the run's lower-case UUID; then ":"
    // and the step id.
    QString id() const;

    bool operator==(const VoiceWorkflowPlanStepLedgerEntry&) const = default;
    QJsonObject encode() const;
    void appendJson(QByteArray& out) const;
    static JsonResult<VoiceWorkflowPlanStepLedgerEntry> decode(const QJsonValue& value, const QString& path = QString());
};

size_t qHash(const VoiceWorkflowRunEntry& entry, size_t seed = 0);
size_t qHash(const VoiceWorkflowPlanStepLedgerEntry& entry, size_t seed = 0);

} // namespace venkal
