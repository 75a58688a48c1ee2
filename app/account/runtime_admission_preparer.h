#pragma once

#include "account/admission/broker/agent_runtime_admission.h"
#include "account/signin/identity_operation_error.h"
#include "account/admission/values/runtime_admission_binding.h"
#include "account/admission/values/runtime_admission_endpoint_scope.h"
#include "account/admission/lifecycle/runtime_admission_lifecycle.h"
#include "account/admission/values/runtime_admission_preparation.h"
#include "account/admission/values/runtime_admission_session_credential.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/account/hub_id_token_front.h"
#include "app/recording/recording_session.h"
#include "app/recording/voice_capture_operation.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace venkal {

class FirebaseRuntimeAdmissionService;
class VoicePreparationDiagnostics;

// The hub's side of a recording's runtime admission. At every recording start it decides
// whether the recording needs admission and for which backend function, whether the dictation
// request will carry its admission session inline, and hands the lifecycle the two steps that
// obtain the admission while the user speaks: the session of the current identity and, unless
// admission is inline, the recording's permit.
//
// A preparation that started under one account or installation never completes under
// another: both steps compare the account generation, the broker's identity, the namespace,
// the installation and the broker's context with what the recording started with, and fail
// with the cancellation when they differ. Nothing here is shown to the user. GUI thread only;
// the steps hold the preparer weakly, so a pending preparation never keeps it alive.
class RuntimeAdmissionPreparer : public QObject {
    Q_OBJECT

public:
    using SessionResult = RuntimeAdmissionLifecycle::SessionResult;
    using PreparationResult = RuntimeAdmissionLifecycle::PreparationResult;
    using RecordingIDTokenResult = HubIDTokenFront::RecordingTokenResult;

    // What the preparer needs of the hub, named as the hub's own operations.
    class Host {
    public:
        virtual ~Host() = default;

        // The workspace's assistant with this identifier; none for none or an unknown one.
        virtual std::optional<ExpressionAgent> expressionAgent(const std::optional<QUuid>& id) const = 0;
        // The signed-in account's data namespace; none or empty when nobody is signed in.
        virtual std::optional<QString> firebaseDataNamespace() const = 0;
        virtual QString installationIdentifier() = 0;
        virtual QUuid agentAccountGeneration() const = 0;
        // Whether this build has an admission implementation; without one nothing is prepared
        // and admission is settled when the request is sent.
        virtual bool hasAdmissionImplementation() const = 0;
        // The broker and the lifecycle, made on first read. Only read when `hasAdmissionImplementation()`.
        virtual AgentRuntimeAdmission& agentRuntimeAdmission() = 0;
        virtual RuntimeAdmissionLifecycle& runtimeAdmissionLifecycle() = 0;
        virtual FirebaseRuntimeAdmissionService& firebaseRuntimeAdmissionService() = 0;
        // The process-wide network session.
        virtual QNetworkAccessManager* sharedNetworkSession() = 0;
        // The recording's ID token, reusing the fetch started with the recording.
        virtual QCoro::Task<RecordingIDTokenResult> recordingFirebaseIDTokenResult(const RecordingSession& session) = 0;
        // A fresh token after the backend refused `rejected` (the token front's refresh: the
        // identity service's own refusal of it ends the stored session, as a sign-out).
        virtual QCoro::Task<HubIDTokenFront::TokenResult> refreshRejectedFirebaseIDToken(QString rejected) = 0;
        // The diagnostics of the recording's ID-token preparation, when it has an entry with
        // diagnostics.
        virtual std::shared_ptr<VoicePreparationDiagnostics> recordingPreparationDiagnostics(
            const QUuid& recordingID) const = 0;
    };

    // The function addresses of the two admitted functions, read at each use.
    struct FunctionURLs {
        std::function<QString()> expressionPolishAudioV2;
        std::function<QString()> crossLanguageAudioV2;

        // The endpoint catalogue's addresses of this process.
        static FunctionURLs catalogue();
    };

    explicit RuntimeAdmissionPreparer(
        Host& host, FunctionURLs functionURLs = FunctionURLs::catalogue(), QObject* parent = nullptr);
    ~RuntimeAdmissionPreparer() override;

    // The backend function a recording with this operation and assistant is admitted for, or
    // none: plain dictation and dictation with a polish assistant that is not an official
    // agent; voice translation only with the built-in voice translation assistant.
    std::optional<RuntimeAdmissionEndpointScope> runtimeAdmissionScope(
        const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID) const;

    // Whether the recording's dictation request carries its admission session inline, with no
    // permit prepared: dictation with no assistant, or with a built-in one that exists and
    // names no translation target. The dictation route asks again when it sends.
    bool usesInlineDictationAdmission(const RecordingSession& session) const;

    // Starts obtaining the admission of a recording that has just started and returns at once.
    // Stops silently, leaving the lifecycle as it was, when nobody is signed in, the recording
    // needs no admission, the function address or its admission endpoint is unusable, or the
    // build has no admission implementation. Otherwise the recording becomes the lifecycle's
    // current one.
    void beginRuntimeAdmissionPreparation(const RecordingSession& session);
    // Whether the start of this recording handed it to the lifecycle. A recording it did not
    // (no account yet, no usable endpoint) has no admission to wait for: its request settles
    // admission itself, and the route reaches the real cause of a failure (the sign-in, the
    // endpoint) instead of a cancellation the user never asked for.
    bool runtimeAdmissionBegun(const QUuid& recordingID) const { return m_begunRecordings.contains(recordingID); }

    // The recording-preparation step the lifecycle runs: the session and permit of the
    // recording, or none when a task authority admits its request. Fails with the cancellation
    // when superseded, `invalidEndpoint` for an unusable function address, and with the
    // ID token's, the broker's or the admission request's error unchanged.
    QCoro::Task<PreparationResult> prepareRuntimeAdmission(RuntimeAdmissionBinding binding,
        RecordingSession recordingSession, std::optional<RuntimeAdmissionSessionCredential> reusableSession,
        CancellationToken cancellation = {});

    // The session-preparation step of one recording: the admission session of the identity
    // that was current when `accountGeneration` was read, or none. A backend that refuses the
    // account's token ("unauthorized") gets one fresh token and one more request, never more.
    QCoro::Task<SessionResult> prepareRuntimeAdmissionSession(RecordingSession recordingSession,
        QUuid accountGeneration, QUrl functionURL, CancellationToken cancellation = {});

private:
    using Self = QPointer<RuntimeAdmissionPreparer>;

    std::optional<QUrl> functionURL(RuntimeAdmissionEndpointScope scope) const;

    static QCoro::Task<SessionResult> runSessionPreparation(Self self, RecordingSession recordingSession,
        QUuid accountGeneration, QUrl functionURL, CancellationToken cancel);
    static QCoro::Task<PreparationResult> runRecordingPreparation(Self self, RuntimeAdmissionBinding binding,
        RecordingSession recordingSession, std::optional<RuntimeAdmissionSessionCredential> reusableSession,
        CancellationToken cancel);
    // The part of the recording preparation that is timed into the diagnostics.
    static QCoro::Task<PreparationResult> obtainPermitOrAuthority(Self self, AgentRuntimeAdmission::Context context,
        RuntimeAdmissionBinding binding, std::optional<RuntimeAdmissionSessionCredential> reusableSession,
        QString idToken, QUrl functionURL);

    Host& m_host;
    FunctionURLs m_functionURLs;
    // The latest recordings handed to the lifecycle, newest last. A few are enough: one is
    // recorded while the one before it may still be processed.
    QList<QUuid> m_begunRecordings;
};

} // namespace venkal
