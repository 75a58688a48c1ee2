#include "platform/linux/logind_sleep_notices.h"
#include "platform/system/process/after_first_window.h"

#include "tests/support/services/private_dbus_bus.h"
#include "tests/support/runner/test_wait.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::PrivateDbusBus;

// A round trip to the bus: everything the connection sent before has reached the bus.
void flush(QDBusConnection& connection)
{
    connection.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
}

void sendSignal(QDBusConnection& sender, const QString& path, const QString& interface, const QString& name, bool value)
{
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message << value;
    ASSERT_TRUE(sender.send(message));
    flush(sender);
}

void sendSignal(QDBusConnection& sender, const QString& path, const QString& interface, const QString& name,
    const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message.setArguments(arguments);
    ASSERT_TRUE(sender.send(message));
    flush(sender);
}

const QString kOwnSession = QStringLiteral("/org/freedesktop/login1/session/_32");

// logind's answer to which session a process belongs to: this test's session, or none.
class LogindManagerObject final : public QDBusVirtualObject {
public:
    explicit LogindManagerObject(QString session) : m_session(std::move(session)) { }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QStringLiteral("GetSessionByPID"))
            return false;
        const QDBusMessage reply = m_session.isEmpty()
            ? message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"), QStringLiteral("none"))
            : message.createReply(QVariant::fromValue(QDBusObjectPath(m_session)));
        QDBusConnection(connection).send(reply);
        return true;
    }

private:
    QString m_session;
};

// One private bus plays both the system bus (logind) and the session bus (screen saver);
// the services are played by their own connections, and a third client tries to pass for
// them.
class LogindSleepNoticesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << bus.errorText().toStdString();
        logind = bus.connect(QStringLiteral("logind"));
        screenSaver = bus.connect(QStringLiteral("screensaver"));
        intruder = bus.connect(QStringLiteral("intruder"));
        application = bus.connect(QStringLiteral("application"));
        ASSERT_TRUE(logind.registerService(LogindSleepNotices::logindService));
        ASSERT_TRUE(screenSaver.registerService(LogindSleepNotices::freedesktopScreenSaverService));
        ASSERT_TRUE(screenSaver.registerService(LogindSleepNotices::gnomeScreenSaverService));
        ASSERT_TRUE(logind.registerVirtualObject(LogindSleepNotices::logindPath, &manager));
        notices = std::make_unique<LogindSleepNotices>(application, application);
        // The subscriptions are in place before any service speaks.
        flush(application);
    }

    PrivateDbusBus bus;
    QDBusConnection logind { QString() };
    QDBusConnection screenSaver { QString() };
    QDBusConnection intruder { QString() };
    QDBusConnection application { QString() };
    LogindManagerObject manager { kOwnSession };
    std::unique_ptr<LogindSleepNotices> notices;
};

TEST_F(LogindSleepNoticesTest, PrepareForSleepFromLogindIsSleepAndWake)
{
    ASSERT_TRUE(notices->isObservingSleep());
    QSignalSpy sleeps(notices.get(), &MachineSleepNotices::willSleep);
    QSignalSpy wakes(notices.get(), &MachineSleepNotices::didWake);

    sendSignal(logind, LogindSleepNotices::logindPath, LogindSleepNotices::logindManagerInterface,
        QStringLiteral("PrepareForSleep"), true);
    ASSERT_TRUE(sleeps.wait(10000));
    EXPECT_EQ(wakes.size(), 0);

    sendSignal(logind, LogindSleepNotices::logindPath, LogindSleepNotices::logindManagerInterface,
        QStringLiteral("PrepareForSleep"), false);
    ASSERT_TRUE(wakes.wait(10000));
    EXPECT_EQ(sleeps.size(), 1);
    EXPECT_EQ(wakes.size(), 1);
}

