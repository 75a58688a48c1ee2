#include "platform/system/process/info_dictionary.h"
#include "platform/linux/secret_service_secret_store.h"
#include "tests/support/services/private_dbus_bus.h"
#include "tests/support/runner/test_wait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// Every test here gets a private bus of its own, with no service activation, so nothing
// reaches the keyring of the person running the tests; the Secret Service is a
// gnome-keyring-daemon unlocked with a throwaway password in the test's XDG folders, or a
// scripted one where the test needs a prompt.
class SecretServiceTest : public ::testing::Test {
protected:
    static constexpr const char* busName = "venkal-secret-test-bus";

    void startPrivateBus()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "LOUD SKIP: dbus-daemon is not installed (Debian package dbus)";
        m_privateBus = std::make_unique<testing::PrivateDbusBus>();
        ASSERT_TRUE(m_privateBus->isRunning()) << m_privateBus->errorText().toStdString();
        m_address = m_privateBus->address();
    }

    // The store's own connection to the private bus, as the program has one to the session bus.
    QDBusConnection storeBus() { return m_privateBus->connect(QStringLiteral("store")); }

    // Does nothing once the bus could not be had. `locked`: started again on the keyrings an
    // earlier start left, without their password, as a session starts it before the unlock.
    void startSecretService(bool locked = false)
    {
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (keyring.isEmpty())
            GTEST_SKIP() << "LOUD SKIP: gnome-keyring-daemon is not installed (Debian package gnome-keyring)";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_keyring.setProcessEnvironment(environment);
        if (locked) {
            m_keyring.start(keyring, { QStringLiteral("--foreground"), QStringLiteral("--components=secrets") });
        } else {
            m_keyring.start(keyring,
                { QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets") });
        }
        ASSERT_TRUE(m_keyring.waitForStarted());
        if (!locked) {
            m_keyring.write(kPassword);
        }
        m_keyring.closeWriteChannel();
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QLatin1String(busName));
        ASSERT_TRUE(bus.isConnected());
        if (!QTest::qWaitFor(
                [&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); },
                20000))
            GTEST_SKIP() << "LOUD SKIP: gnome-keyring-daemon did not offer the Secret Service: "
                         << m_keyring.readAllStandardError().toStdString();
    }

    // The daemon killed (SIGKILL) and started again locked, its name waited for both ways.
    void restartSecretServiceLocked()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QLatin1String(busName));
        m_keyring.kill();
        m_keyring.waitForFinished();
        ASSERT_TRUE(testing::waitUntil(
            [&] { return !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); },
            "the killed daemon's name free"));
        startSecretService(true);
    }

    // The login keyring opened with its password through the daemon's own interface for a
    // desktop's unlock prompt, as the person's answer to that prompt opens it.
    void unlockWithPassword()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QLatin1String(busName));
        QDBusMessage open = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
            QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"));
        open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
        const QDBusMessage opened = bus.call(open);
        ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
        QDBusArgument secret;
        secret.beginStructure();
        secret << opened.arguments().value(1).value<QDBusObjectPath>() << QByteArray() << QByteArray(kPassword)
               << QStringLiteral("text/plain");
        secret.endStructure();
        QDBusMessage unlock = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
            QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
            QStringLiteral("UnlockWithMasterPassword"));
        unlock << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login")))
               << QVariant::fromValue(secret);
        const QDBusMessage unlocked = bus.call(unlock);
        ASSERT_EQ(unlocked.type(), QDBusMessage::ReplyMessage) << unlocked.errorMessage().toStdString();
    }

    static constexpr const char* kPassword = "throwaway test password";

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

    SecretServiceSecretStore store(storeBus());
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
    // Named after Venkal in a keyring manager, the service and account when the writer names nothing.
    EXPECT_EQ(itemLabel(service, QStringLiteral("alice")), QStringLiteral("Venkal: ") + service + QStringLiteral(" (alice)"));

    // Writing again replaces the item rather than adding a second one, with the writer's label.
    ASSERT_TRUE(answer(store.write(service, QStringLiteral("alice"), "rotated", QStringLiteral("Venkal: Notion, Team wiki"))).hasValue());
    EXPECT_EQ(answer(store.read(service, QStringLiteral("alice"))).valueOr(std::nullopt), QByteArray("rotated"));
    EXPECT_EQ(itemLabel(service, QStringLiteral("alice")), QStringLiteral("Venkal: Notion, Team wiki"));

    ASSERT_TRUE(answer(store.remove(service, QStringLiteral("alice"))).hasValue());
    EXPECT_EQ(answer(store.read(service, QStringLiteral("alice"))).valueOr(QByteArray("x")), std::nullopt);
    EXPECT_EQ(answer(store.read(service, QStringLiteral("bob"))).valueOr(std::nullopt), QByteArray("bob's secret"));
    EXPECT_TRUE(answer(store.remove(service, QStringLiteral("alice"))).hasValue()) << "removing a missing item succeeds";
}

