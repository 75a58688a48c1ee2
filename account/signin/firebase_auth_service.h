#pragma once

#include "account/admission/lifecycle/anonymous_session_preparation_timing.h"
#include "account/signin/apple_sign_in_provider.h"
#include "account/signin/firebase_auth_availability.h"
#include "account/signin/firebase_auth_service_error.h"
#include "account/signin/firebase_authenticated_user.h"
#include "account/signin/firebase_fallback_session_store.h"
#include "account/signin/firebase_identity_boundary.h"
#include "account/signin/firebase_token_request_coordinator.h"
#include "account/signin/google_sign_in_client.h"
#include "account/signin/identity_operation_error.h"
#include "account/admission/broker/suspended_caller.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace venkal {

// How the sign-in service reaches the identity service's REST interface.
struct FirebaseAuthTransport {
    // Base addresses of the account endpoints ("/v1/accounts:...") and of the
    // secure-token endpoint ("/v1/token"); the build's hosts when left empty.
    QUrl identityToolkitBase;
    QUrl secureTokenBase;
    // The HTTP client; one owned by the service when none is given.
    QNetworkAccessManager* network = nullptr;
    std::function<QDateTime()> now;

    // The build's hosts, nothing else set.
    static FirebaseAuthTransport compiledHosts();
};

// The application's one sign-in service (GUI thread). It knows the current account in one
// of two forms: the identity client's signed-in user, or the REST fallback session (an
// account with its ID and refresh tokens, obtained through the identity service's REST
// interface and kept in this object's own fields and in the fallback session store). It
// publishes every change of the effective account to its one subscriber, hands out ID
// tokens through its token coordinator and signs guests in.
class FirebaseAuthService : public QObject {
    Q_OBJECT

public:
    using IdentityBoundary = FirebaseIdentityBoundary;
    using UserResult = Result<FirebaseAuthenticatedUser, IdentityOperationError>;
    using TokenResult = Result<QString, IdentityOperationError>;
    using SessionListener = std::function<void(const std::optional<FirebaseAuthenticatedUser>&)>;

    using Transport = FirebaseAuthTransport;

