#include "platform/system/info_dictionary.h"
#include "platform/linux/libsecret_secret_store.h"
#include "tests/support/private_dbus_bus.h"
#include "tests/support/test_wait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <atomic>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// Every test here gets a private session bus of its own, with no service activation, so
// nothing reaches the keyring of the person running the tests; the Secret Service is a
// gnome-keyring-daemon unlocked with a throwaway password in the test's XDG folders.
class SecretServiceTest : public ::testing::Test {
protected:
    static constexpr const char* busName = "venkal-secret-test-bus";

    void startPrivateBus()
    {
        // GDBus keeps the session bus that a process first connected to, closed or not.
        static bool busTaken = false;
        if (busTaken)
            GTEST_SKIP() << "LOUD SKIP: this process already used a private session bus, and libsecret keeps the "
                            "first one; run each test in its own process (ctest does)";
        busTaken = true;
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "LOUD SKIP: dbus-daemon is not installed (Debian package dbus)";
        m_privateBus = std::make_unique<testing::PrivateDbusBus>();
        ASSERT_TRUE(m_privateBus->isRunning()) << m_privateBus->errorText().toStdString();
        m_address = m_privateBus->address();
        // libsecret connects through GDBus, which reads the address on its first use.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    }

    // Does nothing once the bus could not be had.
    void startSecretService()
    {
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (keyring.isEmpty())
            GTEST_SKIP() << "LOUD SKIP: gnome-keyring-daemon is not installed (Debian package gnome-keyring)";
        m_keyring.start(keyring,
            { QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets") });
        ASSERT_TRUE(m_keyring.waitForStarted());
        m_keyring.write("throwaway test password");
        m_keyring.closeWriteChannel();
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QLatin1String(busName));
        ASSERT_TRUE(bus.isConnected());
        if (!QTest::qWaitFor(
                [&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); },
                20000))
            GTEST_SKIP() << "LOUD SKIP: gnome-keyring-daemon did not offer the Secret Service: "
                         << m_keyring.readAllStandardError().toStdString();
    }

    void TearDown() override
    {
        if (m_keyring.state() != QProcess::NotRunning) {
            m_keyring.terminate();
            if (!m_keyring.waitForFinished(10000))
                m_keyring.kill();
            m_keyring.waitForFinished();
        }
        QDBusConnection::disconnectFromBus(QLatin1String(busName));
        m_privateBus.reset();
    }

    // The label of the one item that carries these attributes, read over the bus.
    QString itemLabel(const QString& service, const QString& account)
    {
        qDBusRegisterMetaType<QMap<QString, QString>>();
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QLatin1String(busName));
        QDBusMessage search = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
            QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
            QStringLiteral("SearchItems"));
        const QMap<QString, QString> attributes { { QStringLiteral("service"), service },
            { QStringLiteral("account"), account },
            { QStringLiteral("xdg:schema"), InfoDictionary::main().bundleIdentifier().value_or(QString()) } };
        search << QVariant::fromValue(attributes);
        const QDBusMessage found = bus.call(search);
        if (found.type() != QDBusMessage::ReplyMessage || found.arguments().size() != 2)
            return QStringLiteral("<search failed>");
        QList<QDBusObjectPath> items = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(0));
        items += qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(1));
        if (items.size() != 1)
            return QStringLiteral("<%1 items>").arg(items.size());
        QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
            items.first().path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.Secret.Item") << QStringLiteral("Label");
        const QDBusMessage label = bus.call(get);
        if (label.type() != QDBusMessage::ReplyMessage || label.arguments().isEmpty())
            return QStringLiteral("<no label>");
        return qdbus_cast<QDBusVariant>(label.arguments().first()).variant().toString();
    }

    std::unique_ptr<testing::PrivateDbusBus> m_privateBus;
    QProcess m_keyring;
    QString m_address;
};

