#include "insertion/injector/text_injector_passive_paste_witness.h"

#include "insertion/injector/text_injector_correction_observation_lease.h"
#include "insertion/writeback/outcome/write_plan.h"

namespace venkal {

PassivePasteWitnessTap::~PassivePasteWitnessTap() = default;

bool TextInjectorPassivePasteWitness::authorizationStands() const
{
    return authorization && !authorization->isRevoked() && authorization->generation() == authorizationGeneration;
}

bool TextInjectorPassivePasteWitness::bindInputFence(const std::function<std::shared_ptr<PassivePasteWitnessTap>()>& makeTap)
{
    if (tap || !authorizationStands() || !makeTap)
        return false;
    tap = makeTap();
    return tap != nullptr;
}

bool TextInjectorPassivePasteWitness::permitsConfirmation() const
{
    return authorizationStands() && readCapability && readCapability->isUsable() && tap && tap->permitsConfirmation() && lease
        && !lease->isInvalidated() && lease->compositionState() != CorrectionCompositionState::active;
}

std::optional<ConfirmedWritebackRangeSeed> TextInjectorPassivePasteWitness::transferSeed(const WritePlan& plan)
{
    if (wasTransferred || plan.requestID != requestID || !runtimeTarget || !anchor || plan.targetToken != runtimeTarget->targetToken
        || !permitsConfirmation())
        return std::nullopt;
    wasTransferred = true;
    if (tap)
        tap->invalidate();
    tap.reset();
    return ConfirmedWritebackRangeSeed { requestID, plan.targetToken, plan.resultText, *anchor, *runtimeTarget, readCapability, lease };
}

void TextInjectorPassivePasteWitness::end() const
{
    if (tap)
        tap->invalidate();
    if (lease)
        lease->invalidate();
    if (readCapability)
        readCapability->invalidate();
}

} // namespace venkal
