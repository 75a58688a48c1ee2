// Google and Apple sign-in: the guard that keeps provider sign-ins apart from each other and from
// session changes, the two provider flows and the exchange of their credential.

#include "account/signin/firebase_auth_service.h"

#include "account/signin/apple_sign_in_nonce.h"
#include "account/backend/exchange/backend_request_address.h"
#include "account/signin/oauth_google_sign_in_client.h"
#include "platform/system/process/info_dictionary.h"

#include <QNetworkAccessManager>

namespace venkal {

namespace {

using Error = IdentityOperationError;
using Kind = FirebaseAuthServiceError::Kind;

Error serviceError(Kind kind)
{
    return Error::service(FirebaseAuthServiceError::plain(kind));
}

Error serviceError(Kind kind, const QString& detail)
{
    return Error::service(FirebaseAuthServiceError::withDetail(kind, detail));
}

} // namespace

bool FirebaseAuthService::shouldFallbackToRESTIdentitySignIn(const IdentityOperationError& error)
{
    if (error.kind() == Error::Kind::identityClient && error.domain() == IdentityBoundary::identityClientErrorDomain()
        && error.code() == IdentityBoundary::keychainErrorCode)
        return true;
    const QString diagnostic = diagnosticString(error).toLower();
    return diagnostic.contains(QLatin1String("secitem")) || diagnostic.contains(QLatin1String("keychain"));
}

void FirebaseAuthService::setGoogleSignInClient(std::shared_ptr<GoogleSignInClient> client)
{
    m_googleSignInClient = std::move(client);
    const std::weak_ptr<GoogleSignInClient> weak = m_googleSignInClient;
    m_googleSignOut = [weak] {
        if (const auto client = weak.lock())
            client->signOut();
    };
}

std::shared_ptr<GoogleSignInClient> FirebaseAuthService::googleSignInClient()
{
    // The process's one Google client, which the Google account connection uses as well; not a
    // child of the service: a sign-in still waiting for the browser keeps its client alive.
    if (!m_googleSignInClient)
        setGoogleSignInClient(OAuthGoogleSignInClient::shared());
    return m_googleSignInClient;
}

void FirebaseAuthService::retireProviderIdentity(const QString& uid)
{
    m_retiredIdentities.insert(uid);
    const auto clientUser = m_identityBoundary.currentUser();
    if (clientUser && clientUser->uid == uid)
        (void)m_identityBoundary.signOut();
}

QCoro::Task<FirebaseAuthService::UserResult> FirebaseAuthService::signInWithGoogle(
    CancellationToken cancellation, CancellationToken browserCancellation)
{
    const Self self(this);
    ProviderOperation operation = [self, cancellation, browserCancellation](QUuid generation) {
        return googleOperation(self, generation, cancellation, browserCancellation);
    };
    auto running = withProviderIdentityOperation(self, std::move(operation), cancellation);
    UserResult result = co_await running;
    co_return result;
}

QCoro::Task<FirebaseAuthService::UserResult> FirebaseAuthService::signInWithApple(CancellationToken cancellation)
{
    const Self self(this);
    ProviderOperation operation
        = [self, cancellation](QUuid generation) { return appleOperation(self, generation, cancellation); };
    auto running = withProviderIdentityOperation(self, std::move(operation), cancellation);
    UserResult result = co_await running;
    co_return result;
}

QCoro::Task<FirebaseAuthService::UserResult> FirebaseAuthService::withProviderIdentityOperation(
    Self self, ProviderOperation operation, CancellationToken cancel)
{
    if (!self)
        co_return Unexpected { Error::cancelled() };
    const QUuid generation = self->m_sessionGeneration;
    if (self->m_anonymousFlight) {
        // A guest being prepared is waited for; only its cancellation stops the sign-in.
        auto preparing = self->signInAnonymouslyIfNeeded(cancel);
        const UserResult guest = co_await preparing;
        if (!self || (!guest.hasValue() && guest.error().isCancellation()))
            co_return Unexpected { Error::cancelled() };
    }
    if (cancel.isCancelled() || self->m_sessionGeneration != generation || self->m_providerIdentityOperation)
        co_return Unexpected { Error::cancelled() };

    const QUuid id = QUuid::createUuid();
    self->m_providerIdentityOperation = ProviderIdentityOperation { id, generation, std::nullopt };
    auto running = operation(generation);
    UserResult result = co_await running;
    if (!self)
        co_return Unexpected { Error::cancelled() };

    const bool ours = self->m_providerIdentityOperation && self->m_providerIdentityOperation->id == id;
    const std::optional<QString> provisional = ours ? self->m_providerIdentityOperation->provisionalUID : std::nullopt;
    if (ours)
        self->m_providerIdentityOperation.reset();
    const bool stale = self->m_sessionGeneration != generation || cancel.isCancelled();

    if (!result.hasValue()) {
        if (!stale)
            co_return result;
        // An identity the service reported while the sign-in ran belongs to nobody now.
        if (provisional)
            self->retireProviderIdentity(*provisional);
        co_return Unexpected { Error::cancelled() };
    }

    const FirebaseAuthenticatedUser user = result.value();
    auto current = self->m_identityBoundary.currentUser();
    if (!current)
        current = self->m_fallbackSession;
    if (stale || !current || current->uid != user.uid) {
        self->retireProviderIdentity(user.uid);
        co_return Unexpected { Error::cancelled() };
    }
    self->m_retiredIdentities.remove(user.uid);
    self->publishSessionChange(user);
    co_return user;
}

QCoro::Task<FirebaseAuthService::UserResult> FirebaseAuthService::googleOperation(
    Self self, QUuid generation, CancellationToken cancel, CancellationToken browserCancel)
{
    if (!self->m_availability.isConfigured())
        co_return Unexpected { Error::service(FirebaseAuthServiceError::unavailable(self->m_availability)) };
    const auto options = self->m_identityBoundary.options ? self->m_identityBoundary.options() : std::nullopt;
    const QString clientID = options ? options->googleClientID : QString();
    if (clientID.isEmpty())
        co_return Unexpected { serviceError(Kind::missingClientID) };
    const auto serverClientID = firebaseTrimmedNonEmpty(InfoDictionary::main().string(googleServerClientIDKey()));

    const auto client = self->googleSignInClient();
    client->configure({ clientID, serverClientID });
    // The client stops waiting when either the caller abandons the sign-in or the user's cancel
    // arrives; only the registrations below bind the two, so neither outlives the browser step.
    const CancellationToken waiting;
    auto abandoned = cancel.onCancel([waiting] { waiting.cancel(); });
    auto userCancelled = browserCancel.onCancel([waiting] { waiting.cancel(); });
    auto signingIn = client->signIn(waiting);
    const GoogleSignInClient::Outcome outcome = co_await signingIn;
    abandoned.reset();
    userCancelled.reset();
    if (!self)
        co_return Unexpected { Error::cancelled() };
    if (!outcome.hasValue()) {
        if (outcome.error().kind == GoogleSignInError::Kind::cancelledByUser)
            co_return Unexpected { serviceError(Kind::canceled) };
        co_return Unexpected { serviceError(Kind::googleSignInFailed, diagnosticString(outcome.error().error)) };
    }
    if (!outcome.value().user)
        co_return Unexpected { serviceError(Kind::missingGoogleUser) };
    const auto& user = *outcome.value().user;
    if (!user.idToken || user.idToken->isEmpty())
        co_return Unexpected { serviceError(Kind::missingGoogleToken) };
    if (cancel.isCancelled() || self->m_sessionGeneration != generation)
        co_return Unexpected { Error::cancelled() };

    FirebaseProviderCredential credential;
    credential.provider = FirebaseProviderCredential::Provider::google;
    credential.idToken = *user.idToken;
    credential.accessToken = user.accessToken;
    auto exchanging = exchangeCredential(self, generation, std::move(credential), cancel);
    UserResult exchanged = co_await exchanging;
    co_return exchanged;
}

QCoro::Task<FirebaseAuthService::UserResult> FirebaseAuthService::appleOperation(
    Self self, QUuid generation, CancellationToken cancel)
{
    if (!self->m_availability.isConfigured())
        co_return Unexpected { Error::service(FirebaseAuthServiceError::unavailable(self->m_availability)) };
    const auto provider = self->m_appleSignInProvider;
    if (!provider)
        co_return Unexpected { serviceError(
            Kind::appleSignInFailed, QStringLiteral("Sign in with Apple is not available in this build.")) };
    const auto nonce = AppleSignInNonce::random(32);
    if (!nonce)
        co_return Unexpected { serviceError(
            Kind::appleSignInFailed, QStringLiteral("Unable to generate nonce. OSStatus %1").arg(nonce.error())) };
    const QString rawNonce = nonce.value();

    AppleSignInProvider::Request request;
    request.scopes = { QStringLiteral("fullName"), QStringLiteral("email") };
    request.hashedNonce = AppleSignInNonce::sha256(rawNonce);
    auto authorizing = provider->authorize(std::move(request));
    const AppleSignInProvider::Outcome outcome = co_await authorizing;
    if (!self)
        co_return Unexpected { Error::cancelled() };
    if (!outcome.hasValue()) {
        if (outcome.error().kind == AppleSignInProvider::Error::Kind::cancelledByUser)
            co_return Unexpected { serviceError(Kind::canceled) };
        co_return Unexpected { serviceError(Kind::appleSignInFailed, diagnosticString(outcome.error().error)) };
    }
    const auto& authorization = outcome.value();
    if (!authorization.isAppleIDCredential)
        co_return Unexpected { serviceError(
            Kind::appleSignInFailed, QStringLiteral("Apple authorization did not return an Apple ID credential.")) };
    if (!authorization.identityToken || authorization.identityToken->isEmpty())
        co_return Unexpected { serviceError(Kind::missingAppleToken) };
    const QString identityToken = QString::fromUtf8(*authorization.identityToken);
    if (identityToken.isEmpty() || identityToken.toUtf8() != *authorization.identityToken)
        co_return Unexpected { serviceError(Kind::invalidAppleToken) };
    if (cancel.isCancelled() || self->m_sessionGeneration != generation)
        co_return Unexpected { Error::cancelled() };

    FirebaseProviderCredential credential;
    credential.provider = FirebaseProviderCredential::Provider::apple;
    credential.idToken = identityToken;
    credential.rawNonce = rawNonce;
    credential.fullName = authorization.fullName;
    auto exchanging = exchangeCredential(self, generation, std::move(credential), cancel);
    UserResult exchanged = co_await exchanging;
    co_return exchanged;
}

QCoro::Task<FirebaseIdentityBoundary::CredentialResult> FirebaseAuthService::authenticate(
    Self self, FirebaseProviderCredential credential)
{
    const auto& boundary = self->m_identityBoundary;
    if (!boundary.linkCredential || !boundary.signInWithCredential)
        co_return Unexpected { FirebaseCredentialFailure {
            Error::identityClient(IdentityBoundary::identityClientErrorDomain(), IdentityBoundary::keychainErrorCode,
                QStringLiteral("The identity client cannot sign in with a credential.")) } };
    const auto clientUser = boundary.currentUser();
    if (clientUser && clientUser->isAnonymous) {
        // The guest is upgraded in place; a credential that belongs to another account signs in there.
        auto linking = boundary.linkCredential(credential);
        FirebaseIdentityBoundary::CredentialResult linked = co_await linking;
        if (linked.hasValue() || !self || !shouldFallbackToDirectSignIn(linked.error().error))
            co_return linked;
        const FirebaseProviderCredential other = linked.error().updatedCredential.value_or(credential);
        auto signingIn = self->m_identityBoundary.signInWithCredential(other);
        FirebaseIdentityBoundary::CredentialResult signedIn = co_await signingIn;
        co_return signedIn;
    }
    auto signingIn = boundary.signInWithCredential(credential);
    FirebaseIdentityBoundary::CredentialResult signedIn = co_await signingIn;
    co_return signedIn;
}

QCoro::Task<FirebaseAuthService::UserResult> FirebaseAuthService::exchangeCredential(
    Self self, QUuid generation, FirebaseProviderCredential credential, CancellationToken cancel)
{
    auto authenticating = authenticate(self, credential);
    const FirebaseIdentityBoundary::CredentialResult authenticated = co_await authenticating;
    if (!self || cancel.isCancelled() || self->m_sessionGeneration != generation)
        co_return Unexpected { Error::cancelled() };
    if (authenticated.hasValue()) {
        // Signed in with the identity client: a REST fallback session is no longer the account.
        self->clearFallbackSession(false);
        FirebaseAuthenticatedUser user = authenticated.value();
        co_return user;
    }

    const IdentityOperationError clientError = authenticated.error().error;
    if (!shouldFallbackToRESTIdentitySignIn(clientError))
        co_return Unexpected { serviceError(Kind::firebaseCredentialExchangeFailed, diagnosticString(clientError)) };

    auto upgrading = currentAnonymousUpgradeToken(self, cancel);
    const std::optional<QString> upgradeToken = co_await upgrading;
    if (!self)
        co_return Unexpected { Error::cancelled() };
    PostBodyItems items { { QStringLiteral("id_token"), credential.idToken } };
    if (credential.provider == FirebaseProviderCredential::Provider::google)
        items.append({ QStringLiteral("access_token"), credential.accessToken });
    else
        items.append({ QStringLiteral("nonce"), credential.rawNonce });
    auto signingIn = signInWithIdentityProviderViaREST(
        self, generation, credential.providerID(), upgradeToken, std::move(items), cancel);
    UserResult signedIn = co_await signingIn;
    co_return signedIn;
}

} // namespace venkal