// The keyring's daemon killed and started again before its keyring is unlocked (as after every
// start of a session whose keyring login did not open): its items show only hashed attributes and
// a generic schema, and an item this store wrote is still found, as locked, never as missing
// (a caller would forget what it stood for, or write a new secret over it); once the keyring is
// open it is read, and removed.
TEST_F(SecretServiceTest, AnItemInAKeyringStartedLockedIsFoundLockedAndReadOnceOpen)
{
    startPrivateBus();
    startSecretService();
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString service = QStringLiteral("com.example.session");
    {
        SecretServiceSecretStore store(storeBus());
        ASSERT_TRUE(answer(store.write(service, QStringLiteral("alice"), "alice's tokens")).hasValue());
    }
    ASSERT_NO_FATAL_FAILURE(restartSecretServiceLocked());
    if (IsSkipped())
        return;

    SecretServiceSecretStore store(storeBus());
    const auto locked = answer(store.readIfUnlocked(service, QStringLiteral("alice")));
    ASSERT_FALSE(locked.hasValue()) << "read as " << (locked.value() ? "an item" : "no item");
    EXPECT_EQ(locked.error().kind, SecretStoreError::Kind::denied) << locked.error().message.toStdString();
    const auto nobody = answer(store.readIfUnlocked(service, QStringLiteral("bob")));
    ASSERT_TRUE(nobody.hasValue()) << nobody.error().message.toStdString();
    EXPECT_EQ(*nobody, std::nullopt) << "another account's item";

    ASSERT_NO_FATAL_FAILURE(unlockWithPassword());
    EXPECT_EQ(answer(store.readIfUnlocked(service, QStringLiteral("alice"))).valueOr(std::nullopt), QByteArray("alice's tokens"));
    ASSERT_TRUE(answer(store.remove(service, QStringLiteral("alice"))).hasValue());
    EXPECT_EQ(answer(store.read(service, QStringLiteral("alice"))).valueOr(QByteArray("x")), std::nullopt);
}

TEST_F(SecretServiceTest, OperationsNotAwaitedStillHappenInTheOrderCalled)
{
    startPrivateBus();
    startSecretService();
    if (IsSkipped() || HasFatalFailure())
        return;

    SecretServiceSecretStore store(storeBus());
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
    SecretServiceSecretStore store(storeBus());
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

    auto store = std::make_unique<SecretServiceSecretStore>(storeBus());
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
    // The ticks are waited for, not counted after a fixed sleep, which a loaded machine can pass
    // with the timer behind; the wait still lasts the 300 ms in which neither call may answer.
    QElapsedTimer silence;
    silence.start();
    EXPECT_TRUE(testing::waitUntil([&] { return ticks >= 5 && silence.elapsed() >= 300; },
        "the caller's event loop to turn while the service is silent"));
    EXPECT_GE(ticks, 5) << "the caller's event loop stood still while the service did not answer";
    EXPECT_FALSE(read->has_value());
    EXPECT_FALSE(written->has_value());

    clock.restart();
    store.reset();
    EXPECT_LT(clock.elapsed(), 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return read->has_value() && written->has_value(); }, 2000));
    ASSERT_FALSE(read->value().hasValue());
    EXPECT_EQ(read->value().error().kind, SecretStoreError::Kind::unavailable);
    ASSERT_FALSE(written->value().hasValue());
    EXPECT_EQ(written->value().error().kind, SecretStoreError::Kind::unavailable);
}

