#pragma once

#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <QString>

namespace venkal {

class MCPClientManagerError;
struct VoiceWorkflowResolutionServiceError;
enum class InterfaceLanguage;

// The recovery kind and Retry flag that a failure turns into.
struct VoiceWorkflowExecutionFailureDisposition {
    VoiceWorkflowExecutionRecoveryKind kind = VoiceWorkflowExecutionRecoveryKind::retryableFailure;
    bool allowsRetry = false;

    bool operator==(const VoiceWorkflowExecutionFailureDisposition&) const = default;
};

// The class of a refused resolution answer, from its trimmed, lower-cased code and its status.
enum class VoiceWorkflowResolutionServiceErrorKind {
    invalidCustomValue,
    stale,
    integrityExpired,
    catalogChanged,
    invalidBinding,
    invalidEvent,
    serviceUnavailable,
    authenticationRequired,
    accessDenied,
    rateLimited,
    otherFailure,
};

namespace VoiceWorkflowOperationalFailureKind {
// "authentication_required", "access_denied", "rate_limited", "voice_workflow_plan_safety_rejected",
// "voice_workflow_planning_unavailable" or "voice_workflow_unavailable".
QString classify(const QString& code, int statusCode);
} // namespace VoiceWorkflowOperationalFailureKind

VoiceWorkflowResolutionServiceErrorKind voiceWorkflowResolutionServiceErrorKind(const VoiceWorkflowResolutionServiceError& error);

namespace VoiceWorkflowResolutionFailurePolicy {
VoiceWorkflowExecutionFailureDisposition disposition(const VoiceWorkflowResolutionServiceError& error);
} // namespace VoiceWorkflowResolutionFailurePolicy

namespace VoiceWorkflowConnectorFailurePolicy {
VoiceWorkflowExecutionFailureDisposition disposition(const MCPClientManagerError& error);
} // namespace VoiceWorkflowConnectorFailurePolicy

// What the text typed into the recovery panel means.
enum class VoiceWorkflowRecoveryInputApplication { none, clarificationAnswer, replacementInstruction };

namespace VoiceWorkflowRecoveryInputPolicy {
VoiceWorkflowRecoveryInputApplication application(
    VoiceWorkflowExecutionRecoveryKind kind, bool isContentAction, const std::optional<QString>& errorCode);
} // namespace VoiceWorkflowRecoveryInputPolicy

namespace VoiceWorkflowRecoveryHUDCopy {
// The session's seven fixed contract-failure messages in the interface language; any other
// message as it is.
QString displayMessage(const QString& message, InterfaceLanguage language);
} // namespace VoiceWorkflowRecoveryHUDCopy

} // namespace venkal
