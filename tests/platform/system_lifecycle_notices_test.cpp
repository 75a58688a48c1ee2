#include "platform/linux/system_lifecycle_notices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <future>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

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

// A window that ignores its close (a sheet asking whether to save its changes) refuses a quit,
// never a termination signal: the event loop ends, nested ones too, and the window is left as
// it was. A way out that hangs past the deadline ends the process by the signal it was sent.
// Each in a process of its own: a shown window leaves this one's application active.
TEST(SystemLifecycleNotices, ATerminationSignalEndsTheProgramWhateverIsOpen)
{
    class RefusingWindow final : public QWidget {
    protected:
        void closeEvent(QCloseEvent* event) override { event->ignore(); }
    };
    // 0 once the signal ended the event loop with the window still open, else why not.
    const auto quitsWithARefusingWindow = [](bool nested) {
        SystemLifecycleNotices notices;
        if (!notices.installTerminationSignalHandlers())
            return 2;
        QSignalSpy terminations(&notices, &LifecycleNotices::willTerminate);
        RefusingWindow window;
        window.show();
        bool nestedEnded = false;
        QTimer::singleShot(0, [&] {
            if (!nested) {
                ::raise(SIGTERM);
                return;
            }
            // A question asked in a loop of its own, as a modal dialog's exec() runs.
            QEventLoop question;
            QTimer::singleShot(0, [] { ::raise(SIGTERM); });
            question.exec();
            nestedEnded = true;
        });
        // Only a guard against a hang: the signal was lost while the window refused its close.
        QTimer::singleShot(30000, [] { QCoreApplication::exit(3); });
        if (const int ended = QApplication::exec(); ended != 0)
            return ended;
        if (terminations.size() != 1 || nestedEnded != nested || !window.isVisible())
            return 4;
        return 0;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(quitsWithARefusingWindow(false)), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::_Exit(quitsWithARefusingWindow(true)), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            SystemLifecycleNotices notices;
            notices.installTerminationSignalHandlers(std::chrono::milliseconds(200));
            // A step of the way out that never ends.
            QObject::connect(&notices, &LifecycleNotices::willTerminate, [] { std::promise<void>().get_future().wait(); });
            QTimer::singleShot(0, [] { ::raise(SIGTERM); });
            QApplication::exec();
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "the quit did not end in time");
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
