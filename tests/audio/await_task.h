#pragma once

#include "platform/wait_for_result.h"

namespace venkal::testing {

// Runs the event loop until the task has finished and answers its value.
template <class T>
T awaitTask(QCoro::Task<T>&& task)
{
    return waitForResult(std::move(task));
}

}  // namespace venkal::testing
