#pragma once

#include "app/localization/interface_language.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/effects/voice_command_effect_receipt.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace venkal {

// What one receipt's line of a result says and offers: its sign, the tone of its sign and words,
// its words, and the one action it offers (retry a write that failed before it was issued, or
// ask the app about one whose end is unknown) besides opening a Mail draft. Pure functions of the
// receipt, the plan and what the result store publishes.
namespace VoiceCommandEffectReceiptRows {

// What the result store publishes that the lines read.
struct StoreState {
    QList<VoiceCommandEffectReceipt> receipts;
    bool isPerformingAction = false;
    std::optional<QString> checkingOutcomeID;
    bool retryUnavailable = false;
    bool reconciliationMayContinue = false;
    // Whether the person may answer about an unverified outcome, and those a check left so.
    bool answerOffered = false;
    QSet<QString> checkedOutcomeIDs;
};

// "ellipsis.circle", "checkmark.circle.fill", "doc.circle" (a Mail draft handed over),
// "paperplane.circle.fill", "exclamationmark.circle", "questionmark.circle", "xmark.circle".
QString statusSymbol(const VoiceCommandEffectReceipt& receipt, const VoiceCommandConfirmedPlan& plan);
// Secondary while waiting or cancelled, success once written or accepted, warning otherwise.
enum class Tone { secondary, success, warning };
Tone statusTone(VoiceCommandEffectState state);
QString statusText(const VoiceCommandEffectReceipt& receipt, const VoiceCommandConfirmedPlan& plan, const StoreState& store,
    InterfaceLanguage language);
// The kind's name of the receipt's outcome; its id when the plan does not hold it.
QString outcomeLabel(const QString& outcomeID, const VoiceCommandConfirmedPlan& plan, InterfaceLanguage language);

// An unverified outcome that no read-back can settle (its app cannot look for it, or a check
// found nothing) asks the person: `label` says it was created, `declineLabel` that it was not.
struct Action {
    enum class Kind { none, retry, check, answer };
    Kind kind = Kind::none;
    QString label;
    bool enabled = false;
    QString declineLabel;
    bool operator==(const Action&) const = default;
};
Action action(const VoiceCommandEffectReceipt& receipt, const VoiceCommandConfirmedPlan& plan, const StoreState& store,
    InterfaceLanguage language);

// Why a refused write was refused, in the person's words, when the refusal named a reason they
// can act on; empty otherwise.
QString failureReasonText(const VoiceCommandEffectReceipt& receipt, InterfaceLanguage language);

// The title the app gave a created item, in the person's words ("Saved as “Plain (2)”."), when its
// app named it; empty otherwise.
QString savedAsText(const VoiceCommandEffectReceipt& receipt, InterfaceLanguage language);

// "Open Mail" beside a Mail draft's line while the panel shows no Mail footer of its own.
bool showsMailButton(const VoiceCommandEffectReceipt& receipt, const VoiceCommandConfirmedPlan& plan, const StoreState& store);

// The inline words of a line ("Created", "Not created", ...), and the line of an outcome that
// was left out, in the eight languages.
enum class InlineText { confirmationExpired, checking, creating, created, notCreated, creationFailed, retry, notCreatingThisTime };
QString inlineText(InlineText text, InterfaceLanguage language);

} // namespace VoiceCommandEffectReceiptRows

} // namespace venkal