template <class T>
T answer(QCoro::Task<T>&& task)
{
    return testing::resultOf(std::move(task));
}

// Keeps a task's answer for a test that goes on running while the task is out.
template <class T>
QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> into)
{
    *into = co_await std::move(task);
}

TEST_F(SecretServiceTest, ItemsAreWrittenReadReplacedAndRemoved)
{
    startPrivateBus();
    startSecretService();
    if (IsSkipped() || HasFatalFailure())
        return;

    LibsecretSecretStore store;
    const QString service = QStringLiteral("com.example.model-service");
    const QByteArray binary("key\x00\xff\n\x01 end", 12);

    const auto missing = answer(store.read(service, QStringLiteral("nobody")));
    ASSERT_TRUE(missing.hasValue()) << missing.error().message.toStdString();
    EXPECT_EQ(*missing, std::nullopt);

    ASSERT_TRUE(answer(store.write(service, QStringLiteral("alice"), binary)).hasValue());
    ASSERT_TRUE(answer(store.write(service, QStringLiteral("bob"), "bob's secret")).hasValue());
    EXPECT_EQ(answer(store.read(service, QStringLiteral("alice"))).valueOr(std::nullopt), binary);
    EXPECT_EQ(answer(store.read(service, QStringLiteral("bob"))).valueOr(std::nullopt), QByteArray("bob's secret"));
    EXPECT_EQ(answer(store.read(QStringLiteral("other.service"), QStringLiteral("alice"))).valueOr(QByteArray("x")),
        std::nullopt);
    EXPECT_EQ(itemLabel(service, QStringLiteral("alice")), service + QStringLiteral(" (alice)"));

    // Writing again replaces the item rather than adding a second one.
    ASSERT_TRUE(answer(store.write(service, QStringLiteral("alice"), "rotated")).hasValue());
    EXPECT_EQ(answer(store.read(service, QStringLiteral("alice"))).valueOr(std::nullopt), QByteArray("rotated"));
    EXPECT_EQ(itemLabel(service, QStringLiteral("alice")), service + QStringLiteral(" (alice)"));

    ASSERT_TRUE(answer(store.remove(service, QStringLiteral("alice"))).hasValue());
    EXPECT_EQ(answer(store.read(service, QStringLiteral("alice"))).valueOr(QByteArray("x")), std::nullopt);
    EXPECT_EQ(answer(store.read(service, QStringLiteral("bob"))).valueOr(std::nullopt), QByteArray("bob's secret"));
    EXPECT_TRUE(answer(store.remove(service, QStringLiteral("alice"))).hasValue()) << "removing a missing item succeeds";
}

TEST_F(SecretServiceTest, OperationsNotAwaitedStillHappenInTheOrderCalled)
{
    startPrivateBus();
    startSecretService();
    if (IsSkipped() || HasFatalFailure())
        return;

    LibsecretSecretStore store;
    const QString service = QStringLiteral("com.example.order");
    // Nobody awaits these: a caller that fires a write and moves on must still see it land,
    // after the writes it made earlier and before the read it makes later.
    (void)store.write(service, QStringLiteral("a"), "first");
    (void)store.write(service, QStringLiteral("a"), "second");
    (void)store.remove(service, QStringLiteral("b"));
    (void)store.write(service, QStringLiteral("b"), "kept");
    EXPECT_EQ(answer(store.read(service, QStringLiteral("a"))).valueOr(std::nullopt), QByteArray("second"));
    EXPECT_EQ(answer(store.read(service, QStringLiteral("b"))).valueOr(std::nullopt), QByteArray("kept"));
}

