#pragma once

#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"
#include "voice-commands/models/capability/voice_command_capability_snapshot.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/confirmation/voice_command_preview_mutation.h"
#include "voice-commands/models/confirmation/voice_command_request_correction.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"
#include "voice-commands/preview/voice_command_preview_backend_failure.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

// The preview operations of the planning function, as a preview store holds its client. The
// recording upload that starts a preview and the studio's preference catalog join these when
// the planning client gets them.
class VoiceCommandPreviewServicing {
public:
    using Failure = VoiceCommandPreviewBackendFailure;
    template <class T> using Answer = Result<T, Failure>;

    virtual ~VoiceCommandPreviewServicing() = default;

    // "requalify_preview": the shown plan again against the account's connections now.
    virtual QCoro::Task<Answer<VoiceCommandPreviewPlan>> requalifyPreview(VoiceCommandPreviewPlan plan,
        VoiceCommandCapabilitySnapshot capabilitySnapshot, QList<VoiceCommandAppPreference> appPreferences,
        QString clientMutationID, QString idToken, CancellationToken task = {})
        = 0;
    // "confirm_preview": the confirmed plan, with the server time anchor of this reply.
    virtual QCoro::Task<Answer<VoiceCommandConfirmedPlan>> confirm(
        VoiceCommandConfirmPreviewRequest request, QString idToken, CancellationToken task = {})
        = 0;
    // "confirmation_status": whether the confirmation sent with this client mutation id was accepted.
    virtual QCoro::Task<Answer<bool>> confirmationStatus(
        QString planID, QString clientMutationID, QString idToken, CancellationToken task = {})
        = 0;
    // "validate_confirmation": the given plan with the reply's anchor when the backend still
    // holds it valid; none when it does not (an answer, not a failure).
    virtual QCoro::Task<Answer<std::optional<VoiceCommandConfirmedPlan>>> validateConfirmation(
        VoiceCommandConfirmedPlan plan, QString idToken, CancellationToken task = {})
        = 0;
    // "prepare_request_correction" and "accept_request_correction".
    virtual QCoro::Task<Answer<VoiceCommandPreparedRequestCorrection>> prepareRequestCorrection(
        VoiceCommandPrepareRequestCorrection request, QString idToken, CancellationToken task = {})
        = 0;
    virtual QCoro::Task<Answer<VoiceCommandPreviewPlan>> acceptRequestCorrection(
        VoiceCommandPendingRequestCorrection correction, QString idToken, CancellationToken task = {})
        = 0;
};

} // namespace venkal
