#include "account/signin/firebase_identity_boundary.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <vector>

namespace venkal {

namespace {

struct RestOnlyClient {
    FirebaseConfigurationLookup lookup;
    std::optional<FirebaseAuthOptions> options;
    std::vector<std::weak_ptr<FirebaseIdentityBoundary::Listener>> listeners;

    FirebaseAuthAvailability configure()
    {
        const auto path = lookup.configurationFilePath();
        if (!path)
            return FirebaseAuthAvailability::missingConfiguration(lookup.searchedPaths().join(QStringLiteral(", ")));
        options = FirebaseConfigurationLookup::readOptions(*path);
        if (!options)
            return FirebaseAuthAvailability::invalidConfiguration(QStringLiteral("GoogleService-Info.plist could not be parsed."));
        return FirebaseAuthAvailability::configured();
    }
};

QCoro::Task<FirebaseIdentityBoundary::UserResult> failGuestCreation()
{
    co_return Unexpected { IdentityOperationError::identityClient(FirebaseIdentityBoundary::identityClientErrorDomain(),
        FirebaseIdentityBoundary::keychainErrorCode,
        QStringLiteral("An error occurred when accessing the keychain: this platform's client keeps no session.")) };
}

QCoro::Task<FirebaseIdentityBoundary::CredentialResult> failCredentialSignIn()
{
    co_return Unexpected { FirebaseCredentialFailure { IdentityOperationError::identityClient(
        FirebaseIdentityBoundary::identityClientErrorDomain(), FirebaseIdentityBoundary::keychainErrorCode,
        QStringLiteral("An error occurred when accessing the keychain: this platform's client keeps no session.")) } };
}

QCoro::Task<Result<QString, IdentityOperationError>> noClientToken()
{
    co_return Unexpected { IdentityOperationError::service(
        FirebaseAuthServiceError::plain(FirebaseAuthServiceError::Kind::notSignedIn)) };
}

}  // namespace

FirebaseIdentityBoundary FirebaseIdentityBoundary::restOnly(FirebaseConfigurationLookup lookup)
{
    auto client = std::make_shared<RestOnlyClient>();
    client->lookup = std::move(lookup);

    FirebaseIdentityBoundary boundary;
    boundary.availability = [client] { return client->configure(); };
    boundary.currentUser = [] { return std::optional<FirebaseAuthenticatedUser>(); };
    boundary.createAnonymous = [] { return failGuestCreation(); };
    boundary.signOut = [client]() -> Result<Done, IdentityOperationError> {
        for (const auto& weak : client->listeners) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak] {
                    if (auto listener = weak.lock())
                        (*listener)(std::nullopt);
                },
                Qt::QueuedConnection);
        }
        return Done {};
    };
    boundary.observe = [client](Listener listener) -> std::shared_ptr<void> {
        auto held = std::make_shared<Listener>(std::move(listener));
        std::erase_if(client->listeners, [](const auto& weak) { return weak.expired(); });
        client->listeners.push_back(held);
        return held;
    };
    boundary.fetchIDToken = [](bool) { return noClientToken(); };
    boundary.linkCredential = [](FirebaseProviderCredential) { return failCredentialSignIn(); };
    boundary.signInWithCredential = [](FirebaseProviderCredential) { return failCredentialSignIn(); };
    boundary.options = [client] { return client->options; };
    return boundary;
}

}  // namespace venkal
