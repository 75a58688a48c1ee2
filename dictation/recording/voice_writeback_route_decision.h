#pragma once

#include "insertion/writeback/identity/delivery_target_rejection.h"
#include "insertion/writeback/identity/expression_writeback_invocation_context.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/recording/voice_capture_operation.h"
#include "app/delivery/voice_writeback_delivery_route.h"

#include <QUuid>

#include <optional>

namespace venkal {

// Which writeback invocation context a recording's result is delivered under.
namespace VoiceWritebackInvocationContextPolicy {

// The built-in assistants whose results have their own context.
inline const QUuid aiDictationAgentID { QStringLiteral("A1E00001-4D2B-4A00-9000-000000000001") };
inline const QUuid voiceTranslationAgentID { QStringLiteral("A1E00002-4D2B-4A00-9000-000000000002") };

// Nothing for a voice workflow or a recording without an assistant; the assistant decides,
// not the operation.
std::optional<ExpressionWritebackInvocationContext> context(
    const std::optional<QUuid>& agentID, const VoiceCaptureOperation& operation);

} // namespace VoiceWritebackInvocationContextPolicy

// The delivery route of a recording, chosen once at its start.
struct VoiceWritebackRouteDecision {
    VoiceWritebackDeliveryRoute route = VoiceWritebackDeliveryRoute::manualCopyOnly;
    std::optional<DeliveryTargetRejection> preflightRejection;

    // The first rule that applies: an own text view (not for a voice workflow), no invocation
    // context (manual copy), then the result-time route, refused before any write while the
    // emergency stop is on or the rollout is off.
    static VoiceWritebackRouteDecision decide(const VoiceCaptureOperation& operation, bool internalEditorActive,
        std::optional<ExpressionWritebackInvocationContext> invocationContext, bool emergencyStopActive,
        UnifiedVoiceWritebackRollout rollout);

    bool operator==(const VoiceWritebackRouteDecision&) const = default;
};

} // namespace venkal