    static constexpr std::chrono::milliseconds restRequestTimeout { 30'000 };
    // The identity service answers in a few kilobytes; anything past this is not its answer.
    static constexpr qint64 maximumRestReplyBytes = 64 * 1024;
    static constexpr qint64 refreshMarginSeconds = 60;
    static constexpr qint64 defaultTokenLifetimeSeconds = 3600;

    // Without a boundary, the platform's boundary over the standard configuration lookup;
    // without a store, the standard one (standard defaults, the system's secret service);
    // without an uptime clock, the process's monotonic clock.
    explicit FirebaseAuthService(std::optional<IdentityBoundary> identityBoundary = std::nullopt,
        std::shared_ptr<FirebaseFallbackSessionStore> fallbackSessionStore = nullptr,
        std::function<double()> uptime = {}, Transport transport = {}, QObject* parent = nullptr);
    ~FirebaseAuthService() override;

    const FirebaseAuthAvailability& availability() const { return m_availability; }
    std::optional<FirebaseAuthenticatedUser> currentUser() const;
    void setOnSessionChange(SessionListener listener) { m_onSessionChange = std::move(listener); }

    Result<Done, IdentityOperationError> signOut();
    void rejectIDToken(const QString& token, const QString& identity);

    // The ID token of the current account; forcing asks for a freshly issued one.
    QCoro::Task<TokenResult> currentIDToken(bool forceRefresh, CancellationToken cancellation = {});

    // The current account, or a guest account that concurrent callers share.
    QCoro::Task<UserResult> signInAnonymouslyIfNeeded(CancellationToken cancellation = {});
    std::optional<AnonymousSessionPreparationTiming> anonymousPreparationTiming(
        const std::optional<FirebaseAuthenticatedUser>& user) const;

    static bool shouldFallbackToDirectSignIn(const IdentityOperationError& error);
    static bool shouldFallbackToRESTAnonymousSignIn(const IdentityOperationError& error);
    static QString diagnosticString(const IdentityOperationError& error);
    // "expiresIn" texts: an optional sign and decimal digits; anything else is the default lifetime.
    static qint64 tokenLifetimeSeconds(const QString& text);

    // Damage found in the stored session (its store's problems, those found so far told now).
    void setStoredSessionProblemObserver(FirebaseFallbackSessionStore::ProblemObserver observer)
    {
        m_fallbackSessionStore->setProblemObserver(std::move(observer));
    }

    // Waits, up to `limit`, for the stored session's writes still with the secret service: the
    // program's end calls it, so that a session saved just before a quit is there at the next start.
    bool finishPendingSessionWrites(std::chrono::milliseconds limit)
    {
        return m_fallbackSessionStore->finishPendingWrites(limit);
    }

    // Signs the Google sign-in client out with the service (installed by the Google sign-in path).
    void setGoogleSignOut(std::function<void()> signOut) { m_googleSignOut = std::move(signOut); }

    // Provider sign-in: one at a time, never behind another, upgrading a guest of the identity
    // client in place, and over the REST interface when the client cannot keep the session.
    // Cancelling `cancellation` abandons the sign-in (a cancellation error). The browser never
    // says when the user closes its tab: cancelling `browserCancellation` ends a Google sign-in
    // still waiting there as the user's own cancel (`canceled`); later it changes nothing.
    QCoro::Task<UserResult> signInWithGoogle(
        CancellationToken cancellation = {}, CancellationToken browserCancellation = {});
    QCoro::Task<UserResult> signInWithApple(CancellationToken cancellation = {});
    // The Google sign-in client; the browser sign-in over the build's Google endpoints until
    // another is installed. Signing out of the service signs it out too.
    void setGoogleSignInClient(std::shared_ptr<GoogleSignInClient> client);
    // Sign in with Apple where the platform has it; without a provider it fails as unsupported.
    void setAppleSignInProvider(std::shared_ptr<AppleSignInProvider> provider)
    {
        m_appleSignInProvider = std::move(provider);
    }
    bool hasProviderIdentityOperation() const { return m_providerIdentityOperation.has_value(); }
    static bool shouldFallbackToRESTIdentitySignIn(const IdentityOperationError& error);
    // The key of the application's information entry that names Google's server client ID.
    static QString googleServerClientIDKey() { return QStringLiteral("GoogleServerClientID"); }
    // The "requestUri" host when the bundle has no identifier.
    static QString defaultRequestURIHost() { return QStringLiteral("com.olvo.venkal.agent"); }

    // Read access for the sign-in paths and their tests.
    FirebaseTokenRequestCoordinator& tokenRequests() { return m_tokenRequests; }
    const QUuid& sessionGeneration() const { return m_sessionGeneration; }
    const QSet<QString>& retiredIdentities() const { return m_retiredIdentities; }
    int unresolvedAnonymousRequestCount() const { return int(m_unresolvedAnonymousRequests.size()); }
    bool hasAnonymousFlight() const { return m_anonymousFlight.has_value(); }
    std::optional<QString> provisionalAnonymousUID() const
    {
        return m_provisionalAnonymousIdentity ? std::optional(m_provisionalAnonymousIdentity->second) : std::nullopt;
    }
    const std::optional<FirebaseAuthenticatedUser>& fallbackSession() const { return m_fallbackSession; }
    const std::optional<QString>& fallbackIDToken() const { return m_fallbackIDToken; }
    const std::optional<QString>& fallbackRefreshToken() const { return m_fallbackRefreshToken; }
    const std::optional<QDateTime>& fallbackTokenExpiresAt() const { return m_fallbackTokenExpiresAt; }
    // Whether the persisted fallback session is still being read from the secret service.
    bool isRestoringPersistedSession() const { return m_restoringPersistedSession; }
    // A stored session's secret is being read from the keyring: its unlock prompt may be up,
    // for as long as the person leaves it there.
    bool isReadingStoredSession() const;
    // The account of the stored session being read, as named by the half kept outside the
    // keyring; none once it is read or when nothing is stored.
    std::optional<FirebaseAuthenticatedUser> storedSessionAccount() const;
    // The person asked, from the message of a locked keyring, to unlock it: the next read of
    // the waiting stored session raises the keyring's unlock prompt (again after a dismissal).
    void askToUnlockKeyring();

    // How often a stored session behind a locked or silent keyring is asked for again (at once
    // when the keyring says its lock state changed or its service came back).
    static constexpr std::chrono::milliseconds storedSessionRetryInterval { 2'000 };

signals:
    // The persisted fallback session was read (and applied, when nothing newer took its place).
    void persistedSessionRestored();
    // A session is stored, and its secret cannot be read now: the keyring is locked (`locked`)
    // or the secret service does not answer. Nothing signs in meanwhile; the session is asked
    // for again until it comes (told again only when the reason changes).
    void storedSessionWaiting(bool locked);
    // The wait above is over: the stored account is back (`restored`), or it could not be had.
    void storedSessionWaitEnded(bool restored);

    // The secret store's answer to a save of the session: 0 when it keeps it, else the
    // failure's status (-25291 when no secret service runs: the session lasts this run only).
    void sessionSaveAnswered(int status);
    // The keyring's service said a keyring's lock state may have changed, or that the service
    // itself ended or came back: what else waits for the keyring may ask it again.
    void keyringMayHaveChanged();

signals:
    // The identity service refused the stored session's refresh token for good (the account was
    // deleted or disabled, the token revoked): the session has ended as a sign-out would; a
    // guest's is renewed at once (a new guest session, published when it is there).
    void refusedSessionEnded(const venkal::FirebaseAuthenticatedUser& account);
    // The same session, just before it ends: what still runs for it is the hub's to note.
    void refusedSessionEnding(const venkal::FirebaseAuthenticatedUser& account);
    // A refresh of the fallback token ended (its pair saved, or no pair had).
    void fallbackRefreshSettled();

private:
    struct AnonymousFlight {
        QUuid id;
        QUuid generation;
        double started = 0;
        std::map<QUuid, std::shared_ptr<SuspendedCaller<UserResult>>> waiters;
        CancellationToken work;
    };
    struct ProviderIdentityOperation {
        QUuid id;
        QUuid generation;
        std::optional<QString> provisionalUID;
    };
    struct HttpReply {
        int status = 0;
        QByteArray body;

        bool succeeded() const { return status >= 200 && status <= 299; }
        // The body as text for a failure message; empty unless it is valid UTF-8.
        QString failureText() const
        {
            const QString text = QString::fromUtf8(body);
            return text.toUtf8() == body ? text : QString();
        }
    };
    using Self = QPointer<FirebaseAuthService>;

    void receiveIdentityChange(const std::optional<FirebaseAuthenticatedUser>& reported);
    void publishSessionChange(const std::optional<FirebaseAuthenticatedUser>& account);
    // Reads the persisted fallback session without waiting for the secret service; a session
    // that arrives late is applied and published, unless a sign-in took its place meanwhile.
    QCoro::Task<> restorePersistedFallbackSession();
    // Guest sign-in and tokens wait for it, so that a slow keyring never makes a new guest
    // in place of the stored account.
    QCoro::Task<> untilPersistedSessionRestored();
    // Ends once the keyring has answered the save (at once for a clear); callers need not wait.
    QCoro::Task<> persistFallbackSession();
    // Saves the session again when its last answered save was refused and no write is out.
    void saveAgainIfTheKeyringRefused();
    void retireAnonymousPreparation();
    void clearFallbackSession(bool notifySessionChange);
    Result<QString, IdentityOperationError> firebaseAPIKey() const;
    QDateTime now() const;

    // ID tokens.
    bool shouldRefreshFallbackToken() const;
    static QCoro::Task<TokenResult> clientTokenOperation(
        Self self, std::function<QCoro::Task<TokenResult>(bool)> fetch, QString uid, bool force, CancellationToken cancel);
    static QCoro::Task<TokenResult> fallbackTokenOperation(Self self, QString uid, bool force, CancellationToken cancel);
    static QCoro::Task<TokenResult> refreshFallbackToken(Self self, QString uid, CancellationToken cancel);
    void endRefusedFallbackSession(const QString& uid, const QString& code);
    static QCoro::Task<void> renewRefusedGuestSession(Self self);
    // Ends once the keyring has answered the refreshed pair's save.
    QCoro::Task<> applyRefreshedFallbackPayload(const QString& idToken, const std::optional<QString>& refreshToken,
        const QString& expiresIn);

    // Guest sign-in.
    void startAnonymousFlight(const QUuid& requestID, std::shared_ptr<SuspendedCaller<UserResult>> caller,
        const QUuid& generation);
    static QCoro::Task<void> runAnonymousFlight(Self self, QUuid generation, QUuid flightID, CancellationToken work);
    static QCoro::Task<UserResult> createAnonymousSession(
        Self self, QUuid generation, QUuid requestID, CancellationToken work);
    static QCoro::Task<UserResult> signInAnonymouslyViaREST(Self self, QUuid generation, CancellationToken work);
    FirebaseAuthenticatedUser adoptRESTGuest(
        const QString& uid, const QString& idToken, const QString& refreshToken, const QString& expiresIn);
    void finishAnonymousFlight(const QUuid& id, const UserResult& result);

    // Provider sign-in.
    using ProviderOperation = std::function<QCoro::Task<UserResult>(QUuid generation)>;
    using PostBodyItems = QList<QPair<QString, QString>>;
    static QCoro::Task<UserResult> withProviderIdentityOperation(
        Self self, ProviderOperation operation, CancellationToken cancel);
    static QCoro::Task<UserResult> googleOperation(
        Self self, QUuid generation, CancellationToken cancel, CancellationToken browserCancel);
    static QCoro::Task<UserResult> appleOperation(Self self, QUuid generation, CancellationToken cancel);
    static QCoro::Task<UserResult> exchangeCredential(
        Self self, QUuid generation, FirebaseProviderCredential credential, CancellationToken cancel);
    static QCoro::Task<FirebaseIdentityBoundary::CredentialResult> authenticate(
        Self self, FirebaseProviderCredential credential);
    static QCoro::Task<std::optional<QString>> currentAnonymousUpgradeToken(Self self, CancellationToken cancel);
    static QCoro::Task<UserResult> signInWithIdentityProviderViaREST(Self self, QUuid generation, QString providerID,
        std::optional<QString> anonymousIDToken, PostBodyItems postBodyItems, CancellationToken cancel);
    void retireProviderIdentity(const QString& uid);
    std::shared_ptr<GoogleSignInClient> googleSignInClient();

    // REST exchange.
    QUrl restAddress(const QUrl& base, const QString& path, const QString& apiKey) const;
    // Every REST request carries the API key and often a token: built only here.
    static QNetworkRequest restRequest(const QUrl& address, const QString& contentType);
    static QCoro::Task<Result<HttpReply, IdentityOperationError>> send(QPointer<QNetworkAccessManager> network,
        QNetworkRequest request, QByteArray body, CancellationToken cancellation);

    std::shared_ptr<void> m_authListenerHandle;
    std::optional<FirebaseAuthenticatedUser> m_fallbackSession;
    std::optional<QString> m_fallbackIDToken;
    std::optional<QString> m_fallbackRefreshToken;
    std::optional<QDateTime> m_fallbackTokenExpiresAt;
    bool m_restoringPersistedSession = false;
    // Whether the wait for a locked keyring (true) or a silent one (false) was told.
    std::optional<bool> m_storedSessionWaitTold;
    bool m_unlockAsked = false;
    // Ends the pause between two reads of a stored session that waits for the keyring.
    std::function<void()> m_wakeStoredSessionWait;
    // The last answered save of the session was refused by the secret store (its service gone,
    // killed in the middle of the save): the session lives only in memory, and is saved again
    // once the keyring says it may have come back.
    bool m_sessionUnsaved = false;
    // The keyring's word came while a write of the session was out.
    bool m_lockWordWhileSaving = false;
    // A refresh of the fallback token is under way, up to its pair's save: the next one waits
    // for it (fallbackRefreshSettled), never presents a refresh token the keyring may not hold.
    bool m_fallbackRefreshing = false;
    FirebaseTokenRequestCoordinator m_tokenRequests;
    std::shared_ptr<FirebaseFallbackSessionStore> m_fallbackSessionStore;
    IdentityBoundary m_identityBoundary;
    std::optional<AnonymousFlight> m_anonymousFlight;
    QSet<QUuid> m_unresolvedAnonymousRequests;
    QSet<QString> m_retiredIdentities;
    std::optional<std::pair<QUuid, QString>> m_provisionalAnonymousIdentity;
    QUuid m_sessionGeneration = QUuid::createUuid();
    std::optional<ProviderIdentityOperation> m_providerIdentityOperation;
    std::optional<std::pair<QString, AnonymousSessionPreparationTiming>> m_latestAnonymousPreparation;
    std::optional<FirebaseAuthenticatedUser> m_publishedSession;
    bool m_hasPublishedSession = false;
    std::function<double()> m_uptime;
    FirebaseAuthAvailability m_availability;
    SessionListener m_onSessionChange;
    std::function<void()> m_googleSignOut;
    std::shared_ptr<GoogleSignInClient> m_googleSignInClient;
    std::shared_ptr<AppleSignInProvider> m_appleSignInProvider;
    Transport m_transport;
    QPointer<QNetworkAccessManager> m_network;
};

}  // namespace venkal
