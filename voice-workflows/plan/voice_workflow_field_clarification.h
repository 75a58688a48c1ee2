#pragma once

#include "voice-workflows/plan/voice_workflow_plan_coding.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

struct VoiceWorkflowResolutionOption;
struct VoiceWorkflowResolutionRequest;

// How one route candidate receives a text answer, in place of the clarification's own keys. A
// present binding's mirror list replaces the clarification's, even when empty.
struct VoiceWorkflowFieldBinding {
    std::optional<QString> argumentKey;
    std::optional<QString> deriveTitleKey;
    QStringList mirrorArgumentKeys;

    bool operator==(const VoiceWorkflowFieldBinding&) const = default;
    static JsonResult<VoiceWorkflowFieldBinding> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

// The planner's question about one missing field of one step, with what it already knows
// around the value and where the answer goes. `candidateBindings` is keyed by a candidate's
// server id, "::" and tool name.
struct VoiceWorkflowFieldClarification {
    QString kind;
    QString field;
    QString prompt;
    std::optional<QString> inputHint;
    std::optional<QString> valueFormat;
    std::optional<QString> resolvedDate;
    std::optional<QString> resolvedStartTime;
    std::optional<QString> resolvedEndTime;
    std::optional<qint64> resolvedDurationMinutes;
    std::optional<QString> timeZone;
    std::optional<QString> timePeriod;
    std::optional<QString> argumentKey;
    std::optional<QString> deriveTitleKey;
    QStringList mirrorArgumentKeys;
    QMap<QString, VoiceWorkflowFieldBinding> candidateBindings;

    bool operator==(const VoiceWorkflowFieldClarification&) const = default;
    static JsonResult<VoiceWorkflowFieldClarification> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

// The failure of a local answer to a field question; each caller words its own message.
enum class VoiceWorkflowFieldClarificationError { unsupportedField, missingResolvedDate, invalidTime, ambiguousTime, emptyValue };

// Where an answer to a question goes: written into the focused field on the device, taken as
// the chosen destination, or sent back to the planner as a revision.
enum class VoiceWorkflowClarificationApplication { focusedField, selectedDestination, planRevision };

class VoiceWorkflowClarificationApplicationPolicy {
public:
    static VoiceWorkflowClarificationApplication application(const VoiceWorkflowResolutionRequest& request,
        const VoiceWorkflowResolutionOption* selectedOption, bool hasCustomInput, bool hasFocusedFieldClarification,
        bool isContentAction);
};

size_t qHash(const VoiceWorkflowFieldBinding& binding, size_t seed = 0);
size_t qHash(const VoiceWorkflowFieldClarification& clarification, size_t seed = 0);

} // namespace venkal