// A Secret Service whose one collection and one item are locked behind a prompt, which
// completes as the test says. The bus calls it on the bus's own thread, so what it records
// is behind a lock.
class PromptingSecretService final : public QDBusVirtualObject {
public:
    // `lostLocked` and `lostUnlocked`: the prompt goes from the service without its Completed
    // (the person answered, the service lost the signal), the keyring left locked or opened.
    enum class Answer { dismiss, accept, never, lostLocked, lostUnlocked };
    static constexpr const char* collection = "/org/freedesktop/secrets/collection/login";
    static constexpr const char* item = "/org/freedesktop/secrets/collection/login/1";
    static constexpr const char* prompt = "/org/freedesktop/secrets/prompt/p1";
    static constexpr const char* session = "/org/freedesktop/secrets/session/s1";

    explicit PromptingSecretService(Answer answer) : m_answer(answer) {}

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        const QList<QVariant> arguments = message.arguments();
        std::lock_guard guard(m_lock);
        m_calls << member;
        const auto path = [](const char* text) { return QVariant::fromValue(QDBusObjectPath(QLatin1String(text))); };
        const QList<QDBusObjectPath> itemOnly { QDBusObjectPath(QLatin1String(item)) };
        QList<QVariant> reply;
        if (member == QLatin1String("SearchItems")) {
            reply << QVariant::fromValue(m_unlocked ? itemOnly : QList<QDBusObjectPath>())
                  << QVariant::fromValue(m_unlocked ? QList<QDBusObjectPath>() : itemOnly);
        } else if (member == QLatin1String("ReadAlias")) {
            reply << path(collection);
        } else if (member == QLatin1String("Unlock")) {
            m_unlockAsked = qdbus_cast<QList<QDBusObjectPath>>(arguments.value(0));
            reply << QVariant::fromValue(QList<QDBusObjectPath>()) << path(m_unlocked ? "/" : prompt);
        } else if (member == QLatin1String("Prompt")) {
            m_promptShown = true;
            m_promptGone = false;
            connection.send(message.createReply());
            if (m_answer == Answer::never)
                return true;
            if (m_answer == Answer::lostLocked || m_answer == Answer::lostUnlocked) {
                m_promptGone = true;
                m_unlocked = m_answer == Answer::lostUnlocked;
                return true;
            }
            m_unlocked = m_answer == Answer::accept;
            QDBusMessage completed = QDBusMessage::createSignal(
                QLatin1String(prompt), QStringLiteral("org.freedesktop.Secret.Prompt"), QStringLiteral("Completed"));
            completed << !m_unlocked
                      << QVariant::fromValue(QDBusVariant(
                             m_unlocked ? QVariant::fromValue(m_unlockAsked) : QVariant(QString())));
            connection.send(completed);
            return true;
        } else if (member == QLatin1String("Introspect")) {
            // What a service built on GDBus answers for any path: the interfaces of the object
            // there, none once it is gone.
            const bool promptThere = message.path() == QLatin1String(prompt) && m_promptShown && !m_promptGone;
            reply << (promptThere ? QStringLiteral("<node><interface name=\"org.freedesktop.Secret.Prompt\"/></node>")
                                  : QStringLiteral("<node/>"));
        } else if (member == QLatin1String("Get") && arguments.value(1).toString() == QLatin1String("Locked")) {
            reply << QVariant::fromValue(QDBusVariant(!m_unlocked));
        } else if (member == QLatin1String("OpenSession")) {
            m_algorithm = arguments.value(0).toString();
            reply << QVariant::fromValue(QDBusVariant(QString())) << path(session);
        } else if (member == QLatin1String("GetSecret")) {
            if (!m_unlocked) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.Secret.Error.IsLocked"), {}));
                return true;
            }
            QDBusArgument secret;
            secret.beginStructure();
            secret << QDBusObjectPath(QLatin1String(session)) << QByteArray() << QByteArray("kept\0key", 8)
                   << QStringLiteral("application/octet-stream");
            secret.endStructure();
            reply << QVariant::fromValue(secret);
        } else if (member == QLatin1String("CreateItem") || member == QLatin1String("Delete")) {
            if (!m_unlocked) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.Secret.Error.IsLocked"), {}));
                return true;
            }
            if (member == QLatin1String("CreateItem"))
                reply << path(item);
            reply << path("/");
        } else if (member != QLatin1String("Close") && member != QLatin1String("Dismiss")) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member));
            return true;
        }
        connection.send(message.createReply(reply));
        return true;
    }

    QStringList calls() const
    {
        std::lock_guard guard(m_lock);
        return m_calls;
    }
    // The keyring unlocked by its manager or another application, not through this store.
    void unlockElsewhere()
    {
        std::lock_guard guard(m_lock);
        m_unlocked = true;
    }
    QString algorithm() const
    {
        std::lock_guard guard(m_lock);
        return m_algorithm;
    }

