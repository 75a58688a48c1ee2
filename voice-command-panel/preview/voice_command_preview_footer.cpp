#include "voice-command-panel/preview/voice_command_preview_footer.h"

#include "voice-commands/preview/voice_command_preview_reducer.h"
#include "voice-commands/preview/voice_command_preview_store.h"

namespace venkal::VoiceCommandPreviewFooter {

using Key = VoiceCommandPreviewCopy::Key;

Key creationLabelKey(const VoiceCommandPreviewPlan& plan)
{
    if (plan.outcomes.size() != 1)
        return Key::confirmCreate;
    const VoiceCommandPreviewOutcome& outcome = plan.outcomes.first();
    const bool mail = outcome.kind == VoiceCommandOutcomeKind::draft && outcome.selectedApp
        && outcome.selectedApp->connectorID == QLatin1String("apple_mail");
    return mail && VoiceCommandPreviewReducer::isCreatable(outcome) ? Key::createDraft : Key::confirmCreate;
}

Label label(const VoiceCommandPreviewStore& store, const VoiceCommandPreviewPlan& plan)
{
    using Stage = VoiceCommandPreviewStore::ConfirmationStage;
    if (store.isConfirming()) {
        switch (store.confirmationStage().value_or(Stage::authentication)) {
        case Stage::savingSubmission:
        case Stage::savingConfirmation:
            return { Key::saving, std::nullopt };
        case Stage::checkingStatus:
            return { Key::checking, std::nullopt };
        case Stage::authentication:
        case Stage::serverConfirmation:
        case Stage::receiptValidation:
            return { Key::confirming, std::nullopt };
        }
    }
    if (store.isCorrectingRequest())
        return { Key::updatePreview, std::nullopt };
    if (store.canRetryRequestCorrection())
        return { Key::retry, std::nullopt };
    if (store.isRequalifying())
        return { Key::checking, std::nullopt };
    if (store.canRetryRequalification())
        return { Key::retry, std::nullopt };
    if (store.isRetryingDraftPersistence())
        return { Key::saving, std::nullopt };
    if (store.canRetryDraftPersistence())
        return { Key::retrySave, std::nullopt };
    if (store.canResumePersistence())
        return { Key::retry, std::nullopt };
    if (store.canReconcile())
        return { Key::retryCheck, std::nullopt };
    return { creationLabelKey(plan), plan.summary.readyCount };
}

bool isPrimaryActionBusy(const VoiceCommandPreviewStore& store)
{
    return store.isConfirming() || store.isCorrectingRequest() || store.isRequalifying() || store.isRetryingDraftPersistence();
}

bool canConfirm(const VoiceCommandPreviewStore& store, bool fieldEditOpen)
{
    if (store.connectionRecoveryRequest() || store.isRequalifying() || fieldEditOpen)
        return false;
    return store.canRetryRequestCorrection() || store.canConfirm() || store.canReconcile() || store.canResumePersistence()
        || store.canRetryDraftPersistence() || store.canRetryRequalification();
}

} // namespace venkal::VoiceCommandPreviewFooter
