#pragma once

#include "account/signin/firebase_auth_service.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/account/task_result.h"
#include "tests/support/services/fake_identity_server.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal::testing {

// An API key with characters that must be escaped in a query.
inline QString awkwardAPIKey()
{
    return QStringLiteral("AIza+key/with&odd=chars%");
}

inline void writeConfiguration(const QString& directory, const QString& apiKey)
{
    QFile file(directory + QStringLiteral("/GoogleService-Info.plist"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>API_KEY</key><string>%1</string>
<key>CLIENT_ID</key><string>client-id.apps.example</string>
</dict></plist>
)")
                   .arg(apiKey.toHtmlEscaped())
                   .toUtf8());
}

// A sign-in service over the platform's REST-only boundary, with its configuration file in
// a temporary folder, its stores in memory and the fake identity service on 127.0.0.1.
// An identity client whose current user the test sets and whose listener the test calls; its
// sign-out forgets the user, or fails as a network error while `failSignOut` is set. Tests
// add the client calls they script to the boundary it makes.
struct ObservedIdentityClient {
    std::optional<FirebaseAuthenticatedUser> user;
    FirebaseIdentityBoundary::Listener listener;
    int signOuts = 0;
    bool failSignOut = false;

    FirebaseIdentityBoundary observedBoundary(const FirebaseConfigurationLookup& lookup)
    {
        FirebaseIdentityBoundary b = FirebaseIdentityBoundary::restOnly(lookup);
        b.currentUser = [this] { return user; };
        b.observe = [this](FirebaseIdentityBoundary::Listener l) -> std::shared_ptr<void> {
            listener = std::move(l);
            return std::make_shared<int>(0);
        };
        b.signOut = [this]() -> Result<Done, IdentityOperationError> {
            ++signOuts;
            if (failSignOut)
                return Unexpected { IdentityOperationError::identityClient(
                    FirebaseIdentityBoundary::identityClientErrorDomain(), 17020, "network error") };
            user.reset();
            return Done {};
        };
        return b;
    }
};

struct AuthServiceFixture {
    FakeIdentityServer server { awkwardAPIKey() };
    QTemporaryDir configuration;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<FirebaseFallbackSessionStore> store = std::make_shared<FirebaseFallbackSessionStore>(defaults,
        FirebaseFallbackSessionStore::standardDefaultsKey(), QStringLiteral("com.venkal.test"),
        FirebaseFallbackSessionStore::standardAccount(), nullptr, secrets);
    QDateTime clock = QDateTime(QDate(2026, 12, 16), QTime(12, 0), QTimeZone::utc());
    double uptime = 100;
    std::unique_ptr<FirebaseAuthService> service;
    std::vector<std::optional<FirebaseAuthenticatedUser>> published;

    AuthServiceFixture()
    {
        EXPECT_TRUE(server.listen());
        writeConfiguration(configuration.path(), awkwardAPIKey());
    }

    ~AuthServiceFixture()
    {
        // Work that was still out ends on the event loop once its service is gone.
        service.reset();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    FirebaseConfigurationLookup lookup() const
    {
        FirebaseConfigurationLookup lookup;
        lookup.resourceDirectories = { configuration.path() };
        return lookup;
    }

    FirebaseAuthService& start(std::optional<FirebaseIdentityBoundary> boundary = std::nullopt)
    {
        FirebaseAuthTransport transport;
        transport.identityToolkitBase = server.baseUrl();
        transport.secureTokenBase = server.baseUrl();
        transport.now = [this] { return clock; };
        service = std::make_unique<FirebaseAuthService>(boundary ? std::move(boundary)
                                                                 : FirebaseIdentityBoundary::restOnly(lookup()),
            store, [this] { return uptime; }, transport);
        service->setOnSessionChange([this](const auto& user) { published.push_back(user); });
        return *service;
    }

    // Signs a guest in through the REST sign-up.
    FirebaseAuthenticatedUser signInGuest()
    {
        auto result = resultOf(service->signInAnonymouslyIfNeeded());
        EXPECT_TRUE(result.hasValue()) << (result.hasValue() ? "" : qPrintable(result.error().localizedDescription()));
        return result.hasValue() ? result.value() : FirebaseAuthenticatedUser {};
    }

    FirebaseAuthService::TokenResult token(bool force = false) { return resultOf(service->currentIDToken(force)); }
};

inline bool isCancelled(const IdentityOperationError& error)
{
    return error.isCancellation();
}

}  // namespace venkal::testing
