#pragma once

#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "app/localization/interface_language.h"
#include "voice-commands/models/effects/voice_command_effect_receipt.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <QList>
#include <QString>

namespace venkal {

// What a shown result lets the panel do by itself. Pure.
namespace VoiceCommandEffectResultPresentation {

// Every receipt created (and there is one): the result may close itself.
bool canAutoDismiss(const QList<VoiceCommandEffectReceipt>& receipts);
// A draft handed to the mail app (created, accepted or unverified) is finished there by the
// user, so the result has to stay.
bool requiresMailContinuation(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan);
// The Mail footer replaces the result's own: a draft was handed to the mail app and everything
// else has settled (written or accepted).
bool usesMailFooter(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan);
// An unknown write the app can be asked about: it left an object reference and its app reads
// items back, or it left none (cut off before its record) and its app can look for the item.
bool canReconcile(const VoiceCommandEffectReceipt& receipt, const VoiceCommandConfirmedPlan& plan);
// The receipt is of the plan's Mail draft (the same outcome and effect).
bool isMailDraftReceipt(const VoiceCommandEffectReceipt& receipt, const VoiceCommandConfirmedPlan& plan);
// Something is still being written: a dispatch in flight, or prepared work not held back by an
// unknown write before it.
bool isExecuting(const QList<VoiceCommandEffectReceipt>& receipts);
// Nothing is left to report: every receipt created, nothing was left out, no draft waits in the
// mail program, and the host does not keep the result on screen.
bool allCreated(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan, bool keepsResultVisible,
    bool leftSomethingOut);
// The full panel's footer: always beside what was left out; otherwise hidden while the run goes
// and after a clean, complete success.
bool showsFooter(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan, bool leftSomethingOut);
// The receipts that get a line of their own: those whose outcome has no retained card.
QList<VoiceCommandEffectReceipt> visibleReceipts(
    const QList<VoiceCommandEffectReceipt>& receipts, const QList<VoiceCommandPreviewOutcome>& retainedOutcomes);
// The full panel's scrolled room inside `panelHeight`: its padding, header and footer rows and
// their gaps taken off.
int scrollHeight(int panelHeight, bool showsFooter);
// The full panel's title: a cast's own name, else the voice commands' title in the language.
QString title(const VoiceCommandConfirmedPlan& plan, InterfaceLanguage language);
// A confirmed plan of a cast rather than of a spoken voice command.
bool isCast(const VoiceCommandConfirmedPlan& plan);
// The panel header's title and the symbol on its tile, for a cast ("Zoze" in every language,
// "arrow.up.forward.app") or a voice command (its title in the language, "waveform").
QString headerTitle(bool cast, InterfaceLanguage language);
QString headerSymbol(bool cast);
// The result is of this plan's run, plan and preview version.
bool belongsTo(const VoiceCommandEffectResult& result, const VoiceCommandConfirmedPlan& plan);

} // namespace VoiceCommandEffectResultPresentation

} // namespace venkal
