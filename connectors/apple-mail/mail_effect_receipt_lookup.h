#pragma once

#include "connectors/apple-mail/apple_mail_automation.h"

#include <memory>

namespace venkal {

class VoiceCommandPreviewEffectLedger;
struct VoiceCommandEffectReceipt;

// A confirmed voice command's receipt as the mail automation reads it.
AppleMailEffectReceipt mailEffectReceipt(const VoiceCommandEffectReceipt& receipt);

// The mail automation's receipt look-up over the application's effect ledgers: the
// voice-command ledger first, then the cast ledger, the first receipt found. A ledger that is
// missing or unavailable answers none (it reports its own unavailability), so a draft whose
// effect no ledger vouches for is refused.
SystemAppleMailAutomation::EffectReceiptLookup mailEffectReceiptLookup(
    std::shared_ptr<VoiceCommandPreviewEffectLedger> voiceCommands, std::shared_ptr<VoiceCommandPreviewEffectLedger> casts);

} // namespace venkal
