#pragma once

#include "voice-commands/models/confirmation/voice_command_preview_mutation.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"
#include "voice-commands/preview/voice_command_preview_field_rules.h"

#include <QList>

namespace venkal {

// The plan the user sees: the backend's plan with the user's local edits folded in and what the
// backend had derived from its data (validation, availability after an app choice, the plan's
// state, counts and whether it may be confirmed) derived again. The backend's verdict stays where
// the user did not touch the data. Pure, on any thread.
namespace VoiceCommandPreviewReducer {

// The largest number of outcomes one confirmation takes.
inline constexpr qsizetype maximumConfirmableOutcomes = 10;

// `plan` with `mutations` applied in order; one that cannot apply is skipped. Never fails, and
// an empty list still derives everything again.
VoiceCommandPreviewPlan reduce(const VoiceCommandPreviewPlan& plan, const QList<VoiceCommandPreviewMutation>& mutations);

// What a confirmation sends: the list without the edits of outcomes that a removal in it drops.
QList<VoiceCommandPreviewMutation> confirmationMutations(const QList<VoiceCommandPreviewMutation>& mutations);

// Valid, available and with an app to write to.
bool isCreatable(const VoiceCommandPreviewOutcome& outcome);

} // namespace VoiceCommandPreviewReducer
} // namespace venkal
