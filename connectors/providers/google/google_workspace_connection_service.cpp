#include "connectors/providers/google/google_workspace_connection_service.h"

#include "account/signin/firebase_auth_service.h"
#include "account/signin/firebase_configuration_lookup.h"
#include "account/signin/google_authorization_client.h"
#include "account/signin/oauth_google_sign_in_client.h"
#include "platform/system/process/info_dictionary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>

namespace venkal {

namespace {

using WorkspaceError = GoogleWorkspaceConnectionError;
using SignedInUser = GoogleAuthorizationClient::User;
using SignedInOutcome = GoogleAuthorizationClient::UserOutcome;

const QString& scopePrefix()
{
    static const QString prefix = QStringLiteral("https://www.googleapis.com/auth");
    return prefix;
}

WorkspaceError workspaceError(WorkspaceError::Case errorCase, QStringList scopes = {}, QString reason = {})
{
    WorkspaceError error;
    error.errorCase = errorCase;
    error.scopes = std::move(scopes);
    error.reason = std::move(reason);
    return error;
}

std::optional<QString> trimmedConfiguration(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

bool holdsAllScopes(const SignedInUser& user, const QStringList& scopes)
{
    const QStringList granted = user.grantedScopes.value_or(QStringList {});
    return std::all_of(scopes.begin(), scopes.end(), [&granted](const QString& scope) { return granted.contains(scope); });
}

// The completion rule of every client operation: its error, else its user, else no user.
Result<SignedInUser, WorkspaceError> signedInUserOf(const SignedInOutcome& outcome)
{
    if (!outcome) {
        const IdentityOperationError& error = outcome.error().error;
        return Unexpected { workspaceError(WorkspaceError::Case::authorizationFailed, {},
            GoogleWorkspaceConnectionService::diagnosticString(error.localizedDescription(), error.domain(), error.code())) };
    }
    if (!outcome.value())
        return Unexpected { workspaceError(WorkspaceError::Case::missingGoogleUser) };
    return *outcome.value();
}

std::optional<WorkspaceError> validatedUser(const SignedInUser& user, const QStringList& requiredScopes)
{
    if (!holdsAllScopes(user, requiredScopes)) {
        const QStringList granted = user.grantedScopes.value_or(QStringList {});
        QStringList missing;
        for (const QString& scope : requiredScopes)
            if (!granted.contains(scope))
                missing << scope;
        return workspaceError(WorkspaceError::Case::missingRequiredScopes, missing);
    }
    if (user.accessToken.trimmed().isEmpty())
        return workspaceError(WorkspaceError::Case::missingAccessToken);
    return std::nullopt;
}

std::shared_ptr<GoogleWorkspaceConnectionService>& sharedService()
{
    static std::shared_ptr<GoogleWorkspaceConnectionService> service;
    return service;
}

// The client's current user, else the one of an earlier run.
QCoro::Task<Result<SignedInUser, WorkspaceError>> restoredOrCurrentUser(std::shared_ptr<GoogleAuthorizationClient> client)
{
    if (const std::optional<SignedInUser> current = client->currentUser())
        co_return *current;
    auto restoring = client->restorePreviousSignIn();
    const SignedInOutcome restored = co_await std::move(restoring);
    co_return signedInUserOf(restored);
}

} // namespace

QByteArray GoogleWorkspaceConnectionRecord::encoded() const
{
    static const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    QJsonObject object { { QStringLiteral("grantedScopes"), QJsonArray::fromStringList(grantedScopes) },
        { QStringLiteral("connectedAt"), double(referenceDate.msecsTo(connectedAt)) / 1000.0 },
        { QStringLiteral("provider"), provider } };
    if (email)
        object.insert(QStringLiteral("email"), *email);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

GoogleWorkspaceConnectionService::GoogleWorkspaceConnectionService(
    std::shared_ptr<GoogleAuthorizationClient> client, ConfigurationSource clientID, ConfigurationSource serverClientID)
    : m_client(std::move(client))
    , m_clientID(std::move(clientID))
    , m_serverClientID(std::move(serverClientID))
{
}

std::shared_ptr<GoogleWorkspaceConnectionService> GoogleWorkspaceConnectionService::shared()
{
    auto& service = sharedService();
    if (!service)
        service = std::make_shared<GoogleWorkspaceConnectionService>(
            OAuthGoogleSignInClient::shared(),
            [] () -> std::optional<QString> {
                const auto path = FirebaseConfigurationLookup::standard().configurationFilePath();
                const auto options = path ? FirebaseConfigurationLookup::readOptions(*path) : std::nullopt;
                return options ? std::optional(options->googleClientID) : std::nullopt;
            },
            [] { return InfoDictionary::main().string(FirebaseAuthService::googleServerClientIDKey()); });
    return service;
}

void GoogleWorkspaceConnectionService::setSharedForTesting(std::shared_ptr<GoogleWorkspaceConnectionService> service)
{
    sharedService() = std::move(service);
}

QString GoogleWorkspaceConnectionService::providerID(GoogleWorkspaceConnectorProduct product)
{
    return product == GoogleWorkspaceConnectorProduct::gmail ? QStringLiteral("gmail") : QStringLiteral("google_calendar");
}

QStringList GoogleWorkspaceConnectionService::requiredScopes(GoogleWorkspaceConnectorProduct product)
{
    return { scopePrefix()
        + (product == GoogleWorkspaceConnectorProduct::gmail ? QStringLiteral("/gmail.compose")
                                                              : QStringLiteral("/calendar.events")) };
}

QString GoogleWorkspaceConnectionService::diagnosticString(const QString& description, const QString& domain, int code)
{
    const QString located = domain + QLatin1Char(':') + QString::number(code);
    return description.isEmpty() ? located : description + QStringLiteral(" (") + located + QLatin1Char(')');
}

std::optional<GoogleWorkspaceConnectionError> GoogleWorkspaceConnectionService::configureIfNeeded()
{
    const std::optional<QString> clientID = trimmedConfiguration(m_clientID ? m_clientID() : std::nullopt);
    if (!clientID)
        return workspaceError(WorkspaceError::Case::missingClientID);
    m_client->configure({ *clientID, trimmedConfiguration(m_serverClientID ? m_serverClientID() : std::nullopt) });
    return std::nullopt;
}

QCoro::Task<Result<GoogleWorkspaceConnectionRecord, GoogleWorkspaceConnectionError>>
GoogleWorkspaceConnectionService::authorize(
    GoogleWorkspaceConnectorProduct product, QObject* presentingWindow, CancellationToken cancellation)
{
    if (!presentingWindow)
        co_return Unexpected { workspaceError(WorkspaceError::Case::missingPresentingWindow) };
    if (std::optional<WorkspaceError> misconfigured = configureIfNeeded())
        co_return Unexpected { *misconfigured };
    const std::shared_ptr<GoogleAuthorizationClient> client = m_client;
    const QStringList scopes = requiredScopes(product);

    // A sign-in that cannot be restored is no failure here: the user signs in now.
    auto restoring = restoredOrCurrentUser(client);
    const Result<SignedInUser, WorkspaceError> restored = co_await std::move(restoring);
    Result<SignedInUser, WorkspaceError> user = restored;
    if (!restored) {
        auto signingIn = client->signIn(scopes, cancellation);
        user = signedInUserOf(co_await std::move(signingIn));
    } else if (holdsAllScopes(restored.value(), scopes)) {
        auto refreshing = client->refreshTokensIfNeeded();
        user = signedInUserOf(co_await std::move(refreshing));
    } else {
        auto consenting = client->addScopes(scopes, cancellation);
        user = signedInUserOf(co_await std::move(consenting));
    }
    if (!user)
        co_return Unexpected { user.error() };
    if (std::optional<WorkspaceError> invalid = validatedUser(user.value(), scopes))
        co_return Unexpected { *invalid };
    QStringList granted = user->grantedScopes.value_or(QStringList {});
    std::sort(granted.begin(), granted.end());
    co_return GoogleWorkspaceConnectionRecord { user->email, granted, QDateTime::currentDateTimeUtc(), providerID(product) };
}

QCoro::Task<Result<QString, GoogleWorkspaceConnectionError>> GoogleWorkspaceConnectionService::accessToken(
    QStringList requiredScopes)
{
    if (std::optional<WorkspaceError> misconfigured = configureIfNeeded())
        co_return Unexpected { *misconfigured };
    const std::shared_ptr<GoogleAuthorizationClient> client = m_client;
    auto restoring = restoredOrCurrentUser(client);
    const Result<SignedInUser, WorkspaceError> user = co_await std::move(restoring);
    if (!user)
        co_return Unexpected { user.error() };
    if (std::optional<WorkspaceError> invalid = validatedUser(user.value(), requiredScopes))
        co_return Unexpected { *invalid };
    auto refreshing = client->refreshTokensIfNeeded();
    const Result<SignedInUser, WorkspaceError> refreshed = signedInUserOf(co_await std::move(refreshing));
    if (!refreshed)
        co_return Unexpected { refreshed.error() };
    if (std::optional<WorkspaceError> invalid = validatedUser(refreshed.value(), requiredScopes))
        co_return Unexpected { *invalid };
    const QString token = refreshed->accessToken.trimmed();
    if (token.isEmpty())
        co_return Unexpected { workspaceError(WorkspaceError::Case::missingAccessToken) };
    co_return token;
}

void GoogleWorkspaceConnectionService::signOut()
{
    m_client->signOut();
}

} // namespace venkal
