#pragma once

#include "voice-workflows/plan/voice_workflow_plan_coding.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// One answer of a resolution request that can be chosen.
struct VoiceWorkflowResolutionOption {
    QString id;
    QString optionID;
    QString label;
    QString subtitle;
    std::optional<QString> providerID;
    std::optional<QString> serverID;
    std::optional<QString> toolName;
    std::optional<QString> actionKind;
    std::optional<QString> fieldValue;
    std::optional<QString> bindingToken;
    std::optional<QString> writeSignature;
    QString resolutionMode = QStringLiteral("plan_revision");

    bool operator==(const VoiceWorkflowResolutionOption&) const = default;
    static JsonResult<VoiceWorkflowResolutionOption> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

// A question the plan leaves to the user. Lenient: every key has a default and nothing is
// judged while decoding; the checks below and the plan contract judge it.
struct VoiceWorkflowResolutionRequest {
    QString id;
    std::optional<QString> runID;
    std::optional<QString> planID;
    std::optional<qint64> planVersion;
    std::optional<QString> catalogFingerprint;
    QString kind = QStringLiteral("workflow_revision");
    QString field = QStringLiteral("instruction");
    QString prompt;
    std::optional<QString> inputHint;
    std::optional<QString> valueFormat;
    QString stepID;
    qint64 stepIndex = 0;
    QString scope = QStringLiteral("step");
    QStringList affectedOutcomeIDs;
    QString control = QStringLiteral("single_select_with_custom");
    bool required = true;
    bool allowCustom = true;
    QString skipAction = QStringLiteral("none");
    QString resolutionMode = QStringLiteral("plan_revision");
    QList<VoiceWorkflowResolutionOption> options;

    // A complete request of the "resolution_event" mode, bound to one run, plan, plan version,
    // catalog and step.
    bool hasVersionedResolutionContext() const;
    // The options that can really be chosen, without two of the same key, in their order.
    QList<VoiceWorkflowResolutionOption> groundedOptions() const;
    // A versioned request with an option lacking its option id, binding token or signature.
    bool hasMalformedVersionedOptions() const;
    bool hasValidOutcomeScope() const;
    // The outcomes the request concerns: its affected outcomes when "shared", else its step.
    QStringList affectedOutcomes() const;
    bool allowsOutcomeRemoval(qint64 workflowStepCount) const;
    // Whether the clarification panel can show the request as it stands.
    bool hasValidVoiceCommandV2HUDMetadata() const;

    bool operator==(const VoiceWorkflowResolutionRequest&) const = default;
    static JsonResult<VoiceWorkflowResolutionRequest> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

size_t qHash(const VoiceWorkflowResolutionOption& option, size_t seed = 0);
size_t qHash(const VoiceWorkflowResolutionRequest& request, size_t seed = 0);

} // namespace venkal