// Any client of the bus can send a signal that looks like logind's: only the owner of
// logind's name counts.
TEST_F(LogindSleepNoticesTest, TheSameSignalFromAnotherClientIsIgnored)
{
    QSignalSpy sleeps(notices.get(), &MachineSleepNotices::willSleep);
    QSignalSpy wakes(notices.get(), &MachineSleepNotices::didWake);
    QSignalSpy screens(notices.get(), &MachineSleepNotices::screensDidWake);

    sendSignal(intruder, LogindSleepNotices::logindPath, LogindSleepNotices::logindManagerInterface,
        QStringLiteral("PrepareForSleep"), true);
    sendSignal(intruder, QStringLiteral("/org/freedesktop/ScreenSaver"),
        LogindSleepNotices::freedesktopScreenSaverService, QStringLiteral("ActiveChanged"), false);
    // The genuine signal, sent after the forged ones, marks the point by which they would have
    // arrived.
    sendSignal(logind, LogindSleepNotices::logindPath, LogindSleepNotices::logindManagerInterface,
        QStringLiteral("PrepareForSleep"), false);
    ASSERT_TRUE(wakes.wait(10000));
    EXPECT_EQ(sleeps.size(), 0);
    EXPECT_EQ(screens.size(), 0);
}

TEST_F(LogindSleepNoticesTest, TheScreenSaverEndingIsADisplayWake)
{
    ASSERT_TRUE(notices->isObservingScreens());
    QSignalSpy screens(notices.get(), &MachineSleepNotices::screensDidWake);
    QSignalSpy wakes(notices.get(), &MachineSleepNotices::didWake);

    QSignalSpy darkened(notices.get(), &MachineSleepNotices::screensDidSleep);

    // The screen saver starting is not a wake but the displays going dark; its end, from either
    // desktop's service and whatever object path it uses, is a wake.
    sendSignal(screenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"),
        LogindSleepNotices::freedesktopScreenSaverService, QStringLiteral("ActiveChanged"), true);
    sendSignal(screenSaver, QStringLiteral("/ScreenSaver"), LogindSleepNotices::freedesktopScreenSaverService,
        QStringLiteral("ActiveChanged"), false);
    ASSERT_TRUE(screens.wait(10000));
    EXPECT_EQ(screens.size(), 1);
    EXPECT_EQ(darkened.size(), 1);

    sendSignal(screenSaver, QStringLiteral("/org/gnome/ScreenSaver"), LogindSleepNotices::gnomeScreenSaverService,
        QStringLiteral("ActiveChanged"), false);
    ASSERT_TRUE(screens.wait(10000));
    EXPECT_EQ(screens.size(), 2);
    EXPECT_EQ(wakes.size(), 0);
}

// The lock of this process's session and its turning inactive, from logind on that session's
// path; the same from another client, another session, another interface or an Active that
// stays true is nothing.
TEST_F(LogindSleepNoticesTest, TheSessionsLockAndItsEndAsTheActiveOneAreNoticed)
{
    ASSERT_TRUE(testing::waitUntil([&] { return !notices->sessionPath().isEmpty(); }, "the session lookup"));
    flush(application);
    EXPECT_EQ(notices->sessionPath(), kOwnSession);
    QSignalSpy locks(notices.get(), &MachineSleepNotices::screenDidLock);
    QSignalSpy resigned(notices.get(), &MachineSleepNotices::sessionDidResignActive);
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    const QString changed = QStringLiteral("PropertiesChanged");
    const auto activeChange = [](const QString& interface, bool active) {
        return QVariantList { interface, QVariantMap { { QStringLiteral("Active"), active } }, QStringList {} };
    };
    const QString session = LogindSleepNotices::logindSessionInterface;

    sendSignal(intruder, kOwnSession, session, QStringLiteral("Lock"), QVariantList {});
    sendSignal(intruder, kOwnSession, properties, changed, activeChange(session, false));
    sendSignal(logind, QStringLiteral("/org/freedesktop/login1/session/_33"), session, QStringLiteral("Lock"), QVariantList {});
    sendSignal(logind, kOwnSession, properties, changed, activeChange(session, true));
    sendSignal(logind, kOwnSession, properties, changed, activeChange(QStringLiteral("org.freedesktop.login1.User"), false));
    sendSignal(logind, kOwnSession, session, QStringLiteral("Lock"), QVariantList {});
    ASSERT_TRUE(locks.wait(10000));
    EXPECT_EQ(resigned.size(), 0);

    sendSignal(logind, kOwnSession, properties, changed, activeChange(session, false));
    ASSERT_TRUE(resigned.wait(10000));
    EXPECT_EQ(locks.size(), 1);
    EXPECT_EQ(resigned.size(), 1);
}

