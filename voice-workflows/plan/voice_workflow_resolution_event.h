#pragma once

#include "app/storage/ordered_json_writer.h"
#include "app/storage/raw_value_enum.h"
#include "voice-workflows/plan/voice_workflow_base_plan_snapshot.h"

#include <QString>

#include <optional>

namespace venkal {

struct VoiceWorkflowResolutionOption;
struct VoiceWorkflowResolutionRequest;

enum class VoiceWorkflowResolutionEventKind { selectOption, submitCustom, cancel, skipOptionalField, removeOutcome };
template <> struct RawValueTable<VoiceWorkflowResolutionEventKind> {
    static constexpr std::array<const char*, 5> names { "select_option", "submit_custom", "cancel", "skip_optional_field",
        "remove_outcome" };
};

// A user's answer to a versioned resolution request, bound to the run, plan, plan version,
// catalog, request and step it answers, with the plan the user saw. Built and encoded only;
// the builders check nothing (the execution session calls them only for answers the request
// admits).
struct VoiceWorkflowResolutionEvent {
    QString runID;
    QString planID;
    QString requestID;
    QString stepID;
    qint64 basePlanVersion = 1;
    QString catalogFingerprint;
    VoiceWorkflowResolutionEventKind eventKind = VoiceWorkflowResolutionEventKind::cancel;
    std::optional<QString> optionID;
    std::optional<QString> bindingToken;
    std::optional<QString> writeSignature;
    std::optional<QString> customText;
    std::optional<QString> field;
    std::optional<QString> valueFormat;
    VoiceWorkflowBasePlanSnapshot basePlan;

    static VoiceWorkflowResolutionEvent selecting(const VoiceWorkflowResolutionRequest& request,
        const VoiceWorkflowResolutionOption& option, const VoiceWorkflowBasePlanSnapshot& basePlan);
    static VoiceWorkflowResolutionEvent custom(
        const VoiceWorkflowResolutionRequest& request, const QString& text, const VoiceWorkflowBasePlanSnapshot& basePlan);
    // `kind` is cancel, skipOptionalField or removeOutcome.
    static VoiceWorkflowResolutionEvent control(const VoiceWorkflowResolutionRequest& request,
        VoiceWorkflowResolutionEventKind kind, const VoiceWorkflowBasePlanSnapshot& basePlan);

    // "schema_version" first, then the fields in order; the run, plan and catalog always (empty
    // when unknown), the option keys only for a chosen option.
    OrderedJsonObject encode() const;
    // The bytes of `encode()`, with the base plan written straight from its tree: what the
    // planning client sends.
    QByteArray toJson() const;

private:
    OrderedJsonObject envelope() const;
};

// The context of an answer that revises the plan, sent with a new planning instruction.
struct VoiceWorkflowRevisionContext {
    QString clarificationID;
    std::optional<QString> stepID;
    std::optional<QString> field;
    QString question;
    QString answer;
    QString answerSource;
    std::optional<QString> resolutionMode;
    std::optional<QString> valueFormat;
    qint64 basePlanVersion = 1;

    bool operator==(const VoiceWorkflowRevisionContext&) const = default;
    OrderedJsonObject encode() const;
};

size_t qHash(const VoiceWorkflowRevisionContext& context, size_t seed = 0);

inline constexpr const char* kVoiceWorkflowResolutionEventSchema = "venkal.voice-workflow-resolution-event.v1";

} // namespace venkal