private:
    const Answer m_answer;
    mutable std::mutex m_lock;
    QStringList m_calls;
    QString m_algorithm;
    QList<QDBusObjectPath> m_unlockAsked;
    bool m_unlocked = false;
    bool m_promptShown = false;
    bool m_promptGone = false;
};

class PromptingServiceTest : public SecretServiceTest {
protected:
    // False when the test cannot go on (skipped or failed).
    bool offer(PromptingSecretService& fake)
    {
        startPrivateBus();
        if (IsSkipped() || HasFatalFailure())
            return false;
        m_service = m_privateBus->connect(QStringLiteral("prompting-secrets"));
        EXPECT_TRUE(m_service->registerService(QStringLiteral("org.freedesktop.secrets")));
        EXPECT_TRUE(m_service->registerVirtualObject(
            QStringLiteral("/org/freedesktop/secrets"), &fake, QDBusConnection::SubPath));
        return !HasFailure();
    }
    std::optional<QDBusConnection> m_service;
};

// A dismissed unlock prompt is the user's refusal for every operation: never "no such item",
// which would make the caller write a new secret over the one it could not read. The refusal
// stands: the operations after it raise no prompt of their own (one left open would hold every
// later operation back), until the person asks for it again.
TEST_F(PromptingServiceTest, DismissedUnlockPromptIsDenied)
{
    PromptingSecretService fake(PromptingSecretService::Answer::dismiss);
    if (!offer(fake))
        return;
    SecretServiceSecretStore store(storeBus());
    const auto read = answer(store.read(QStringLiteral("service"), QStringLiteral("account")));
    ASSERT_FALSE(read.hasValue()) << "read as " << (read.value() ? "an item" : "no item");
    EXPECT_EQ(read.error().kind, SecretStoreError::Kind::denied) << read.error().message.toStdString();
    const auto written = answer(store.write(QStringLiteral("service"), QStringLiteral("account"), "new"));
    ASSERT_FALSE(written.hasValue());
    EXPECT_EQ(written.error().kind, SecretStoreError::Kind::denied) << written.error().message.toStdString();
    const auto removed = answer(store.remove(QStringLiteral("service"), QStringLiteral("account")));
    ASSERT_FALSE(removed.hasValue());
    EXPECT_EQ(removed.error().kind, SecretStoreError::Kind::denied) << removed.error().message.toStdString();
    EXPECT_EQ(fake.calls().count(QStringLiteral("Prompt")), 1) << "asked again by itself: " << fake.calls().join(u' ').toStdString();
    EXPECT_FALSE(fake.calls().contains(QStringLiteral("CreateItem"))) << "wrote into a keyring left locked";

    store.allowUnlockPrompt();
    const auto askedAgain = answer(store.read(QStringLiteral("service"), QStringLiteral("account")));
    ASSERT_FALSE(askedAgain.hasValue());
    EXPECT_EQ(askedAgain.error().kind, SecretStoreError::Kind::denied);
    EXPECT_EQ(fake.calls().count(QStringLiteral("Prompt")), 2) << "the person's ask raises the prompt once";
}

