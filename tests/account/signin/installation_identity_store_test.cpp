#include "account/signin/installation_identity_store.h"

#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/support/runner/test_wait.h"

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
    std::optional<QByteArray> secret() const { return secrets->item(identityService, identityAccount); }
    // What the start-up's synchronisation settles on once the secret store has answered.
    QString synchronized() const { return testing::resultOf(make().synchronize()); }
};

TEST(InstallationIdentityStore, CreatesOnceAndKeepsBothCopies)
{
    IdentityStoreFixture f;
    const QString first = f.synchronized();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$")).match(first).hasMatch());
    EXPECT_EQ(f.defaults->stringValue(identityKey), first);
    EXPECT_EQ(f.secret(), first.toUtf8());
    EXPECT_EQ(f.make().installationIdentifier(), first);  // another instance agrees
    EXPECT_EQ(f.synchronized(), first);
}

TEST(InstallationIdentityStore, RepairsEitherCopyFromTheOther)
{
    IdentityStoreFixture f;
    f.secrets->setItem(identityService, identityAccount, QByteArrayLiteral("  ABC-Def \n"));
    EXPECT_EQ(f.synchronized(), QStringLiteral("abc-def"));
    EXPECT_EQ(f.defaults->stringValue(identityKey), QStringLiteral("abc-def"));
    EXPECT_EQ(f.make().installationIdentifier(), QStringLiteral("abc-def"));

    IdentityStoreFixture g;
    g.defaults->set(identityKey, QStringLiteral("from-defaults"));
    EXPECT_EQ(g.synchronized(), QStringLiteral("from-defaults"));
    EXPECT_EQ(g.secret(), QByteArrayLiteral("from-defaults"));
}

TEST(InstallationIdentityStore, UnusableValuesCountAsMissing)
{
    // Blank, not UTF-8, or holding a line break or control character inside: the value would
    // corrupt the header it travels in.
    for (const QByteArray& bad : { QByteArray("   "), QByteArray("\xff\xfe"), QByteArray("abc\r\nX-Injected: 1"),
             QByteArray("abc\x01" "def") }) {
        IdentityStoreFixture f;
        f.secrets->setItem(identityService, identityAccount, bad);
        if (QString::fromUtf8(bad).toUtf8() == bad)
            f.defaults->set(identityKey, QString::fromUtf8(bad));
        const QString identifier = f.synchronized();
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
    EXPECT_EQ(f.synchronized(), first);
    EXPECT_EQ(f.make().installationIdentifier(), first);
}

// A secret service that does not answer (a locked keyring, a bus that does not reply): the
// identifier is asked for on the GUI thread, so the defaults copy answers meanwhile, and the
// stored item still wins once it is read.
TEST(InstallationIdentityStore, AnswersWithoutWaitingForTheSecretServiceWhichWinsWhenItAnswers)
{
    IdentityStoreFixture f;
    f.defaults->set(identityKey, QStringLiteral("mirrored"));
    f.secrets->holdAnswers();
    const InstallationIdentityStore store = f.make();
    EXPECT_EQ(store.installationIdentifier(), QStringLiteral("mirrored"));
    EXPECT_EQ(f.secrets->heldCount(), 0) << "asking must not reach the secret service";

    // The defaults copy was lost: one is made at once, and the item's value replaces it
    // when the synchronisation reads it.
    IdentityStoreFixture g;
    g.secrets->setItem(identityService, identityAccount, "kept-in-the-keyring");
    g.secrets->holdAnswers();
    const InstallationIdentityStore lost = g.make();
    auto synchronizing = lost.synchronize();
    const QString interim = lost.installationIdentifier();
    EXPECT_EQ(interim.size(), 36);
    g.secrets->releaseAnswers();
    EXPECT_EQ(testing::resultOf(std::move(synchronizing)), QStringLiteral("kept-in-the-keyring"));
    EXPECT_EQ(lost.installationIdentifier(), QStringLiteral("kept-in-the-keyring"));
    EXPECT_EQ(g.secret(), QByteArray("kept-in-the-keyring"));
}

}  // namespace
}  // namespace venkal
