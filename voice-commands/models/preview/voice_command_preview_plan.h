#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_command_plan_values.h"
#include "voice-commands/models/capability/voice_command_outcome_availability.h"
#include "voice-commands/models/preview/cast_context.h"
#include "voice-commands/models/preview/voice_command_app_candidate.h"
#include "voice-commands/models/preview/voice_command_field_value.h"
#include "voice-commands/models/preview/voice_command_temporal_clarification.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

namespace venkal {

// The counts of a plan; only activeCount is held to the plan.
struct VoiceCommandPreviewSummary {
    qint64 activeCount = 0;
    qint64 readyCount = 0;
    qint64 attentionCount = 0;

    bool operator==(const VoiceCommandPreviewSummary&) const = default;
    static JsonResult<VoiceCommandPreviewSummary> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

enum class VoiceCommandSourceInputOrigin { original, correction };

template <> struct RawValueTable<VoiceCommandSourceInputOrigin> {
    static constexpr std::array<const char*, 2> names { "original", "correction" };
};

// One source text of the request. The budget over all of them belongs to the plan.
struct VoiceCommandSourceInput {
    using Origin = VoiceCommandSourceInputOrigin;
    QString inputID;
    Origin origin = Origin::original;
    QString text;

    bool operator==(const VoiceCommandSourceInput&) const = default;
    static JsonResult<VoiceCommandSourceInput> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

// A part of the request the backend did not turn into an outcome.
struct VoiceCommandPreviewAttentionItem {
    QString attentionID;
    QString code;
    std::optional<QString> discoveryID;
    std::optional<QString> reason;
    std::optional<QList<VoiceCommandSourceReference>> sourceRefs;
    // Its position in the merged display list (VoiceCommandPreviewContentItem::ordered).
    std::optional<qint64> sourceOrder;

    // The distinct quotes of its references, in order, one a line.
    QString sourceText() const;

    bool operator==(const VoiceCommandPreviewAttentionItem&) const = default;
    static JsonResult<VoiceCommandPreviewAttentionItem> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

// An item the plan proposes to create. A preview never carries authority to perform an effect:
// "effect_authorization" is accepted only absent or null and always written null.
struct VoiceCommandPreviewOutcome {
    QString outcomeID;
    VoiceCommandOutcomeKind kind = VoiceCommandOutcomeKind::note;
    QList<VoiceCommandSourceReference> sourceRefs;
    QMap<QString, VoiceCommandCanonicalField> canonicalFields;
    std::optional<VoiceCommandAppCandidate> selectedApp;
    QList<VoiceCommandAppCandidate> appAlternatives;
    QMap<QString, VoiceCommandFieldValue> projectedFields;
    VoiceCommandOutcomeValidation validation;
    VoiceCommandOutcomeAvailability availability;
    std::optional<VoiceCommandTemporalClarification> temporalClarification;
    std::optional<QString> requestedAppID;
    std::optional<VoiceCommandRequestedSelection> requestedSelection;
    std::optional<QMap<QString, VoiceCommandFieldEditBaseline>> fieldEditBaselines;
    std::optional<CastIntentBasis> intentBasis;

    // The action that would make the destination usable: none while it is ready or a choice of
    // app or target is what it waits for; a retry or refresh always; any other action only when
    // the backend gave recovery options or the outcome has a selected app to recover.
    std::optional<VoiceCommandRecoveryAction> availabilityRecoveryAction() const;
    // The recovery action when it is one the panel header offers as its connect button.
    std::optional<VoiceCommandRecoveryAction> headerConnectionAction() const;

    // The words that name the item: the first text among its title, subject, item and body
    // fields, its own (canonical) fields before the app's projection of them; none without one.
    static std::optional<QString> headline(
        const QMap<QString, VoiceCommandCanonicalField>& canonical, const QMap<QString, VoiceCommandFieldValue>& projected);
    std::optional<QString> headline() const { return headline(canonicalFields, projectedFields); }

    bool operator==(const VoiceCommandPreviewOutcome&) const = default;
    static JsonResult<VoiceCommandPreviewOutcome> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

// The backend's preview of a voice command or a cast, under the contract
// "venkal.voice-command.preview.v1". The decoder refuses a plan whole on the first broken rule;
// nothing is repaired or dropped. A decoded plan encodes to JSON that decodes to an equal plan.
struct VoiceCommandPreviewPlan {
    static constexpr const char* contractName = "venkal.voice-command.preview.v1";

    QString contract;
    QString runID;
    QString planID;
    qint64 version = 1;
    QString state;
    QList<VoiceCommandPreviewOutcome> outcomes;
    QList<VoiceCommandPreviewAttentionItem> attentionItems;
    VoiceCommandPreviewSummary summary;
    bool confirmationAllowed = false;
    QList<VoiceCommandSourceInput> sourceInputs;
    std::optional<CastContext> castContext;

    bool operator==(const VoiceCommandPreviewPlan&) const = default;
    static JsonResult<VoiceCommandPreviewPlan> decode(const QJsonValue& value, const QString& path = QString());
    static JsonResult<VoiceCommandPreviewPlan> decode(const QByteArray& document);
    OrderedJsonObject encode() const;
};

// One entry of the merged display list: an outcome, or an attention item shown as a request
// that was not turned into an item.
struct VoiceCommandPreviewContentItem {
    std::variant<VoiceCommandPreviewOutcome, VoiceCommandPreviewAttentionItem> item;

    // "outcome:" and the outcome's id, or "request:" and the attention item's.
    QString id() const;
    const VoiceCommandPreviewOutcome* outcome() const { return std::get_if<VoiceCommandPreviewOutcome>(&item); }
    const VoiceCommandPreviewAttentionItem* request() const { return std::get_if<VoiceCommandPreviewAttentionItem>(&item); }

    // The outcomes in plan order with each attention item placed at its sourceOrder as far as
    // the outcomes reach (ties keep plan order, a negative one goes first, none goes last).
    static QList<VoiceCommandPreviewContentItem> ordered(
        const QList<VoiceCommandPreviewOutcome>& outcomes, const QList<VoiceCommandPreviewAttentionItem>& attentionItems);

    bool operator==(const VoiceCommandPreviewContentItem&) const = default;
};

} // namespace venkal
