#include "app/delivery/voice_delivery_context.h"

namespace venkal {

VoiceDeliveryContext VoiceDeliveryContext::placeholder(
    VoiceWritebackDeliveryRoute route, std::optional<DeliveryTargetRejection> preflightRejection)
{
    if (route == VoiceWritebackDeliveryRoute::unifiedResultTime)
        return ResultTimeExternal { nullptr, std::nullopt, preflightRejection };
    return ManualCopyOnly { ManualCopyReason::noFocusedEditableElement, nullptr };
}

} // namespace venkal
