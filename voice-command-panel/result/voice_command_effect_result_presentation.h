#pragma once

#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/effects/voice_command_effect_receipt.h"

#include <QList>

namespace venkal {

// What a shown result lets the panel do by itself. Pure.
namespace VoiceCommandEffectResultPresentation {

// Every receipt created (and there is one): the result may close itself.
bool canAutoDismiss(const QList<VoiceCommandEffectReceipt>& receipts);
// A draft handed to the mail app (created, accepted or unverified) is finished there by the
// user, so the result has to stay.
bool requiresMailContinuation(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan);
// Something is still being written: a dispatch in flight, or prepared work not held back by an
// unknown write before it.
bool isExecuting(const QList<VoiceCommandEffectReceipt>& receipts);
// The result is of this plan's run, plan and preview version.
bool belongsTo(const VoiceCommandEffectResult& result, const VoiceCommandConfirmedPlan& plan);

} // namespace VoiceCommandEffectResultPresentation

} // namespace venkal