TEST_F(LogindSleepNoticesTest, AProcessOutsideASessionHasNoSessionNotices)
{
    LogindManagerObject none { QString() };
    logind.unregisterObject(LogindSleepNotices::logindPath);
    ASSERT_TRUE(logind.registerVirtualObject(LogindSleepNotices::logindPath, &none));
    LogindSleepNotices outside(application, application);
    QSignalSpy finished(&outside, &LogindSleepNotices::sessionLookupFinished);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(outside.sessionPath().isEmpty());
    // Sleep still counts.
    EXPECT_TRUE(outside.isObservingSleep());
    logind.unregisterObject(LogindSleepNotices::logindPath);
}

// Releasing one listener leaves the subscriptions of another on the same connection intact.
TEST_F(LogindSleepNoticesTest, ReleasingOneListenerKeepsTheOthers)
{
    LogindSleepNotices other(application, application);
    flush(application);
    notices.reset();
    QSignalSpy sleeps(&other, &MachineSleepNotices::willSleep);
    QSignalSpy screens(&other, &MachineSleepNotices::screensDidWake);
    sendSignal(logind, LogindSleepNotices::logindPath, LogindSleepNotices::logindManagerInterface,
        QStringLiteral("PrepareForSleep"), true);
    sendSignal(screenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"),
        LogindSleepNotices::freedesktopScreenSaverService, QStringLiteral("ActiveChanged"), false);
    ASSERT_TRUE(screens.wait(10000));
    EXPECT_EQ(sleeps.size(), 1);
}

QStringList capturedWarnings;

void captureWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("venkal.lifecycle.sleep"))
        capturedWarnings.append(message);
}

TEST(LogindSleepNotices, WithoutABusThereAreNoNoticesAndTheGapIsLogged)
{
    QDBusConnection absent = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/venkal-test-bus"), QStringLiteral("absent"));
    ASSERT_FALSE(absent.isConnected());

    capturedWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
    {
        LogindSleepNotices notices(absent, absent);
        EXPECT_FALSE(notices.isObservingSleep());
        EXPECT_FALSE(notices.isObservingScreens());
    }
    qInstallMessageHandler(previous);
    QDBusConnection::disconnectFromBus(QStringLiteral("absent"));

    ASSERT_EQ(capturedWarnings.size(), 2);
    EXPECT_TRUE(capturedWarnings[0].contains(QStringLiteral("sleep and wake")));
    EXPECT_TRUE(capturedWarnings[1].contains(QStringLiteral("display wake")));
}

// The program's own notices ask nothing of the buses while its first window is being made:
// the system bus's connection and each subscription to a named sender wait for a daemon's
// answer on the thread that makes the window. Once the window is shown they subscribe, and a
// screen saver's signal is heard. Own process: the hold and the process's session bus are the
// whole process's.
TEST(LogindSleepNoticesOwnProcess, TheProcesssOwnBusesAreAskedOnlyOnceTheFirstWindowIsShown)
{
    PrivateDbusBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorText().toStdString();
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    QDBusConnection screenSaver = bus.connect(QStringLiteral("screensaver"));
    ASSERT_TRUE(screenSaver.registerService(LogindSleepNotices::freedesktopScreenSaverService));

    AfterFirstWindow::hold();
    LogindSleepNotices notices;
    EXPECT_FALSE(notices.isObservingScreens()) << "subscribed in front of the window";
    AfterFirstWindow::release();
    ASSERT_TRUE(notices.isObservingScreens());

    QSignalSpy darkened(&notices, &MachineSleepNotices::screensDidSleep);
    QDBusConnection own = QDBusConnection::sessionBus();
    flush(own);
    sendSignal(screenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"), LogindSleepNotices::freedesktopScreenSaverService,
        QStringLiteral("ActiveChanged"), true);
    EXPECT_TRUE(darkened.wait(10000)) << "the screen saver's signal did not reach the notices";
}

} // namespace
} // namespace venkal
