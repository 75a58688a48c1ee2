#include "app/storage/firebase_local_data_scope.h"

#include <gtest/gtest.h>

#include <vector>

namespace venkal {
namespace {

TEST(FirebaseLocalDataScope, ResolvesTheAccountsNamespacesPerEnvironment)
{
    using Env = FirebaseLocalDataEnvironment;
    const FirebaseLocalDataScope none {};
    struct Case {
        std::optional<QString> uid;
        Env environment;
        FirebaseLocalDataScope expected;
    };
    const std::vector<Case> cases {
        { QStringLiteral(" \tabc\n"), Env::live,
            { QStringLiteral("firebase.abc"), QStringLiteral("firebase.abc.live"), QStringLiteral("firebase.abc"),
                true } },
        { QStringLiteral("abc"), Env::test,
            { QStringLiteral("firebase.abc"), QStringLiteral("firebase.abc.test"), QStringLiteral("firebase.abc"),
                false } },
        { QStringLiteral("a b"), Env::live,
            { QStringLiteral("firebase.a b"), QStringLiteral("firebase.a b.live"), QStringLiteral("firebase.a b"),
                true } },
        // No account: bare keys, and the pre-account values may still be adopted later, even
        // in the test environment.
        { std::nullopt, Env::live, none },
        { std::nullopt, Env::test, none },
        { QStringLiteral("   \n"), Env::test, none },
        { QString(), Env::live, none },
    };
    for (const Case& c : cases) {
        const FirebaseLocalDataScope scope = FirebaseLocalDataScope::resolve(c.uid, c.environment);
        EXPECT_EQ(scope.accountNamespace, c.expected.accountNamespace) << c.uid.value_or("<none>").toStdString();
        EXPECT_EQ(scope.currentNamespace, c.expected.currentNamespace) << c.uid.value_or("<none>").toStdString();
        EXPECT_EQ(scope.migrationSourceNamespace, c.expected.migrationSourceNamespace);
        EXPECT_EQ(scope.migratesUnscopedLegacyData, c.expected.migratesUnscopedLegacyData);
        EXPECT_TRUE(scope == c.expected);
    }
    EXPECT_TRUE(none.migratesUnscopedLegacyData);
}

TEST(FirebaseLocalDataScope, RecordsAreEqualOnlyWhenAllFourFieldsAre)
{
    const FirebaseLocalDataScope base
        = FirebaseLocalDataScope::resolve(QStringLiteral("uid"), FirebaseLocalDataEnvironment::live);
    EXPECT_EQ(base, FirebaseLocalDataScope::resolve(QStringLiteral(" uid "), FirebaseLocalDataEnvironment::live));

    std::vector<FirebaseLocalDataScope> variants(4, base);
    variants[0].accountNamespace = std::nullopt;
    variants[1].currentNamespace = QStringLiteral("firebase.uid.test");
    variants[2].migrationSourceNamespace = QStringLiteral("other");
    variants[3].migratesUnscopedLegacyData = false;
    for (const FirebaseLocalDataScope& variant : variants)
        EXPECT_NE(variant, base);
}

} // namespace
} // namespace venkal