TEST_F(SecretServiceTest, NoServiceOnTheBusIsUnavailableAtOnce)
{
    startPrivateBus();
    if (IsSkipped() || HasFatalFailure())
        return;
    LibsecretSecretStore store;
    QElapsedTimer clock;
    clock.start();
    const auto read = answer(store.read(QStringLiteral("service"), QStringLiteral("account")));
    ASSERT_FALSE(read.hasValue());
    EXPECT_EQ(read.error().kind, SecretStoreError::Kind::unavailable) << read.error().message.toStdString();
    const auto written = answer(store.write(QStringLiteral("service"), QStringLiteral("account"), "never stored"));
    ASSERT_FALSE(written.hasValue());
    EXPECT_EQ(written.error().kind, SecretStoreError::Kind::unavailable);
    EXPECT_FALSE(written.error().message.contains(QStringLiteral("never stored")));
    // Not the D-Bus timeout of 25 seconds: a bus without the service says so at once.
    EXPECT_LT(clock.elapsed(), 5000);
}

// A secret service that takes every call and never answers, as a keyring whose unlock
// prompt stays open does: the caller's thread must keep running, and dropping the store
// (the application quitting) must neither hang nor leave the caller without an answer.
TEST_F(SecretServiceTest, ServiceThatNeverAnswersBlocksNeitherTheCallerNorTheQuit)
{
    startPrivateBus();
    if (IsSkipped() || HasFatalFailure())
        return;
    class Silent final : public QDBusVirtualObject {
    public:
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage&, const QDBusConnection&) override
        {
            ++calls;
            return true;  // taken, never answered
        }
        std::atomic<int> calls { 0 };
    } silent;
    QDBusConnection service = m_privateBus->connect(QStringLiteral("silent-secrets"));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.secrets")));
    ASSERT_TRUE(service.registerVirtualObject(
        QStringLiteral("/org/freedesktop/secrets"), &silent, QDBusConnection::SubPath));

    auto store = std::make_unique<LibsecretSecretStore>();
    auto read = std::make_shared<std::optional<SecretStore::ReadResult>>();
    auto written = std::make_shared<std::optional<SecretStore::WriteResult>>();
    QElapsedTimer clock;
    clock.start();
    auto reading = collect(store->read(QStringLiteral("service"), QStringLiteral("account")), read);
    auto writing = collect(store->write(QStringLiteral("service"), QStringLiteral("account"), "queued"), written);
    EXPECT_LT(clock.elapsed(), 200) << "asking must not wait for the service";

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.calls > 0; }, 5000)) << "the call never reached the service";
    QTest::qWait(300);
    EXPECT_GE(ticks, 5) << "the caller's event loop stood still while the service did not answer";
    EXPECT_FALSE(read->has_value());
    EXPECT_FALSE(written->has_value());

    clock.restart();
    store.reset();
    EXPECT_LT(clock.elapsed(), LibsecretSecretStore::shutdownGrace.count() + 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return read->has_value() && written->has_value(); }, 2000));
    ASSERT_FALSE(read->value().hasValue());
    EXPECT_EQ(read->value().error().kind, SecretStoreError::Kind::unavailable);
    ASSERT_FALSE(written->value().hasValue());
    EXPECT_EQ(written->value().error().kind, SecretStoreError::Kind::unavailable);
}

TEST(SecretStore, NoBusAtAllIsUnavailable)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/venkal-test-bus");
    LibsecretSecretStore store;
    const auto read = answer(store.read(QStringLiteral("service"), QStringLiteral("account")));
    ASSERT_FALSE(read.hasValue());
    EXPECT_EQ(read.error().kind, SecretStoreError::Kind::unavailable) << read.error().message.toStdString();
}

TEST(SecretStore, SystemStoreCanBeReplacedForTests)
{
    EXPECT_NE(dynamic_cast<LibsecretSecretStore*>(SecretStore::system().get()), nullptr);
    auto replacement = std::make_shared<LibsecretSecretStore>();
    SecretStore::setSystemForTesting(replacement);
    EXPECT_EQ(SecretStore::system(), replacement);
    SecretStore::setSystemForTesting(nullptr);
    EXPECT_NE(SecretStore::system(), replacement);
}

} // namespace
} // namespace venkal
