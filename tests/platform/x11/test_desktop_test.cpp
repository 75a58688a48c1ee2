#include "tests/support/desktop/accessible_tree.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <deque>
#include <thread>

#include <unistd.h>

namespace venkal {
namespace {

using testing::TargetApp;
using testing::TestDesktop;

// The names of the applications the accessibility registry lists.
QStringList registeredApplicationNames(const TestDesktop& desktop)
{
    testing::AccessibleTree tree(desktop);
    if (!tree.error().isEmpty())
        return { QStringLiteral("<no accessibility bus>") };
    QStringList names;
    for (const testing::AccessibleTree::Node& application : tree.applications())
        names << tree.name(application);
    return names;
}

TEST(TestDesktopTest, TheTargetApplicationReachesTheAccessibilityRegistryOnlyWhenAllowed)
{
    TestDesktop desktop;
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    const QString name = QStringLiteral("venkal-test-target-app");
    {
        TargetApp hidden(desktop, { .accessibility = false });
        ASSERT_TRUE(hidden.start()) << hidden.errorText().toStdString();
        TargetApp visible(desktop);
        ASSERT_TRUE(visible.start()) << visible.errorText().toStdString();
        QStringList names;
        ASSERT_TRUE(testing::waitUntil(
            [&] {
                names = registeredApplicationNames(desktop);
                return names.contains(name);
            },
            "the accessible target application"));
        EXPECT_EQ(names.count(name), 1) << names.join(QLatin1Char(',')).toStdString();
    }
}

// The Secret Service's secret: (session, parameters, value, content type).
struct ServiceSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ServiceSecret& secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ServiceSecret& secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

} // namespace
} // namespace venkal

Q_DECLARE_METATYPE(venkal::ServiceSecret)

namespace venkal {
namespace {

// What the program's first start does, a session secret saved to the default collection,
// must go through without a prompt: the desktop has no one to answer it.
TEST(TestDesktopTest, TheKeyringTakesASecretWithoutAPrompt)
{
    qDBusRegisterMetaType<ServiceSecret>();
    TestDesktop desktop({ .keyring = true });
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    QDBusConnection bus = QDBusConnection::connectToBus(desktop.dbusAddress(), QStringLiteral("desktop-test-keyring"));
    const auto service = [](const QString& path, const QString& interface, const QString& method) {
        return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path, interface, method);
    };

    QDBusMessage alias = service(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
        QStringLiteral("ReadAlias"));
    alias.setArguments({ QStringLiteral("default") });
    const QDBusMessage aliasReply = bus.call(alias);
    ASSERT_EQ(aliasReply.type(), QDBusMessage::ReplyMessage) << aliasReply.errorMessage().toStdString();
    const QString collection = aliasReply.arguments().value(0).value<QDBusObjectPath>().path();
    ASSERT_NE(collection, QStringLiteral("/")) << "no default collection";

    QDBusMessage open = service(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
        QStringLiteral("OpenSession"));
    open.setArguments({ QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString())) });
    const QDBusMessage session = bus.call(open);
    ASSERT_EQ(session.type(), QDBusMessage::ReplyMessage) << session.errorMessage().toStdString();

    QDBusMessage create = service(collection, QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("CreateItem"));
    const QVariantMap properties { { QStringLiteral("org.freedesktop.Secret.Item.Label"), QStringLiteral("desktop test") } };
    const ServiceSecret secret { session.arguments().value(1).value<QDBusObjectPath>(), {}, "s3cret", QStringLiteral("text/plain") };
    create.setArguments({ properties, QVariant::fromValue(secret), true });
    const QDBusMessage created = bus.call(create);
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    EXPECT_NE(created.arguments().value(0).value<QDBusObjectPath>().path(), QStringLiteral("/")) << "no item made";
    EXPECT_EQ(created.arguments().value(1).value<QDBusObjectPath>().path(), QStringLiteral("/")) << "a prompt was asked for";
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop-test-keyring"));
}

