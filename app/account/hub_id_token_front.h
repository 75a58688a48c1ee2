#pragma once

#include "account/admission/broker/agent_runtime_admission.h"
#include "account/signin/firebase_authenticated_user.h"
#include "account/signin/identity_operation_error.h"
#include "app/account/recording_id_token_preparation.h"
#include "app/recording/recording_session.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

class HubAccountState;
class HubRecordingState;

// The token of the request that processes a finished recording.
struct RecordingFirebaseIDToken {
    QString token;
    // The uptime (seconds) read just before the token was handed over: when it became available.
    double uptime = 0;
};

// The hub's front for ID tokens: every backend request gets its account's token here rather
// than from the sign-in service. With nobody signed in it first opens (or joins) a guest
// session and adopts it into the hub; it drops a token that arrives after the account period
// changed; and it tells the admission broker which account, installation and token the next
// admitted requests belong to. GUI thread; the hub owns one.
//
// Every wait captures the account period (`agentAccountGeneration`) first and fails with the
// cancellation error when it has moved by the time the wait ends, so a token of an old
// account never reaches a caller or the broker.
class HubIDTokenFront : public QObject {
    Q_OBJECT

public:
    using TokenResult = Result<QString, IdentityOperationError>;
    using UserResult = Result<FirebaseAuthenticatedUser, IdentityOperationError>;
    using RecordingTokenResult = Result<RecordingFirebaseIDToken, IdentityOperationError>;

    // What the front asks of the rest of the hub, named as the hub's own operations.
    class Host {
    public:
        virtual ~Host() = default;

        // ---- The sign-in service

        // The service's current account, or the account of the one guest sign-in that
        // concurrent callers share.
        virtual QCoro::Task<UserResult> signInAnonymouslyIfNeeded(CancellationToken cancellation) = 0;
        // The current account's token; forcing joins the one forced flight.
        virtual QCoro::Task<TokenResult> currentIDToken(bool forceRefresh, CancellationToken cancellation) = 0;
        virtual std::optional<FirebaseAuthenticatedUser> currentUser() const = 0;
        // Tells the token coordinator that the backend refused `token` of account `identity`.
        virtual void rejectIDToken(const QString& token, const QString& identity) = 0;

        // ---- The hub

        // The account change (synchronous).
        virtual void handleFirebaseSessionChange(const std::optional<FirebaseAuthenticatedUser>& user) = 0;
        virtual std::optional<QString> firebaseDataNamespace() const = 0;
        virtual QString installationIdentifier() = 0;
        // The admission broker, made on first use; none while the hub has no admission.
        virtual AgentRuntimeAdmission* agentRuntimeAdmission() = 0;
        // Recordings time their token fetches only in internal test mode.
        virtual bool isInternalTestMode() const = 0;
    };

    HubIDTokenFront(HubAccountState& account, HubRecordingState& recording, Host& host, QObject* parent = nullptr);
    ~HubIDTokenFront() override;

    // The ID token for any backend request. Fails with the guest sign-in's or the sign-in
    // service's error unchanged, or with the cancellation error when `cancellation` fires or
    // the account period changes during a wait. Every caller but the refresh below passes false.
    QCoro::Task<TokenResult> currentFirebaseIDToken(bool forceRefresh, CancellationToken cancellation = {});

    // A fresh token after the backend refused `rejected`: the refusal reaches the token
    // coordinator before a forced token is asked for. Signed out: userAuthenticationRequired,
    // and nobody is told of the refusal. The account changing meanwhile: cancellation.
    QCoro::Task<TokenResult> refreshRejectedFirebaseIDToken(QString rejected, CancellationToken cancellation = {});

    // The token for the request that processes `session`. When the recording's token
    // preparation exists it is waited for first (up to 30 s; its failure is this call's
    // failure), then a token is asked for without forcing, which the sign-in service answers
    // from its cache. With diagnostics that fetch is timed into them.
    QCoro::Task<RecordingTokenResult> recordingFirebaseIDTokenResult(
        const RecordingSession& session, CancellationToken cancellation = {});

    // The recording start's token preparation for `recordingID`: cancels the preparation
    // stored under that identifier, starts fetching the token, and stores and returns the new
    // entry. Diagnostics exist only in internal test mode; the fetch is timed into them. The
    // task holds the front weakly (without it, it ends with the cancellation error).
    RecordingIDTokenPreparation startRecordingIDTokenPreparation(const QUuid& recordingID);

    // The broker's ID-token provider: an unforced token; the cancellation error once the
    // front is gone.
    AgentRuntimeAdmission::AuthorityTokenProvider authorityTokenProvider();
    // The refresher a client calls when the backend refuses its bearer token; the
    // cancellation error once the front is gone.
    std::function<QCoro::Task<TokenResult>(QString rejected)> rejectedIDTokenRefresher();

    // The uptime clock of recording results and of the diagnostics of preparations started
    // from now on; the system uptime unless replaced.
    void setUptime(std::function<double()> uptime) { m_uptime = std::move(uptime); }

private:
    using Self = QPointer<HubIDTokenFront>;

    static QCoro::Task<TokenResult> fetchToken(Self self, bool forceRefresh, CancellationToken cancellation);
    static QCoro::Task<TokenResult> refreshRejected(Self self, QString rejected, CancellationToken cancellation);
    static QCoro::Task<RecordingTokenResult> recordingResult(
        Self self, QUuid recordingID, CancellationToken cancellation);
    static QCoro::Task<TokenResult> timedFetch(
        Self self, std::shared_ptr<VoicePreparationDiagnostics> diagnostics, CancellationToken cancellation);
    static QCoro::Task<void> runPreparation(Self self, RecordingIDTokenPreparation preparation);

    std::optional<RecordingIDTokenPreparation> preparation(const QUuid& recordingID) const;

    HubAccountState& m_account;
    HubRecordingState& m_recording;
    Host& m_host;
    std::function<double()> m_uptime;
};

} // namespace venkal
