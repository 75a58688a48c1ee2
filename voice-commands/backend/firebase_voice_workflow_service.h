#pragma once

#include "account/backend/services/firebase_authenticated_service_kind.h"
#include "dictation/polish/clients/backend_function_client.h"
#include "voice-commands/backend/voice_command_preview_endpoint_payload.h"
#include "voice-commands/backend/voice_command_preview_servicing.h"
#include "voice-commands/models/capability/studio_preference_option.h"
#include "voice-commands/models/voice_command_preview_source_context.h"

#include <QByteArray>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace venkal {

class AgentRuntimeAdmission;

// How long a transfer of the planning client may take.
struct FirebaseVoiceWorkflowTimeouts {
    std::chrono::milliseconds ordinary { std::chrono::seconds(90) };
    // Both the time without progress and the whole transfer's.
    std::chrono::milliseconds confirmation { std::chrono::seconds(15) };

    // An internal test run may shorten the ordinary transfer's time without progress, so that a
    // planner that never answers is seen failing within a test's patience. Honoured only in
    // internal test mode and only as a whole number of milliseconds from 1 to the default.
    static constexpr const char* testOrdinaryVariable = "VENKAL_TEST_PLANNING_TIMEOUT_MS";
    static FirebaseVoiceWorkflowTimeouts effective(const std::optional<QString>& handedOrdinary, bool internalTestMode);
};

// The client of the planning function "voice_workflow_plan". This holds its transport and its
// preview operations; the planning requests of voice workflows join it and share
// `performJSONRequest`.
//
// Two sessions: the shared one for ordinary transfers (90 s without progress), and the
// confirmation transport's own for "confirm_preview", "confirmation_status" and
// "validate_confirmation" (15 s without progress and 15 s in all), so that a confirmation never
// waits behind other traffic and is given up early enough for its status to be asked. Requests
// go through the admission broker when the client has one, never follow a redirect (each
// carries the ID token) and read at most a bounded answer. Nothing is logged here: an error's
// detail is the server's body, which may quote the user's words.
class FirebaseVoiceWorkflowService final : public VoiceCommandPreviewServicing {
public:
    enum class PreviewSurface { voice, contentCast };

    // The session of the confirmation transfers, owned here; releasing the transport aborts
    // what still runs on it.
    class ConfirmationTransport {
    public:
        // A session like `shared` (its proxy), with a 15-second transfer time-out.
        explicit ConfirmationTransport(const QNetworkAccessManager* shared);
        ~ConfirmationTransport();
        QNetworkAccessManager* session() const { return m_session.get(); }

    private:
        std::unique_ptr<QNetworkAccessManager> m_session;
    };

    using Timeouts = FirebaseVoiceWorkflowTimeouts;

    // `session` and `admission` (may be null) must outlive the client.
    FirebaseVoiceWorkflowService(PreviewSurface surface, QNetworkAccessManager* session,
        std::shared_ptr<ConfirmationTransport> confirmationTransport, AgentRuntimeAdmission* admission,
        BackendFunctionClientOptions options = {}, Timeouts timeouts = {});
    ~FirebaseVoiceWorkflowService() override;

    PreviewSurface previewSurface() const { return m_surface; }
    const std::shared_ptr<ConfirmationTransport>& confirmationTransport() const { return m_confirmationTransport; }
    // The function's endpoint text in the current mode (production, or "_test" in internal test mode).
    QString endpointText() const { return m_ordinary.endpointText(); }

    // One authenticated JSON POST and its answer whatever the status: the token, cancellation
    // and admission rules of every request of this client, the answer capped. Transport,
    // admission and cancellation failures come back as they are.
    QCoro::Task<Result<BackendHttpResponse, Failure>> exchangeJSON(QUrl endpoint, FirebaseAuthenticatedServiceKind kind,
        QByteArray payload, QString idToken, bool confirmationTransfer, CancellationToken task = {}) const;

    // One authenticated JSON POST: the body of a 2xx answer, also when it is empty. An error
    // status is `serverError`, or with `structuredPlanFailure` a `VoiceWorkflowPlanServiceError`;
    // transport, admission and cancellation failures come back as they are.
    QCoro::Task<Result<QByteArray, Failure>> performJSONRequest(QUrl endpoint, FirebaseAuthenticatedServiceKind kind,
        QByteArray payload, QString idToken, bool confirmationTransfer, bool structuredPlanFailure,
        CancellationToken task = {}) const;