// After a dismissed prompt, the keyring unlocked some other way is read at the next read that
// does not prompt, and from then on an operation may prompt again by itself.
TEST_F(PromptingServiceTest, AKeyringUnlockedElsewhereAfterADismissedPromptIsRead)
{
    PromptingSecretService fake(PromptingSecretService::Answer::dismiss);
    if (!offer(fake))
        return;
    SecretServiceSecretStore store(storeBus());
    ASSERT_FALSE(answer(store.read(QStringLiteral("service"), QStringLiteral("account"))).hasValue());
    ASSERT_FALSE(answer(store.read(QStringLiteral("service"), QStringLiteral("account"))).hasValue());
    ASSERT_EQ(fake.calls().count(QStringLiteral("Prompt")), 1) << fake.calls().join(u' ').toStdString();

    fake.unlockElsewhere();
    const auto open = answer(store.readIfUnlocked(QStringLiteral("service"), QStringLiteral("account")));
    ASSERT_TRUE(open.hasValue()) << open.error().message.toStdString();
    EXPECT_EQ(*open, QByteArray("kept\0key", 8));
    ASSERT_TRUE(answer(store.write(QStringLiteral("service"), QStringLiteral("account"), "new")).hasValue());
    EXPECT_EQ(fake.calls().count(QStringLiteral("Prompt")), 1);
}

// Asked again while the keyring stays locked, a read raises no unlock prompt: it answers as the
// refusal it is, at once, and the item is read once the keyring is open.
TEST_F(PromptingServiceTest, AReadIfUnlockedNeverPromptsAndAnswersALockedKeyringAsDenied)
{
    PromptingSecretService fake(PromptingSecretService::Answer::accept);
    if (!offer(fake))
        return;
    SecretServiceSecretStore store(storeBus());
    const auto locked = answer(store.readIfUnlocked(QStringLiteral("service"), QStringLiteral("account")));
    ASSERT_FALSE(locked.hasValue());
    EXPECT_EQ(locked.error().kind, SecretStoreError::Kind::denied) << locked.error().message.toStdString();
    EXPECT_EQ(fake.calls().count(QStringLiteral("Prompt")), 0) << fake.calls().join(u' ').toStdString();
    ASSERT_TRUE(answer(store.read(QStringLiteral("service"), QStringLiteral("account"))).hasValue());
    const auto open = answer(store.readIfUnlocked(QStringLiteral("service"), QStringLiteral("account")));
    ASSERT_TRUE(open.hasValue()) << open.error().message.toStdString();
    EXPECT_EQ(*open, QByteArray("kept\0key", 8));
    EXPECT_EQ(fake.calls().count(QStringLiteral("Prompt")), 1);
}

// The service's word that a collection's Locked property changed reaches the observer (a wait
// for the keyring asks again at once); unlocked, it ends the refusal of a dismissed prompt, so the
// next operation may ask again by itself. Another property's change is not told.
TEST_F(PromptingServiceTest, TheCollectionsLockedPropertyChangingIsToldAndAnUnlockEndsTheRefusal)
{
    PromptingSecretService fake(PromptingSecretService::Answer::dismiss);
    if (!offer(fake))
        return;
    SecretServiceSecretStore store(storeBus());
    int told = 0;
    store.setLockStateObserver([&] { ++told; });
    ASSERT_FALSE(answer(store.read(QStringLiteral("service"), QStringLiteral("account"))).hasValue());
    ASSERT_EQ(fake.calls().count(QStringLiteral("Prompt")), 1);
    const auto changed = [&](const QVariantMap& properties) {
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(PromptingSecretService::collection),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        signal << QStringLiteral("org.freedesktop.Secret.Collection") << properties << QStringList();
        ASSERT_TRUE(m_service->send(signal));
    };
    changed({ { QStringLiteral("Label"), QStringLiteral("Login") } });
    changed({ { QStringLiteral("Locked"), false } });
    ASSERT_TRUE(testing::waitUntil([&] { return told >= 1; }, "the unlock told"));
    EXPECT_EQ(told, 1) << "a change of another property was told";

    ASSERT_FALSE(answer(store.read(QStringLiteral("service"), QStringLiteral("account"))).hasValue());
    EXPECT_EQ(fake.calls().count(QStringLiteral("Prompt")), 2) << "the refusal outlived the keyring's unlock";
}

