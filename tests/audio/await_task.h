#pragma once

#include "tests/support/runner/test_wait.h"

namespace venkal::testing {

// Runs the event loop until the task has finished and answers its value; fails the test
// after testWaitDeadline().
template <class T>
T awaitTask(
    QCoro::Task<T>&& task, std::string_view what = {}, venkal::testing::CallerLocation caller = venkal::testing::CallerLocation::current())
{
    return resultOf(std::move(task), what, caller);
}

}  // namespace venkal::testing