    // A preview operation: the surface's rules applied to a copy of the payload, sent, and the
    // reply decoded as `Reply` and checked. `Reply` is one of VoiceCommandPreviewPlan,
    // VoiceCommandConfirmedPlan, VoiceCommandConfirmationValidationResponse,
    // VoiceCommandConfirmationStatusResponse, VoiceCommandPreparedRequestCorrection and
    // StudioPreferenceOptionsResponse.
    template <class Reply>
    QCoro::Task<Result<Reply, Failure>> performPreviewRequest(
        PreviewEndpointPayload payload, QString idToken, CancellationToken task = {}) const;

    // Opens the connection to the function before a voice-workflow recording ends: a bodiless
    // OPTIONS without a token or the device headers. Nothing is reported.
    QCoro::Task<void> prewarmPlanEndpoint() const;

    // "create_preview" of a recording: the request context as eleven form fields, then the
    // recording as "audio", uploaded from a temporary body file that never outlives the call.
    // Without `sourceContext` the context is now, here, with `inputLanguage`. A refusal is the
    // plan service's structured error.
    QCoro::Task<Answer<VoiceCommandPreviewPlan>> createPreview(QString filePath, QString runID,
        InterfaceLanguage interfaceLanguage, QString inputLanguage, VoiceCommandCapabilitySnapshot capabilitySnapshot,
        QList<VoiceCommandAppPreference> appPreferences, std::optional<VoiceCommandPreviewSourceContext> sourceContext,
        QString idToken, CancellationToken task = {}) const;

    // The form fields of a preview creation before its "audio" part, in the order they are sent.
    static QList<std::pair<QString, QString>> previewCreationFields(const QString& runID,
        InterfaceLanguage interfaceLanguage, const VoiceCommandCapabilitySnapshot& capabilitySnapshot,
        const QList<VoiceCommandAppPreference>& appPreferences, const VoiceCommandPreviewSourceContext& sourceContext);
    // The capabilities a recording upload announces.
    static QStringList audioClientCapabilities();
    // "current_datetime" of a preview request: UTC, whole seconds, "Z".
    static QString previewDateTime(const QDateTime& instant);

    QCoro::Task<Answer<VoiceCommandPreviewPlan>> requalifyPreview(VoiceCommandPreviewPlan plan,
        VoiceCommandCapabilitySnapshot capabilitySnapshot, QList<VoiceCommandAppPreference> appPreferences,
        QString clientMutationID, QString idToken, CancellationToken task = {}) override;
    QCoro::Task<Answer<VoiceCommandConfirmedPlan>> confirm(
        VoiceCommandConfirmPreviewRequest request, QString idToken, CancellationToken task = {}) override;
    QCoro::Task<Answer<bool>> confirmationStatus(
        QString planID, QString clientMutationID, QString idToken, CancellationToken task = {}) override;
    QCoro::Task<Answer<std::optional<VoiceCommandConfirmedPlan>>> validateConfirmation(
        VoiceCommandConfirmedPlan plan, QString idToken, CancellationToken task = {}) override;
    QCoro::Task<Answer<VoiceCommandPreparedRequestCorrection>> prepareRequestCorrection(
        VoiceCommandPrepareRequestCorrection request, QString idToken, CancellationToken task = {}) override;
    QCoro::Task<Answer<VoiceCommandPreviewPlan>> acceptRequestCorrection(
        VoiceCommandPendingRequestCorrection correction, QString idToken, CancellationToken task = {}) override;

    // "list_preference_options": the destinations the backend offers for the capability
    // snapshot, for the studio's preference catalog. An ordinary transfer.
    QCoro::Task<Answer<StudioPreferenceOptionsResponse>> listStudioPreferenceOptions(
        VoiceCommandCapabilitySnapshot snapshot, QString idToken, CancellationToken task = {}) const;

    // A success body read as `Reply` and checked as the preview sender checks it (the surface
    // rules, the plan sent, the server time), the confirm operation's failures already
    // `invalidPayload`; nothing is sent. The instants are the request's.
    template <class Reply>
    static Result<Reply, Failure> checkedReply(PreviewSurface surface, const PreviewEndpointPayload& sent,
        const QByteArray& body, VoiceCommandContinuousInstant requestStartedAt, VoiceCommandContinuousInstant receivedAt);

    // The fixed sentence of an error status without a usable body.
    static QString fallbackServerMessage(int statusCode);

private:
    PreviewSurface m_surface;
    std::shared_ptr<ConfirmationTransport> m_confirmationTransport;
    QPointer<QNetworkAccessManager> m_session;
    BackendFunctionClient m_ordinary;
    BackendFunctionClient m_confirmation;
    Timeouts m_timeouts;
};

} // namespace venkal
