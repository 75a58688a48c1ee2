#include "account/installation_identity_store.h"

#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QString identityKey = InstallationIdentityStore::standardDefaultsKey();
const QString identityService = QStringLiteral("com.venkal.test");
const QString identityAccount = InstallationIdentityStore::standardAccount();

struct IdentityStoreFixture {
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    InstallationIdentityStore make() const { return InstallationIdentityStore(defaults, identityKey, identityService, identityAccount, secrets); }
    std::optional<QByteArray> secret() const { return secrets->read(identityService, identityAccount).value(); }
};

TEST(InstallationIdentityStore, CreatesOnceAndKeepsBothCopies)
{
    IdentityStoreFixture f;
    const QString first = f.make().installationIdentifier();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$")).match(first).hasMatch());
    EXPECT_EQ(f.defaults->stringValue(identityKey), first);
    EXPECT_EQ(f.secret(), first.toUtf8());
    EXPECT_EQ(f.make().installationIdentifier(), first);  // another instance agrees
}

TEST(InstallationIdentityStore, RepairsEitherCopyFromTheOther)
{
    IdentityStoreFixture f;
    ASSERT_TRUE(f.secrets->write(identityService, identityAccount, QByteArrayLiteral("  ABC-Def \n")));
    EXPECT_EQ(f.make().installationIdentifier(), QStringLiteral("abc-def"));
    EXPECT_EQ(f.defaults->stringValue(identityKey), QStringLiteral("abc-def"));

    IdentityStoreFixture g;
    g.defaults->set(identityKey, QStringLiteral("from-defaults"));
    EXPECT_EQ(g.make().installationIdentifier(), QStringLiteral("from-defaults"));
    EXPECT_EQ(g.secret(), QByteArrayLiteral("from-defaults"));
}

TEST(InstallationIdentityStore, UnusableValuesCountAsMissing)
{
    // Blank, not UTF-8, or holding a line break or control character inside: the value would
    // corrupt the header it travels in.
    for (const QByteArray& bad : { QByteArray("   "), QByteArray("\xff\xfe"), QByteArray("abc\r\nX-Injected: 1"),
             QByteArray("abc\x01" "def") }) {
        IdentityStoreFixture f;
        ASSERT_TRUE(f.secrets->write(identityService, identityAccount, bad));
        if (QString::fromUtf8(bad).toUtf8() == bad)
            f.defaults->set(identityKey, QString::fromUtf8(bad));
        const QString identifier = f.make().installationIdentifier();
        EXPECT_EQ(identifier.size(), 36) << bad.toHex().constData();
        EXPECT_FALSE(identifier.contains(QLatin1Char('\n')));
        EXPECT_EQ(f.secret(), identifier.toUtf8());
    }
}

TEST(InstallationIdentityStore, StaysStableWhenTheSecretServiceRefusesEverything)
{
    IdentityStoreFixture f;
    f.secrets->setFailure(SecretStoreError { SecretStoreError::Kind::unavailable, {} });
    const QString first = f.make().installationIdentifier();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(f.make().installationIdentifier(), first);
}

}  // namespace
}  // namespace venkal
