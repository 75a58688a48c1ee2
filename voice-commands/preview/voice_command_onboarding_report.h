#pragma once

#include "app/onboarding/onboarding_vozudi_ridi_lifecycle.h"
#include "voice-commands/models/effects/voice_command_effect_receipt.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QList>

namespace venkal {

// What the onboarding demo's lifecycle is told of the preview store and the execution: the
// hub holds the lifecycle below this feature, so the feature's own values are handed over in
// the hub's terms.
OnboardingVozudiRidiLifecycle::PreviewConfirmState onboardingPreviewConfirmState(
    VoiceCommandPreviewStore::ConfirmState state);
QList<OnboardingVozudiRidiLifecycle::EffectReceipt> onboardingEffectReceipts(const VoiceCommandEffectResult& result);

} // namespace venkal
