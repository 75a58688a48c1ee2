#pragma once

#include "connectors/apple-mail/apple_mail_dispatch.h"
#include "connectors/executor/mcp_dispatch_result.h"
#include "voice-commands/models/effects/voice_command_effect_adapting.h"
#include "voice-commands/recovery/voice_command_preview_recovery_snapshot.h"

#include <functional>
#include <optional>

namespace venkal {

// The one place where a confirmed voice-command outcome becomes one create-only write in a
// connected application, and where an interrupted write is read back. It writes nothing itself:
// the caller hands it the two operations that reach the connector executor, and it refuses
// outcomes that are not for this computer, runs the operation and reduces its answer to the
// ledger's facts. Keeps no mutable state, so one adapter may serve outcomes one after another.
class VoiceCommandConnectorAdapter final : public VoiceCommandEffectAdapting {
public:
    // What a write or read-back operation fails with: the executor's failure, the adapter's own
    // vocabulary (the mail dispatch answers in it), or a cancel.
    using Failure = AppleMailDispatchFailure;
    using DispatchAnswer = Result<MCPDispatchResult, Failure>;
    using FormattingContext = std::optional<VoiceCommandPreviewFormattingContext>;
    // (outcome, confirmedAt, formatting context, cancellation)
    using Dispatch = std::function<QCoro::Task<DispatchAnswer>(
        VoiceCommandConfirmedOutcome, QString, FormattingContext, CancellationToken)>;
    // (outcome, provider object reference, confirmedAt, formatting context, cancellation); an
    // empty reference asks for the one object the outcome's write would have made.
    using ReconcileDispatch = std::function<QCoro::Task<DispatchAnswer>(
        VoiceCommandConfirmedOutcome, QString, QString, FormattingContext, CancellationToken)>;

    // The execution location this computer carries out.
    static const QString& executionLocation();

    // Without a read-back operation every reconcile fails before anything is asked.
    explicit VoiceCommandConnectorAdapter(Dispatch dispatch);
    VoiceCommandConnectorAdapter(FormattingContext formattingContext, Dispatch dispatch, ReconcileDispatch reconcile);

    QCoro::Task<Answer> create(VoiceCommandConfirmedOutcome outcome, QString confirmedAt, CancellationToken cancellation) override;
    QCoro::Task<Answer> reconcile(VoiceCommandConfirmedOutcome outcome, QString providerObjectReference, QString confirmedAt,
        CancellationToken cancellation) override;
    QCoro::Task<Answer> find(VoiceCommandConfirmedOutcome outcome, QString confirmedAt, CancellationToken cancellation) override;

    // The fact or error a write's answer comes to.
    static Answer createAnswer(const DispatchAnswer& answer);
    // The same, with the title the provider gave a verified item of a store whose answer names it.
    static Answer createAnswer(const DispatchAnswer& answer, VoiceWorkflowConnectorKind kind);
    // The fact a read-back's answer comes to: verified only for a created object of exactly the
    // reference asked for; every failure leaves the outcome unknown, never an error.
    static VoiceCommandAdapterFact reconcileFact(const DispatchAnswer& answer, const QString& providerObjectReference);
    // The fact a search's answer comes to: verified with the reference of a created object that
    // names one, otherwise unknown.
    static VoiceCommandAdapterFact findFact(const DispatchAnswer& answer);

private:
    FormattingContext m_formattingContext;
    Dispatch m_dispatch;
    ReconcileDispatch m_reconcile;
};

} // namespace venkal
