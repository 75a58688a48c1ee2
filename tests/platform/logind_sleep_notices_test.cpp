#include "platform/linux/logind_sleep_notices.h"

#include "tests/support/services/private_dbus_bus.h"

#include <QDBusMessage>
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
        notices = std::make_unique<LogindSleepNotices>(application, application);
        // The subscriptions are in place before any service speaks.
        flush(application);
    }

    PrivateDbusBus bus;
    QDBusConnection logind { QString() };
    QDBusConnection screenSaver { QString() };
    QDBusConnection intruder { QString() };
    QDBusConnection application { QString() };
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

    // The screen saver starting is not a wake; its end, from either desktop's service and
    // whatever object path it uses, is.
    sendSignal(screenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"),
        LogindSleepNotices::freedesktopScreenSaverService, QStringLiteral("ActiveChanged"), true);
    sendSignal(screenSaver, QStringLiteral("/ScreenSaver"), LogindSleepNotices::freedesktopScreenSaverService,
        QStringLiteral("ActiveChanged"), false);
    ASSERT_TRUE(screens.wait(10000));
    EXPECT_EQ(screens.size(), 1);

    sendSignal(screenSaver, QStringLiteral("/org/gnome/ScreenSaver"), LogindSleepNotices::gnomeScreenSaverService,
        QStringLiteral("ActiveChanged"), false);
    ASSERT_TRUE(screens.wait(10000));
    EXPECT_EQ(screens.size(), 2);
    EXPECT_EQ(wakes.size(), 0);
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

} // namespace
} // namespace venkal
