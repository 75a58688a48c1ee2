#pragma once

#include "voice-commands/backend/voice_command_preview_servicing.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"

#include <QString>

#include <functional>

namespace venkal::voice_command_test {

// The planning function's preview operations as far as a resumed or restored preview uses them:
// a requalification answers the plan it was sent as its next version, and a restored
// confirmation is held valid as it stands once `holdsConfirmationsValid` is set (else none is),
// its reply read on the server's clock as `serverClock` gives it (a snapshot keeps no server
// time: the validation's reply brings it, as the backend's does). A confirmation and the request
// corrections are refused.
class StandInPreviewService final : public VoiceCommandPreviewServicing {
public:
    int requalifications = 0;
    bool holdsConfirmationsValid = false;
    std::function<VoiceCommandServerTimeAnchor()> serverClock;

    QCoro::Task<Answer<VoiceCommandPreviewPlan>> requalifyPreview(VoiceCommandPreviewPlan plan, VoiceCommandCapabilitySnapshot,
        QList<VoiceCommandAppPreference>, QString, QString, CancellationToken) override
    {
        ++requalifications;
        ++plan.version;
        co_return plan;
    }
    QCoro::Task<Answer<VoiceCommandConfirmedPlan>> confirm(VoiceCommandConfirmPreviewRequest, QString, CancellationToken) override
    {
        co_return Unexpected { Failure { VoiceCommandPreviewUIError::confirmationFailed } };
    }
    QCoro::Task<Answer<bool>> confirmationStatus(QString, QString, QString, CancellationToken) override { co_return false; }
    QCoro::Task<Answer<std::optional<VoiceCommandConfirmedPlan>>> validateConfirmation(
        VoiceCommandConfirmedPlan plan, QString, CancellationToken) override
    {
        if (holdsConfirmationsValid) {
            if (serverClock)
                plan.serverTimeAnchor = serverClock();
            co_return std::optional<VoiceCommandConfirmedPlan>(std::move(plan));
        }
        co_return std::optional<VoiceCommandConfirmedPlan> {};
    }
    QCoro::Task<Answer<VoiceCommandPreparedRequestCorrection>> prepareRequestCorrection(
        VoiceCommandPrepareRequestCorrection, QString, CancellationToken) override
    {
        co_return Unexpected { Failure { VoiceCommandPreviewUIError::mutationFailed } };
    }
    QCoro::Task<Answer<VoiceCommandPreviewPlan>> acceptRequestCorrection(
        VoiceCommandPendingRequestCorrection, QString, CancellationToken) override
    {
        co_return Unexpected { Failure { VoiceCommandPreviewUIError::mutationFailed } };
    }
};

// The plan's confirmation receipt as the backend binds it: for this account and environment,
// its version by the plan's policy scope, issued at `issuedAt` (server seconds) for the 30
// minutes a receipt lives, the server's clock read as `anchor` says.
inline void bindConfirmationReceipt(VoiceCommandConfirmedPlan& plan, const QString& account, const QString& environment,
    VoiceCommandServerTimeAnchor anchor, qint64 issuedAt)
{
    plan.serverTimeAnchor = anchor;
    VoiceCommandConfirmationReceipt receipt;
    receipt.version = plan.policyScope ? VoiceCommandConfirmationReceipt::castVersion : VoiceCommandConfirmationReceipt::commandVersion;
    receipt.algorithm = QStringLiteral("HMAC-SHA256");
    receipt.keyID = QStringLiteral("k1");
    receipt.accountScopeDigest = VoiceCommandConfirmationReceipt::accountScopeDigestOf(account);
    receipt.environment = environment;
    receipt.planID = plan.planID;
    receipt.previewVersion = plan.previewVersion;
    receipt.planDigest = plan.planDigest;
    receipt.policyScope = plan.policyScope;
    for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes) {
        receipt.orderedOutcomeIDs.append(outcome.outcomeID);
        receipt.bindings.append({ outcome.outcomeID, outcome.profileID, outcome.connectorID, outcome.connectorInstanceID,
            outcome.toolName, outcome.schemaFingerprint, outcome.destinationRevision, outcome.targetToken,
            outcome.capabilityRevision, VoiceCommandConfirmationReceipt::projectionDigest(outcome.projectedFields).value(),
            outcome.effectKey });
    }
    receipt.issuedAt = issuedAt;
    receipt.expiresAt = issuedAt + 1800;
    receipt.signature = QString(64, QLatin1Char('0'));
    plan.confirmationReceipt = receipt;
}

} // namespace venkal::voice_command_test