// An unlock prompt whose answer never comes (left up, or its Completed lost by the service) ends
// once the keyring is seen open some other way, in each of the ways the service may say so: the
// read goes on with the item. A word about another collection ends nothing.
TEST_F(PromptingServiceTest, AnUnlockPromptWithoutAnAnswerEndsOnceItsKeyringIsSeenOpen)
{
    const QString login = QLatin1String(PromptingSecretService::collection);
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    const auto propertiesChanged = [&](const QString& path, const QVariantMap& changed, const QStringList& invalidated) {
        QDBusMessage signal = QDBusMessage::createSignal(path, properties, QStringLiteral("PropertiesChanged"));
        signal << QStringLiteral("org.freedesktop.Secret.Collection") << changed << invalidated;
        return signal;
    };
    QDBusMessage collectionChanged = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("CollectionChanged"));
    collectionChanged << QVariant::fromValue(QDBusObjectPath(login));
    const struct {
        const char* name;
        QDBusMessage signal;
    } ways[] = {
        { "its Locked property false", propertiesChanged(login, { { QStringLiteral("Locked"), false } }, {}) },
        { "its Locked property invalidated", propertiesChanged(login, {}, { QStringLiteral("Locked") }) },
        { "the collection changed", collectionChanged },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        PromptingSecretService fake(PromptingSecretService::Answer::never);
        if (!offer(fake))
            return;
        QDBusConnection bus = storeBus();
        auto store = std::make_unique<SecretServiceSecretStore>(bus);
        int told = 0;
        store->setLockStateObserver([&] { ++told; });
        auto read = std::make_shared<std::optional<SecretStore::ReadResult>>();
        auto reading = collect(store->read(QStringLiteral("service"), QStringLiteral("account")), read);
        ASSERT_TRUE(testing::waitUntil([&] { return fake.calls().contains(QStringLiteral("Prompt")); }, "the prompt shown"))
            << fake.calls().join(u' ').toStdString();

        // Another keyring opened: the read still waits on the prompt. Its word reaches the observer
        // after the store saw it (a read going on would have sent its next call by then), and the
        // store's own calls reach the service in the order sent.
        ASSERT_TRUE(m_service->send(propertiesChanged(QStringLiteral("/org/freedesktop/secrets/collection/other"),
            { { QStringLiteral("Locked"), false } }, {})));
        ASSERT_TRUE(testing::waitUntil([&] { return told >= 1; }, "the other keyring's word"));
        QDBusMessage flush = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), login, properties, QStringLiteral("Get"));
        flush << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
        const QDBusPendingCall flushed = bus.asyncCall(flush);
        ASSERT_TRUE(testing::waitUntil([&] { return flushed.isFinished(); }, "the store's connection flushed"));
        ASSERT_FALSE(flushed.isError()) << flushed.error().message().toStdString();
        EXPECT_FALSE(fake.calls().contains(QStringLiteral("OpenSession"))) << "another keyring's unlock ended the prompt: "
                                                                            << fake.calls().join(u' ').toStdString();
        EXPECT_FALSE(read->has_value());

        fake.unlockElsewhere();
        ASSERT_TRUE(m_service->send(way.signal));
        ASSERT_TRUE(testing::waitUntil([&] { return read->has_value(); }, "the read's end"))
            << fake.calls().join(u' ').toStdString();
        ASSERT_TRUE(read->value().hasValue()) << read->value().error().message.toStdString();
        EXPECT_EQ(*read->value(), QByteArray("kept\0key", 8));
        EXPECT_EQ(fake.calls().count(QStringLiteral("Prompt")), 1);
        store.reset();
        m_service.reset();
        m_privateBus.reset();
    }
}

