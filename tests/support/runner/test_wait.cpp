#include "tests/support/runner/test_wait.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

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

bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    using std::chrono::nanoseconds;
    const auto restAfter = [](nanoseconds askTook) -> nanoseconds {
        // An ask under 5 ms is cheap: it is made every turn, as qWaitFor makes it.
        if (askTook < std::chrono::milliseconds(5))
            return nanoseconds::zero();
        return std::min<nanoseconds>(2 * askTook, std::chrono::milliseconds(500));
    };
    // Asked before any event is served: serving them could undo what already holds.
    QElapsedTimer asking;
    asking.start();
    if (condition())
        return true;
    const QDeadlineTimer deadline(timeout, Qt::PreciseTimer);
    QDeadlineTimer nextAsk(restAfter(nanoseconds(asking.nsecsElapsed())), Qt::PreciseTimer);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (nextAsk.hasExpired()) {
            asking.restart();
            if (condition())
                return true;
            nextAsk = QDeadlineTimer(restAfter(nanoseconds(asking.nsecsElapsed())), Qt::PreciseTimer);
        }
        if (const qint64 remaining = deadline.remainingTime(); remaining > 0)
            QThread::msleep(std::min<qint64>(10, remaining));
    } while (!deadline.hasExpired());
    // The deadline may have come during a rest: the condition is asked once more, as qWaitFor does.
    return condition();
}

void failWait(std::string_view what, const venkal::testing::CallerLocation& caller)
{
    const std::string failure = waitFailure(what, "the task", caller);
    ADD_FAILURE_AT(caller.file_name(), int(caller.line())) << failure;
    throw WaitTimedOut(failure);
}

} // namespace detail

} // namespace venkal::testing