// Windows that come and go as fast as the server takes them, for `lasting` or until it goes, as
// a starting program's helper windows do: each xdotool search that lists one and asks for its
// properties after it went meets an X error.
class WindowChurn {
public:
    WindowChurn(const QString& display, std::chrono::milliseconds lasting)
        : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr)),
          m_until(std::chrono::steady_clock::now() + lasting),
          m_thread([this] { churn(); })
    { }
    ~WindowChurn()
    {
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_connection);
    }
    bool connected() const { return xcb_connection_has_error(m_connection) == 0; }

private:
    void churn()
    {
        if (!connected())
            return;
        // A few hundred at a time, the oldest destroyed as each new one comes: a search lists
        // them all and finds many gone by the time it asks.
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        std::deque<xcb_window_t> windows;
        while (!m_stop && std::chrono::steady_clock::now() < m_until) {
            const xcb_window_t window = xcb_generate_id(m_connection);
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
                XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            windows.push_back(window);
            if (windows.size() > 300) {
                xcb_destroy_window(m_connection, windows.front());
                windows.pop_front();
            }
            xcb_flush(m_connection);
        }
        for (const xcb_window_t window : windows)
            xcb_destroy_window(m_connection, window);
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection;
    const std::chrono::steady_clock::time_point m_until;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

TEST(TestDesktopTest, AWaitForAProgramsWindowOutlastsWindowsThatComeAndGo)
{
    TestDesktop desktop;
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    const QString display = desktop.environment().value(QStringLiteral("DISPLAY"));
    TargetApp target(desktop);
    ASSERT_TRUE(target.start()) << target.errorText().toStdString();
    {
        WindowChurn churn(display, std::chrono::seconds(60));
        ASSERT_TRUE(churn.connected());
        // The fault itself, so that the waits below are known to meet it: one search, cut short.
        QString error;
        for (int search = 0; search < 20 && !error.contains(QStringLiteral("BadWindow")); ++search)
            error = desktop
                        .run(QStringLiteral("xdotool"),
                            { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--pid"), QString::number(target.pid()) },
                            {}, std::chrono::milliseconds(500))
                        .description;
        ASSERT_TRUE(error.contains(QStringLiteral("BadWindow")))
            << "no search met a window that went: " << error.toStdString();

        // A window of nobody's: the wait takes all of its time instead of ending at the first error.
        const auto started = std::chrono::steady_clock::now();
        const testing::DesktopToolRun none = desktop.waitForVisibleWindow(::getpid(), std::chrono::seconds(2));
        EXPECT_FALSE(none.succeeded()) << none.description.toStdString();
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1900))
            << none.description.toStdString();
    }
    // A program that ended without a window ends the wait with it, long before the deadline.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 gonePid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    const auto asked = std::chrono::steady_clock::now();
    const testing::DesktopToolRun ended = desktop.waitForVisibleWindow(gonePid, std::chrono::seconds(120));
    EXPECT_FALSE(ended.succeeded()) << ended.description.toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(60)) << ended.description.toStdString();
    // The target's window, looked for while windows come and go for a second.
    WindowChurn churn(display, std::chrono::seconds(1));
    const testing::DesktopToolRun shown = desktop.waitForVisibleWindow(target.pid(), std::chrono::seconds(60));
    EXPECT_TRUE(shown.succeeded()) << shown.description.toStdString();
}

TEST(TestDesktopTest, EverythingItStartedStopsWithIt)
{
    // The processes, not the display number: a desktop of another suite running in parallel
    // may take the freed number at once.
    std::vector<pid_t> started;
    {
        TestDesktop desktop;
        ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
        started = desktop.processIDs();
        ASSERT_GE(started.size(), 2U) << "a server and a window manager at least";
        const auto run = desktop.xdotool({ QStringLiteral("getactivewindow") });
        EXPECT_EQ(run.exitCode, 1) << "nothing is active on a new desktop: " << run.description.toStdString();
    }
    for (pid_t pid : started) {
        errno = 0;
        EXPECT_EQ(::kill(pid, 0), -1) << "process " << pid << " still runs";
        EXPECT_EQ(errno, ESRCH) << "process " << pid;
    }
}

} // namespace
} // namespace venkal
