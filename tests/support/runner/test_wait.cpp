#include "tests/support/runner/test_wait.h"

#include <QByteArray>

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

void failWait(std::string_view what, const venkal::testing::CallerLocation& caller)
{
    const std::string failure = waitFailure(what, "the task", caller);
    ADD_FAILURE_AT(caller.file_name(), int(caller.line())) << failure;
    throw WaitTimedOut(failure);
}

} // namespace detail

} // namespace venkal::testing
