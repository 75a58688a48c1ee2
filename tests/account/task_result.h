#pragma once

#include "platform/wait_for_result.h"

namespace venkal::testing {

template <class T>
T resultOf(QCoro::Task<T>& task)
{
    return waitForResult(task);
}

template <class T>
T resultOf(QCoro::Task<T>&& task)
{
    return waitForResult(std::move(task));
}

}  // namespace venkal::testing
