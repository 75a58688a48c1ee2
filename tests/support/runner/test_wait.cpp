#include "tests/support/runner/test_wait.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <cmath>

namespace venkal::testing {

std::chrono::milliseconds testWaitDeadline()
{
    bool valid = false;
    const double seconds = qEnvironmentVariable("VENKAL_TEST_WAIT_SECONDS").toDouble(&valid);
    if (valid && seconds > 0)
        return std::chrono::milliseconds(std::llround(seconds * 1000));
    return std::chrono::seconds(20);
}

namespace detail {

std::string waitFailure(std::string_view what, std::string_view unnamed, const venkal::testing::CallerLocation& caller)
{
    const double seconds = double(testWaitDeadline().count()) / 1000;
    return "waited " + QByteArray::number(seconds).toStdString() + " s for "
        + std::string(what.empty() ? unnamed : what) + " at " + caller.file_name() + ":" + std::to_string(caller.line())
        + ", in vain (VENKAL_TEST_WAIT_SECONDS sets the deadline)";
}

bool waitForCondition(const std::function<bool()>& holds, std::chrono::milliseconds within)
{
    using std::chrono::milliseconds;
    // Already true: the event loop is not run, so that no event the test did not ask for
    // changes what it is about to look at.
    if (holds())
        return true;
    // The shortest pause is the one the test library's own wait takes. The first asks come after
    // it, so that a condition about to hold (the focus moving on the program's next turn) is
    // seen as soon as ever; after them a condition that costs more than half of it pauses twice
    // its cost, so that at most a third of a long wait is spent asking, and never more than a
    // second passes between two asks.
    constexpr milliseconds shortestPause { 10 };
    constexpr milliseconds longestPause { 1000 };
    constexpr int quickAsks = 3;
    const QDeadlineTimer deadline(within, Qt::PreciseTimer);
    int asked = 0;
    QEventLoop pausing;
    QTimer pauseEnd;
    pauseEnd.setSingleShot(true);
    pauseEnd.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pauseEnd, &QTimer::timeout, &pausing, &QEventLoop::quit);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QElapsedTimer asking;
        asking.start();
        if (holds())
            return true;
        const milliseconds cost { asking.elapsed() };
        const milliseconds pause = ++asked <= quickAsks ? shortestPause : std::clamp(2 * cost, shortestPause, longestPause);
        const milliseconds remaining { deadline.remainingTime() };
        if (remaining <= milliseconds::zero())
            break;
        if (pause <= shortestPause) {
            // As the test library's wait does: a test that looks at its widgets between two
            // passes of their events sees them as it always did.
            QThread::msleep(std::min(pause, remaining).count());
        } else {
            // A longer pause runs the event loop, so that what the test itself answers (a
            // service of its own on the bus) is not kept waiting for it.
            pauseEnd.start(std::min(pause, remaining));
            pausing.exec();
        }
    } while (!deadline.hasExpired());
    return holds();
}

void failWait(std::string_view what, const venkal::testing::CallerLocation& caller)
{
    const std::string failure = waitFailure(what, "the task", caller);
    ADD_FAILURE_AT(caller.file_name(), int(caller.line())) << failure;
    throw WaitTimedOut(failure);
}

} // namespace detail

} // namespace venkal::testing
