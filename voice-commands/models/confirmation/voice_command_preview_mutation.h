#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_command_plan_values.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// The six kinds of edit the user makes on a preview.
enum class VoiceCommandPreviewOperation { setField, setDate, selectApp, selectTarget, removeOutcome, removeAttention };

template <> struct RawValueTable<VoiceCommandPreviewOperation> {
    static constexpr std::array<const char*, 6> names { "set_field", "set_date", "select_app", "select_target",
        "remove_outcome", "remove_attention" };
};

// One edit, independent of any plan version. It carries the edit and checks nothing about it:
// what it means is the reducer's.
struct VoiceCommandPreviewMutation {
    VoiceCommandPreviewOperation operation = VoiceCommandPreviewOperation::setField;
    // The outcome edited; for removeAttention the attention item.
    QString outcomeID;
    std::optional<QString> fieldName;
    std::optional<VoiceCommandFieldValue> value;
    std::optional<QString> connectorID;
    std::optional<QString> targetToken;
    std::optional<QString> connectorInstanceID;

    bool operator==(const VoiceCommandPreviewMutation&) const = default;
    static JsonResult<VoiceCommandPreviewMutation> decode(const QJsonValue& value, const QString& path);
    // Every key; the four optional ones before the instance as null, the instance left out.
    OrderedJsonObject encode() const;
};

// One edit addressed to a plan version, as the planning request carries it. Only ever encoded,
// and never with a null: an absent field leaves its key out.
struct VoiceCommandPreviewPatch {
    using Operation = VoiceCommandPreviewOperation;
    QString planID;
    qint64 baseVersion = 0;
    Operation operation = Operation::setField;
    QString outcomeID;
    std::optional<QString> fieldName;
    std::optional<VoiceCommandFieldValue> value;
    std::optional<QString> connectorID;
    std::optional<QString> targetToken;
    QString clientMutationID;
    std::optional<QString> connectorInstanceID;

    OrderedJsonObject encode() const;
};

// The submission the store records before it asks the backend to confirm. Its keys are its
// field names.
struct VoiceCommandConfirmPreviewRequest {
    VoiceCommandPreviewPlan basePlan;
    qint64 baseVersion = 0;
    QString clientMutationID;
    QList<VoiceCommandPreviewMutation> mutations;

    bool operator==(const VoiceCommandConfirmPreviewRequest&) const = default;
    // The base plan is decoded with the plan's validating decoder.
    static JsonResult<VoiceCommandConfirmPreviewRequest> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

JsonResult<QList<VoiceCommandPreviewMutation>> decodeVoiceCommandPreviewMutations(const QJsonValue& value, const QString& path);
OrderedJsonArray encodeVoiceCommandPreviewMutations(const QList<VoiceCommandPreviewMutation>& mutations);

} // namespace venkal
