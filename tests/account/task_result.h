#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal::testing {

// Runs the event loop until the task has finished and returns its result; unlike
// QCoro::waitFor it also takes results that have no default value (Result<T, E>).
template <class T>
QCoro::Task<std::optional<T>> optionalResult(QCoro::Task<T> task)
{
    co_return co_await std::move(task);
}

template <class T>
T resultOf(QCoro::Task<T>& task)
{
    return *QCoro::waitFor(optionalResult(std::move(task)));
}

template <class T>
T resultOf(QCoro::Task<T>&& task)
{
    return *QCoro::waitFor(optionalResult(std::move(task)));
}

}  // namespace venkal::testing
