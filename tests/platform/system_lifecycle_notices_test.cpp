#include "platform/linux/system_lifecycle_notices.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>

namespace venkal {
namespace {

// A real signal to this process takes the normal quit path: the event loop ends and
// willTerminate fires once.
TEST(SystemLifecycleNotices, TerminationSignalQuitsThroughTheNormalPath)
{
    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP }) {
        SystemLifecycleNotices notices;
        ASSERT_TRUE(notices.installTerminationSignalHandlers());
        QSignalSpy terminations(&notices, &LifecycleNotices::willTerminate);

        bool deadlinePassed = false;
        QTimer::singleShot(0, [signalNumber] { ::raise(signalNumber); });
        // Only a guard against a hang: the test fails if the signal never quits.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&] {
            deadlinePassed = true;
            QCoreApplication::exit(1);
        });
        deadline.start(30000);
        EXPECT_EQ(QApplication::exec(), 0) << signalNumber;
        EXPECT_FALSE(deadlinePassed);
        EXPECT_EQ(terminations.size(), 1);

        // A later quit of the same run does not announce termination again.
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        QApplication::exec();
        EXPECT_EQ(terminations.size(), 1);
    }
}

TEST(SystemLifecycleNotices, OnlyOneObjectHoldsTheSignalHandlers)
{
    {
        SystemLifecycleNotices first;
        SystemLifecycleNotices second;
        EXPECT_TRUE(first.installTerminationSignalHandlers());
        EXPECT_FALSE(second.installTerminationSignalHandlers());
    }
    // Released with its holder.
    SystemLifecycleNotices third;
    EXPECT_TRUE(third.installTerminationSignalHandlers());
}

TEST(SystemLifecycleNotices, ActivationFollowsTheApplicationState)
{
    SystemLifecycleNotices notices;
    QSignalSpy becameActive(&notices, &LifecycleNotices::didBecomeActive);
    QSignalSpy resigned(&notices, &LifecycleNotices::didResignActive);

    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }))
        << "the platform plugin did not activate the window";
    EXPECT_EQ(becameActive.size(), 1);
    EXPECT_EQ(resigned.size(), 0);

    // Every state other than active counts as resigned; moving between them, or being
    // told the same state again, announces nothing.
    const struct {
        Qt::ApplicationState state;
        qsizetype becameActive;
        qsizetype resigned;
    } steps[] = {
        { Qt::ApplicationActive, 1, 0 },
        { Qt::ApplicationInactive, 1, 1 },
        { Qt::ApplicationHidden, 1, 1 },
        { Qt::ApplicationSuspended, 1, 1 },
        { Qt::ApplicationActive, 2, 1 },
        { Qt::ApplicationHidden, 2, 2 },
    };
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    for (const auto& step : steps) {
        emit application->applicationStateChanged(step.state);
        EXPECT_EQ(becameActive.size(), step.becameActive) << int(step.state);
        EXPECT_EQ(resigned.size(), step.resigned) << int(step.state);
    }
}

} // namespace
} // namespace venkal
