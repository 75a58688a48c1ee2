#include "account/installation_identity_store.h"

#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/wait_for_result.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QString key = InstallationIdentityStore::standardDefaultsKey();
const QString service = QStringLiteral("com.venkal.test");
const QString account = InstallationIdentityStore::standardAccount();

struct Fixture {
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    InstallationIdentityStore make() const { return InstallationIdentityStore(defaults, key, service, account, secrets); }
    std::optional<QByteArray> secret() const { return secrets->item(service, account); }
    // What the start-up's synchronisation settles on once the secret store has answered.
    QString synchronized() const { return waitForResult(make().synchronize()); }
};

TEST(InstallationIdentityStore, CreatesOnceAndKeepsBothCopies)
{
    Fixture f;
    const QString first = f.synchronized();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$")).match(first).hasMatch());
    EXPECT_EQ(f.defaults->stringValue(key), first);
    EXPECT_EQ(f.secret(), first.toUtf8());
    EXPECT_EQ(f.make().installationIdentifier(), first);  // another instance agrees
    EXPECT_EQ(f.synchronized(), first);
}

TEST(InstallationIdentityStore, RepairsEitherCopyFromTheOther)
{
    Fixture f;
    f.secrets->setItem(service, account, QByteArrayLiteral("  ABC-Def \n"));
    EXPECT_EQ(f.synchronized(), QStringLiteral("abc-def"));
    EXPECT_EQ(f.defaults->stringValue(key), QStringLiteral("abc-def"));
    EXPECT_EQ(f.make().installationIdentifier(), QStringLiteral("abc-def"));

    Fixture g;
    g.defaults->set(key, QStringLiteral("from-defaults"));
    EXPECT_EQ(g.synchronized(), QStringLiteral("from-defaults"));
    EXPECT_EQ(g.secret(), QByteArrayLiteral("from-defaults"));
}

TEST(InstallationIdentityStore, UnusableValuesCountAsMissing)
{
    // Blank, not UTF-8, or holding a line break or control character inside: the value would
    // corrupt the header it travels in.
    for (const QByteArray& bad : { QByteArray("   "), QByteArray("\xff\xfe"), QByteArray("abc\r\nX-Injected: 1"),
             QByteArray("abc\x01" "def") }) {
        Fixture f;
        f.secrets->setItem(service, account, bad);
        if (QString::fromUtf8(bad).toUtf8() == bad)
            f.defaults->set(key, QString::fromUtf8(bad));
        const QString identifier = f.synchronized();
        EXPECT_EQ(identifier.size(), 36) << bad.toHex().constData();
        EXPECT_FALSE(identifier.contains(QLatin1Char('\n')));
        EXPECT_EQ(f.secret(), identifier.toUtf8());
    }
}

TEST(InstallationIdentityStore, StaysStableWhenTheSecretServiceRefusesEverything)
{
    Fixture f;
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
    Fixture f;
    f.defaults->set(key, QStringLiteral("mirrored"));
    f.secrets->holdAnswers();
    const InstallationIdentityStore store = f.make();
    EXPECT_EQ(store.installationIdentifier(), QStringLiteral("mirrored"));
    EXPECT_EQ(f.secrets->heldCount(), 0) << "asking must not reach the secret service";

    // The defaults copy was lost: one is made at once, and the item's value replaces it
    // when the synchronisation reads it.
    Fixture g;
    g.secrets->setItem(service, account, "kept-in-the-keyring");
    g.secrets->holdAnswers();
    const InstallationIdentityStore lost = g.make();
    auto synchronizing = lost.synchronize();
    const QString interim = lost.installationIdentifier();
    EXPECT_EQ(interim.size(), 36);
    g.secrets->releaseAnswers();
    EXPECT_EQ(waitForResult(std::move(synchronizing)), QStringLiteral("kept-in-the-keyring"));
    EXPECT_EQ(lost.installationIdentifier(), QStringLiteral("kept-in-the-keyring"));
    EXPECT_EQ(g.secret(), QByteArray("kept-in-the-keyring"));
}

}  // namespace
}  // namespace venkal
