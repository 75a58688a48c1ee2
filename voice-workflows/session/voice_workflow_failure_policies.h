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
