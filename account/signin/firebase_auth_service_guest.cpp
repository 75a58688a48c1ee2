// Guest sign-in: one shared flight for any number of callers, falling back to the REST
// sign-up when the identity client cannot store its credentials.

#include "account/signin/firebase_auth_service.h"
#include "account/signin/account_log.h"
#include "account/signin/identity_response_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <cmath>

namespace venkal {

namespace {

using Error = IdentityOperationError;

struct SignUpResponse {
    QString idToken;
    QString refreshToken;
    QString expiresIn;
    QString localId;
};

Result<SignUpResponse, IdentityOperationError> decodeSignUpResponse(const QByteArray& body)
{
    const auto parsed = IdentityResponseReader::parse(body);
    if (!parsed)
        return Unexpected { parsed.error() };
    const IdentityResponseReader& json = *parsed;
    SignUpResponse response;
    if (!json.required("idToken", response.idToken) || !json.required("refreshToken", response.refreshToken)
        || !json.required("expiresIn", response.expiresIn) || !json.required("localId", response.localId))
        return Unexpected { IdentityResponseReader::fieldError() };
    return response;
}

}  // namespace

bool FirebaseAuthService::shouldFallbackToRESTAnonymousSignIn(const IdentityOperationError& error)
{
    if (error.kind() == Error::Kind::identityClient && error.domain() == IdentityBoundary::identityClientErrorDomain()
        && error.code() == IdentityBoundary::keychainErrorCode)
        return true;
    const QString diagnostic = diagnosticString(error).toLower();
    return diagnostic.contains(QLatin1String("secitemadd")) && diagnostic.contains(QLatin1String("-34018"));
}

bool FirebaseAuthService::shouldFallbackToDirectSignIn(const IdentityOperationError& error)
{
    if (error.kind() != Error::Kind::identityClient || error.domain() != IdentityBoundary::identityClientErrorDomain())
        return false;
    return error.code() == 17007 || error.code() == 17012 || error.code() == 17025;
}

std::optional<AnonymousSessionPreparationTiming> FirebaseAuthService::anonymousPreparationTiming(
    const std::optional<FirebaseAuthenticatedUser>& user) const
{
    if (!user || !m_latestAnonymousPreparation || m_latestAnonymousPreparation->first != user->uid)
        return std::nullopt;
    return m_latestAnonymousPreparation->second;
}

QCoro::Task<FirebaseAuthService::UserResult> FirebaseAuthService::signInAnonymouslyIfNeeded(
    CancellationToken cancellation)
{
    auto restored = untilPersistedSessionRestored();
    co_await std::move(restored);
    if (cancellation.isCancelled())
        co_return Unexpected { Error::cancelled() };
    if (!m_availability.isConfigured())
        co_return Unexpected { Error::service(FirebaseAuthServiceError::unavailable(m_availability)) };
    if (!m_anonymousFlight) {
        if (auto user = currentUser())
            co_return *user;
    }
    if (m_providerIdentityOperation)
        co_return Unexpected { Error::cancelled() };
    // An abandoned flight's client call is still out: its account may yet appear.
    if (!m_anonymousFlight && !m_unresolvedAnonymousRequests.isEmpty())
        co_return Unexpected { Error::cancelled() };

    const QUuid requestID = QUuid::createUuid();
    const QUuid generation = m_sessionGeneration;
    const Self self(this);
    auto caller = SuspendedCaller<UserResult>::make();
    auto registration = cancellation.onCancel([self, requestID] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, requestID] {
                if (!self || !self->m_anonymousFlight)
                    return;
                auto& waiters = self->m_anonymousFlight->waiters;
                auto found = waiters.find(requestID);
                if (found == waiters.end())
                    return;
                auto leaving = found->second;
                waiters.erase(found);
                leaving->resume(Unexpected { Error::cancelled() });
            },
            Qt::QueuedConnection);
    });

    if (cancellation.isCancelled())
        caller->resume(Unexpected { Error::cancelled() });
    else if (!m_anonymousFlight)
        startAnonymousFlight(requestID, caller, generation);
    else
        m_anonymousFlight->waiters.emplace(requestID, caller);

    auto answer = caller->wait();
    UserResult result = co_await answer;
    registration.reset();
    if (!result.hasValue())
        co_return result;
    if (cancellation.isCancelled() || !self || self->m_sessionGeneration != generation)
        co_return Unexpected { Error::cancelled() };
    const auto current = self->currentUser();
    if (!current || current->uid != result.value().uid)
        co_return Unexpected { Error::cancelled() };
    co_return result;
}

