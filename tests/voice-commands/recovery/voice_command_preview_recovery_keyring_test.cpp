#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include "platform/linux/secret_service_secret_store.h"
#include "tests/support/services/private_dbus_bus.h"
#include "tests/support/runner/test_wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Provider = KeychainVoiceCommandPreviewRecoveryKeyProvider;
using testing::resultOf;

// The key in a real Secret Service: gnome-keyring-daemon on a private bus, unlocked with a
// throwaway password in the test's own XDG folders, so nothing reaches the keyring of the
// person running the tests. A process of its own: Qt keeps its bus connections per process.
class VoiceCommandPreviewRecoveryKeyringOwnProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "LOUD SKIP: dbus-daemon is not installed (Debian package dbus)";
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (keyring.isEmpty())
            GTEST_SKIP() << "LOUD SKIP: gnome-keyring-daemon is not installed (Debian package gnome-keyring)";
        m_bus = std::make_unique<testing::PrivateDbusBus>();
        ASSERT_TRUE(m_bus->isRunning()) << m_bus->errorText().toStdString();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
        m_keyring.setProcessEnvironment(environment);
        m_keyring.start(keyring, { QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets") });
        ASSERT_TRUE(m_keyring.waitForStarted());
        m_keyring.write("throwaway test password");
        m_keyring.closeWriteChannel();
        QDBusConnection watcher = m_bus->connect(QStringLiteral("watcher"));
        if (!QTest::qWaitFor([&] { return watcher.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); }, 20000))
            GTEST_SKIP() << "LOUD SKIP: gnome-keyring-daemon did not offer the Secret Service";
        m_store = std::make_shared<SecretServiceSecretStore>(m_bus->connect(QStringLiteral("store")));
    }

    void TearDown() override
    {
        m_store.reset();
        if (m_keyring.state() != QProcess::NotRunning) {
            m_keyring.terminate();
            if (!m_keyring.waitForFinished(10000))
                m_keyring.kill();
        }
    }

    std::unique_ptr<testing::PrivateDbusBus> m_bus;
    QProcess m_keyring;
    std::shared_ptr<SecretServiceSecretStore> m_store;
};

TEST_F(VoiceCommandPreviewRecoveryKeyringOwnProcess, TheKeyIsMadeOnceAndAWrongLengthItemStays)
{
    Provider provider(m_store, Provider::previewRecoveryService(), Provider::account());
    const auto created = resultOf(provider.loadOrCreateKey());
    ASSERT_TRUE(created) << int(created.error().errorCase) << " " << created.error().status;
    EXPECT_EQ(created->size(), 32);
    const auto again = resultOf(Provider(m_store, Provider::previewRecoveryService(), Provider::account()).loadOrCreateKey());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *created);
    const auto stored = resultOf(m_store->read(Provider::previewRecoveryService(), Provider::account()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value_or(QByteArray()), *created);

    ASSERT_TRUE(resultOf(m_store->write(Provider::castRecoveryService(), Provider::account(), QByteArray(16, 'x'))));
    const auto wrongLength = resultOf(Provider(m_store, Provider::castRecoveryService(), Provider::account()).loadOrCreateKey());
    ASSERT_FALSE(wrongLength);
    EXPECT_EQ(wrongLength.error(), VoiceCommandPreviewRecoveryError::keychain(0));
    EXPECT_EQ(resultOf(m_store->read(Provider::castRecoveryService(), Provider::account()))->value_or(QByteArray()), QByteArray(16, 'x'));
}

} // namespace
} // namespace venkal
