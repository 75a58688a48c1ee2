#include "dictation/writeback/expression_writeback_lifecycle.h"

#include "app/recording/recording_session.h"

namespace venkal {

ExpressionWritebackLifecycleStatus ExpressionWritebackLifecycle::status(
    const std::optional<RecordingSession>& pending, const WritebackEffectKey& key, bool currentTaskCancelled)
{
    if (currentTaskCancelled)
        return ExpressionWritebackLifecycleStatus::canceled;
    if (!pending || pending->id != key.sessionID || pending->writebackGeneration != key.generation)
        return ExpressionWritebackLifecycleStatus::superseded;
    return pending->deliveryRoute == VoiceWritebackDeliveryRoute::unifiedResultTime
        ? ExpressionWritebackLifecycleStatus::active
        : ExpressionWritebackLifecycleStatus::superseded;
}

} // namespace venkal