void FirebaseAuthService::startAnonymousFlight(
    const QUuid& requestID, std::shared_ptr<SuspendedCaller<UserResult>> caller, const QUuid& generation)
{
    AnonymousFlight flight;
    flight.id = QUuid::createUuid();
    flight.generation = generation;
    flight.started = m_uptime();
    flight.waiters.emplace(requestID, std::move(caller));
    m_unresolvedAnonymousRequests.insert(flight.id);
    const QUuid flightID = flight.id;
    const CancellationToken work = flight.work;
    m_anonymousFlight = std::move(flight);
    runAnonymousFlight(Self(this), generation, flightID, work);
}

QCoro::Task<void> FirebaseAuthService::runAnonymousFlight(
    Self self, QUuid generation, QUuid flightID, CancellationToken work)
{
    if (!self)
        co_return;
    auto creation = createAnonymousSession(self, generation, flightID, work);
    UserResult result = co_await creation;
    if (!self)
        co_return;
    self->m_unresolvedAnonymousRequests.remove(flightID);
    if (!result.hasValue() && !result.error().isCancellation())
        qCWarning(lcAccount).noquote() << QStringLiteral("guest sign-in failed: %1 %2")
                                              .arg(result.error().domain())
                                              .arg(result.error().code());
    if (self->m_provisionalAnonymousIdentity && self->m_provisionalAnonymousIdentity->first == flightID)
        self->m_provisionalAnonymousIdentity.reset();
    self->finishAnonymousFlight(flightID, result);
}

QCoro::Task<FirebaseAuthService::UserResult> FirebaseAuthService::createAnonymousSession(
    Self self, QUuid generation, QUuid requestID, CancellationToken work)
{
    auto create = self->m_identityBoundary.createAnonymous;
    auto creating = create();
    UserResult created = co_await creating;
    if (!self)
        co_return Unexpected { Error::cancelled() };

    const auto clientReports = [&self](const QString& uid) {
        const auto user = self->m_identityBoundary.currentUser();
        return user && user->uid == uid;
    };

    std::optional<IdentityOperationError> failure;
    if (created.hasValue()) {
        const QString uid = created.value().uid;
        if (self->m_sessionGeneration != generation || work.isCancelled()) {
            // Created too late: nobody may use this account.
            self->m_retiredIdentities.insert(uid);
            if (clientReports(uid))
                (void)self->m_identityBoundary.signOut();
            failure = Error::cancelled();
        } else if (clientReports(uid)) {
            // A guest of the client replaces an earlier REST fallback session.
            self->clearFallbackSession(false);
            co_return created;
        } else {
            failure = Error::cancelled();
        }
    } else {
        failure = created.error();
    }

    // A guest that the client reported for this flight while it was unresolved is dropped.
    if (self->m_provisionalAnonymousIdentity && self->m_provisionalAnonymousIdentity->first == requestID) {
        const QString provisional = self->m_provisionalAnonymousIdentity->second;
        self->m_retiredIdentities.insert(provisional);
        if (clientReports(provisional))
            (void)self->m_identityBoundary.signOut();
    }
    if (self->m_sessionGeneration != generation || work.isCancelled())
        co_return Unexpected { Error::cancelled() };
    if (failure->isCancellation())
        co_return Unexpected { Error::cancelled() };
    if (shouldFallbackToRESTAnonymousSignIn(*failure))
    {
        auto signUp = signInAnonymouslyViaREST(self, generation, work);
        UserResult signedUp = co_await signUp;
        co_return signedUp;
    }
    co_return Unexpected { Error::anonymousSignInFailed(diagnosticString(*failure)) };
}

