#pragma once

#include "app/localization/interface_language.h"
#include "voice-commands/models/effects/voice_command_effect_receipt.h"

#include <QString>

namespace venkal {

// The one-line status texts of a voice-command run.
namespace voice_command_flow_texts {

// A recording whose plan holds nothing to create or ask.
QString noClearAction(InterfaceLanguage language);
QString confirmationExpired(InterfaceLanguage language);
// The status after an execution ends with `result`; empty when a cancelled run says nothing.
QString executionEnd(const VoiceCommandEffectResult& result, InterfaceLanguage language);
// The end of a run whose write failed, with why: "Not created: <reason>".
QString executionEndWithReason(const QString& end, const QString& reason, InterfaceLanguage language);
// A run whose items the effect ledger refused to start: why nothing was created, and what to do.
QString ledgerUnavailable(InterfaceLanguage language);
// Whether any receipt's evidence is an expired confirmation.
bool hasExpiredConfirmation(const VoiceCommandEffectResult& result);

} // namespace voice_command_flow_texts

} // namespace venkal
