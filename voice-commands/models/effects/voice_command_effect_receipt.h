#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_command_plan_values.h"
#include "voice-commands/models/effects/voice_command_adapter_fact_code.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QDateTime;

namespace venkal {

// The effect state's stored form; the vocabulary itself is the hub's (it counts the successes).
template <> struct RawValueTable<VoiceCommandEffectState> {
    static constexpr std::array<const char*, 8> names { "prepared", "dispatching", "created", "accepted",
        "failed_before_write", "failed", "outcome_unknown", "cancelled" };
};

enum class VoiceCommandAggregateEffectState { created, completed, partial, failed, outcomeUnknown, cancelled };

template <> struct RawValueTable<VoiceCommandAggregateEffectState> {
    static constexpr std::array<const char*, 6> names { "created", "completed", "partial", "failed", "outcome_unknown",
        "cancelled" };
};

// What is known of one create-only write of a confirmed outcome (its effect). Plain value: the
// ledgers store it, the coordinator writes it, the result panel shows it. The effect key and
// outcome never change once made; everything else moves with the effect.
struct VoiceCommandEffectReceipt {
    QString effectKey;
    QString outcomeID;
    VoiceCommandEffectState state = VoiceCommandEffectState::prepared;
    VoiceCommandAdapterFactCode adapterFact = VoiceCommandAdapterFactCode::notIssued;
    std::optional<QString> providerObjectReference;
    // A snake_case code naming the evidence behind state and fact; compared exactly.
    QString evidenceKind;
    qint64 attempt = 1;
    bool retryAllowed = false;
    // ISO 8601 in UTC, whole seconds, "Z".
    QString updatedAt;
    // Why the write was refused, as the adapter's snake_case code, for a refusal the person can
    // act on; absent otherwise and in every receipt stored before it was kept.
    std::optional<QString> failureReason;
    // The title the connected application gave the created item when it named one (it numbers a
    // title it holds already); absent otherwise and in every receipt stored before it was kept.
    std::optional<QString> providerTitle;

    bool operator==(const VoiceCommandEffectReceipt&) const = default;

    static JsonResult<VoiceCommandEffectReceipt> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
    // The bytes `encode().toJson()` gives, written without building the object (a ledger writes
    // hundreds at a time).
    void appendJson(QByteArray& out) const;
};

size_t qHash(const VoiceCommandEffectReceipt& receipt, size_t seed = 0);

// The result of one plan's execution: its receipts in the plan's outcome order and the summary
// over them.
struct VoiceCommandEffectResult {
    static inline const QString currentContract = QStringLiteral("venkal.voice-command.effect-result.v2");

    QString contract;
    QString runID;
    QString planID;
    qint64 previewVersion = 0;
    VoiceCommandAggregateEffectState aggregateState = VoiceCommandAggregateEffectState::partial;
    QList<VoiceCommandEffectReceipt> receipts;

    bool operator==(const VoiceCommandEffectResult&) const = default;

    static JsonResult<VoiceCommandEffectResult> decode(const QJsonValue& value, const QString& path = QString());
    static JsonResult<VoiceCommandEffectResult> decode(const QByteArray& document);
    OrderedJsonObject encode() const;
};

// The one summary rule every builder of a result follows; the first rule that matches wins.
VoiceCommandAggregateEffectState voiceCommandAggregateEffectState(const QList<VoiceCommandEffectReceipt>& receipts);

// The panel's stand-in for a plan whose effects were not read yet: every outcome prepared,
// nothing issued, aggregate partial.
VoiceCommandEffectResult voiceCommandPlaceholderEffectResult(
    const QString& runID, const QString& planID, qint64 previewVersion, const QList<QPair<QString, QString>>& effectKeyAndOutcomeIDs);

// updatedAt's form: the instant in UTC to the whole second with "Z".
QString voiceCommandEffectTimestamp(const QDateTime& instant);

} // namespace venkal