QCoro::Task<FirebaseAuthService::UserResult> FirebaseAuthService::signInAnonymouslyViaREST(
    Self self, QUuid generation, CancellationToken work)
{
    const auto key = self->firebaseAPIKey();
    if (!key)
        co_return Unexpected { key.error() };
    const QUrl url
        = self->restAddress(self->m_transport.identityToolkitBase, QStringLiteral("/v1/accounts:signUp"), key.value());
    if (!url.isValid())
        co_return Unexpected { Error::anonymousSignInFailed(QStringLiteral("Failed to build Firebase anonymous sign-in URL.")) };
    const QNetworkRequest request = restRequest(url, QStringLiteral("application/json"));
    const QByteArray body = QJsonDocument(QJsonObject { { QStringLiteral("returnSecureToken"), true } })
                                .toJson(QJsonDocument::Compact);

    // The transfer ends on its own terms; a retired flight drops its result below.
    const CancellationToken uncancelled;
    auto sending = send(self->m_network, request, body, uncancelled);
    const auto sent = co_await sending;
    if (!self)
        co_return Unexpected { Error::cancelled() };
    if (!sent)
        co_return Unexpected { sent.error() };
    if (!sent->succeeded()) {
        qCWarning(lcAccount).noquote() << QStringLiteral("guest sign-up refused: HTTP %1 %2")
                                              .arg(sent->status)
                                              .arg(IdentityResponseReader::errorCode(sent->body));
        co_return Unexpected { Error::anonymousSignInFailed(QStringLiteral("Firebase anonymous sign-in failed (HTTP %1). %2")
                                                    .arg(sent->status)
                                                    .arg(sent->failureText())) };
    }
    if (work.isCancelled() || self->m_sessionGeneration != generation)
        co_return Unexpected { Error::cancelled() };
    auto decoded = decodeSignUpResponse(sent->body);
    if (!decoded)
        co_return Unexpected { decoded.error() };

    co_return self->adoptRESTGuest(decoded->localId, decoded->idToken, decoded->refreshToken, decoded->expiresIn);
}

FirebaseAuthenticatedUser FirebaseAuthService::adoptRESTGuest(
    const QString& uid, const QString& idToken, const QString& refreshToken, const QString& expiresIn)
{
    FirebaseAuthenticatedUser account;
    account.uid = uid;
    account.isAnonymous = true;
    m_fallbackSession = account;
    m_tokenRequests.reset();
    m_tokenRequests.bind(account.uid);
    m_fallbackIDToken = idToken;
    m_fallbackRefreshToken = refreshToken;
    m_fallbackTokenExpiresAt = now().addSecs(tokenLifetimeSeconds(expiresIn));
    persistFallbackSession();
    // Inside a flight the set still holds the flight: the flight publishes.
    if (m_unresolvedAnonymousRequests.isEmpty())
        publishSessionChange(account);
    return account;
}

void FirebaseAuthService::finishAnonymousFlight(const QUuid& id, const UserResult& result)
{
    if (!m_anonymousFlight || m_anonymousFlight->id != id)
        return;  // a late result of a flight that was retired
    AnonymousFlight flight = std::move(*m_anonymousFlight);
    m_anonymousFlight.reset();
    if (flight.generation != m_sessionGeneration) {
        for (auto& [waiter, caller] : flight.waiters)
            caller->resume(Unexpected { Error::cancelled() });
        return;
    }
    const double elapsed = m_uptime() - flight.started;
    if (result.hasValue()) {
        const FirebaseAuthenticatedUser& account = result.value();
        m_retiredIdentities.remove(account.uid);
        if (std::isfinite(elapsed) && elapsed >= 0 && elapsed <= 3600)
            m_latestAnonymousPreparation.emplace(
                account.uid, AnonymousSessionPreparationTiming { elapsed, AnonymousSessionPreparationTiming::Outcome::available });
        else
            m_latestAnonymousPreparation.reset();
        m_tokenRequests.bind(account.uid);
        publishSessionChange(account);
    }
    for (auto& [waiter, caller] : flight.waiters)
        caller->resume(result);
}

}  // namespace venkal