// The keyring's service ends (killed) while its unlock prompt is open: the wait ends at once as
// the service's failure, never as a refusal nor as no item, and the observer hears of it; a
// service back on the bus is told too, so that a wait for the keyring asks again.
TEST_F(PromptingServiceTest, AServiceThatLeavesTheBusWhileItsPromptIsOpenEndsTheWaitAsUnavailable)
{
    PromptingSecretService fake(PromptingSecretService::Answer::never);
    if (!offer(fake))
        return;
    auto store = std::make_unique<SecretServiceSecretStore>(storeBus());
    int told = 0;
    store->setLockStateObserver([&] { ++told; });
    auto read = std::make_shared<std::optional<SecretStore::ReadResult>>();
    auto reading = collect(store->read(QStringLiteral("service"), QStringLiteral("account")), read);
    ASSERT_TRUE(testing::waitUntil([&] { return fake.calls().contains(QStringLiteral("Prompt")); }, "the prompt shown"))
        << fake.calls().join(u' ').toStdString();
    EXPECT_FALSE(read->has_value());

    ASSERT_TRUE(m_service->unregisterService(QStringLiteral("org.freedesktop.secrets")));
    ASSERT_TRUE(testing::waitUntil([&] { return read->has_value(); }, "the read's end once the service left"));
    ASSERT_FALSE(read->value().hasValue()) << "read as " << (read->value().value() ? "an item" : "no item");
    EXPECT_EQ(read->value().error().kind, SecretStoreError::Kind::unavailable) << read->value().error().message.toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return told >= 1; }, "the service's leaving told"));

    const int toldBefore = told;
    ASSERT_TRUE(m_service->registerService(QStringLiteral("org.freedesktop.secrets")));
    EXPECT_TRUE(testing::waitUntil([&] { return told > toldBefore; }, "the service's return told"));
    // The service back, its keyring still locked: asked again without a prompt, it says so.
    const auto again = answer(store->readIfUnlocked(QStringLiteral("service"), QStringLiteral("account")));
    ASSERT_FALSE(again.hasValue());
    EXPECT_EQ(again.error().kind, SecretStoreError::Kind::denied) << again.error().message.toStdString();
}

// The service drops an open unlock prompt without its Completed (the person answered; the signal
// never went out): the wait does not last for ever. Left locked, the keyring is a refusal (the
// person is told and offered the prompt again; none opens again by itself); opened, the read goes
// on with the item.
TEST_F(PromptingServiceTest, AnUnlockPromptTheServiceDropsUnansweredEndsAsTheKeyringStands)
{
    for (const bool opened : { false, true }) {
        SCOPED_TRACE(opened ? "the keyring opened" : "the keyring left locked");
        PromptingSecretService fake(opened ? PromptingSecretService::Answer::lostUnlocked : PromptingSecretService::Answer::lostLocked);
        if (!offer(fake))
            return;
        auto store = std::make_unique<SecretServiceSecretStore>(storeBus());
        auto read = std::make_shared<std::optional<SecretStore::ReadResult>>();
        auto reading = collect(store->read(QStringLiteral("service"), QStringLiteral("account")), read);
        ASSERT_TRUE(testing::waitUntil([&] { return read->has_value(); }, "the read's end after the prompt went"))
            << fake.calls().join(u' ').toStdString();
        if (opened) {
            ASSERT_TRUE(read->value().hasValue()) << read->value().error().message.toStdString();
            EXPECT_EQ(*read->value(), QByteArray("kept\0key", 8));
        } else {
            ASSERT_FALSE(read->value().hasValue()) << "read as " << (read->value().value() ? "an item" : "no item");
            EXPECT_EQ(read->value().error().kind, SecretStoreError::Kind::denied) << read->value().error().message.toStdString();
            ASSERT_FALSE(answer(store->read(QStringLiteral("service"), QStringLiteral("account"))).hasValue());
            EXPECT_EQ(fake.calls().count(QStringLiteral("Prompt")), 1) << "a prompt opened again by itself";
            store->allowUnlockPrompt();
            ASSERT_FALSE(answer(store->read(QStringLiteral("service"), QStringLiteral("account"))).hasValue());
            EXPECT_EQ(fake.calls().count(QStringLiteral("Prompt")), 2) << "the person's ask raises the prompt again";
        }
        store.reset();
        m_service.reset();
        m_privateBus.reset();
    }
}

