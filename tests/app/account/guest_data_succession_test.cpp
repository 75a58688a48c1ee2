#include "app/account/guest_data_succession.h"

#include "platform/fake/in_memory_user_defaults.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

FirebaseAuthenticatedUser guest(const char* uid)
{
    return FirebaseAuthenticatedUser { QString::fromLatin1(uid), std::nullopt, std::nullopt, true };
}

FirebaseAuthenticatedUser person(const char* uid)
{
    return FirebaseAuthenticatedUser { QString::fromLatin1(uid), QStringLiteral("p@example.test"), std::nullopt, false };
}

// The accounts the hub works for, one after the other, and what each one takes over: a guest
// after a guest is the same person at this machine (the earlier session was lost); an account
// that is not a guest ends the chain.
TEST(GuestDataSuccession, AGuestAfterAGuestTakesItsDataOverAndNobodyElseDoes)
{
    struct Step {
        const char* name;
        std::optional<FirebaseAuthenticatedUser> adopted;
        bool takesOver;
        std::optional<QString> predecessor;
    };
    const Step steps[] = {
        { "the first guest", guest("g1"), false, std::nullopt },
        { "the same guest again", guest("g1"), false, std::nullopt },
        { "signed out for a moment", std::nullopt, false, std::nullopt },
        { "a renewed guest", guest("g2"), true, QStringLiteral("g1") },
        { "the renewed guest again, at a later start", guest("g2"), false, QStringLiteral("g1") },
        { "another renewal", guest("g3"), true, QStringLiteral("g2") },
        { "a provider account", person("p1"), false, std::nullopt },
        { "a guest after the sign-out of that account", guest("g4"), false, std::nullopt },
    };
    const auto defaults = std::make_shared<InMemoryUserDefaults>();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step on a fresh object over the same defaults: what it knows is stored.
        GuestDataSuccession succession(defaults);
        EXPECT_EQ(succession.noteAdopted(step.adopted), step.takesOver);
        if (step.adopted) {
            EXPECT_EQ(succession.predecessor(step.adopted->uid), step.predecessor);
        }
    }
    // What was taken over stays taken over.
    EXPECT_EQ(GuestDataSuccession(defaults).predecessor(QStringLiteral("g2")), QStringLiteral("g1"));
}

// The scope of a guest that took another's data over reads the other's namespace forward in the
// same environment; everyone else keeps the scope of their own uid.
TEST(GuestDataSuccession, AGuestsScopeReadsItsPredecessorsDataForward)
{
    const auto defaults = std::make_shared<InMemoryUserDefaults>();
    GuestDataSuccession succession(defaults);
    succession.noteAdopted(guest("g1"));
    succession.noteAdopted(guest("g2"));
    for (const auto environment : { FirebaseLocalDataEnvironment::live, FirebaseLocalDataEnvironment::test }) {
        const FirebaseLocalDataScope plain = FirebaseLocalDataScope::resolve(QStringLiteral("g2"), environment);
        const FirebaseLocalDataScope scope = succession.scope(guest("g2"), environment);
        EXPECT_EQ(scope.currentNamespace, plain.currentNamespace);
        EXPECT_EQ(scope.migrationSourceNamespace, FirebaseLocalDataScope::resolve(QStringLiteral("g1"), environment).currentNamespace);
        EXPECT_EQ(succession.scope(guest("g1"), environment), FirebaseLocalDataScope::resolve(QStringLiteral("g1"), environment));
        EXPECT_EQ(succession.scope(person("g2"), environment), plain) << "only a guest takes data over";
        EXPECT_EQ(succession.scope(std::nullopt, environment), FirebaseLocalDataScope {});
    }
}

} // namespace
} // namespace venkal