TEST_F(PromptingServiceTest, AcceptedUnlockPromptGoesOnWithTheOperation)
{
    PromptingSecretService fake(PromptingSecretService::Answer::accept);
    if (!offer(fake))
        return;
    SecretServiceSecretStore store(storeBus());
    const auto read = answer(store.read(QStringLiteral("service"), QStringLiteral("account")));
    ASSERT_TRUE(read.hasValue()) << read.error().message.toStdString();
    EXPECT_EQ(*read, QByteArray("kept\0key", 8));
    EXPECT_EQ(fake.algorithm(), QStringLiteral("plain"));
    ASSERT_TRUE(answer(store.write(QStringLiteral("service"), QStringLiteral("account"), "new")).hasValue());
    ASSERT_TRUE(answer(store.remove(QStringLiteral("service"), QStringLiteral("account"))).hasValue());
    EXPECT_EQ(fake.calls().count(QStringLiteral("Prompt")), 1) << fake.calls().join(u' ').toStdString();
    EXPECT_TRUE(fake.calls().contains(QStringLiteral("CreateItem")));
    EXPECT_TRUE(fake.calls().contains(QStringLiteral("Delete")));
}

// Quitting while the keyring's password dialog is open closes the dialog and answers at once.
TEST_F(PromptingServiceTest, QuitWhileThePromptIsOpenDismissesIt)
{
    PromptingSecretService fake(PromptingSecretService::Answer::never);
    if (!offer(fake))
        return;
    auto store = std::make_unique<SecretServiceSecretStore>(storeBus());
    auto read = std::make_shared<std::optional<SecretStore::ReadResult>>();
    auto reading = collect(store->read(QStringLiteral("service"), QStringLiteral("account")), read);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.calls().contains(QStringLiteral("Prompt")); }, 5000))
        << fake.calls().join(u' ').toStdString();
    QTest::qWait(50);
    EXPECT_FALSE(read->has_value());
    store.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return read->has_value(); }, 1000));
    ASSERT_FALSE(read->value().hasValue());
    EXPECT_EQ(read->value().error().kind, SecretStoreError::Kind::unavailable);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fake.calls().contains(QStringLiteral("Dismiss")); }, 5000))
        << fake.calls().join(u' ').toStdString();
}

TEST(SecretStore, NoBusAtAllIsUnavailable)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/venkal-test-bus");
    SecretServiceSecretStore store;
    const auto read = answer(store.read(QStringLiteral("service"), QStringLiteral("account")));
    ASSERT_FALSE(read.hasValue());
    EXPECT_EQ(read.error().kind, SecretStoreError::Kind::unavailable) << read.error().message.toStdString();
}

TEST(SecretStore, SystemStoreCanBeReplacedForTests)
{
    EXPECT_NE(dynamic_cast<SecretServiceSecretStore*>(SecretStore::system().get()), nullptr);
    auto replacement = std::make_shared<SecretServiceSecretStore>();
    SecretStore::setSystemForTesting(replacement);
    EXPECT_EQ(SecretStore::system(), replacement);
    SecretStore::setSystemForTesting(nullptr);
    EXPECT_NE(SecretStore::system(), replacement);
}

} // namespace
} // namespace venkal
