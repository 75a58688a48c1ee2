#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

namespace detail {
template <class T>
QCoro::Task<std::optional<T>> optionalResult(QCoro::Task<T> task)
{
    co_return co_await std::move(task);
}
}  // namespace detail

// Runs the event loop until the task has finished and returns its result. Unlike
// QCoro::waitFor it takes results without a default value, such as Result<T, E>. For a
// program's entry and for tests: never from code that the event loop is already running.
template <class T>
T waitForResult(QCoro::Task<T>&& task)
{
    return *QCoro::waitFor(detail::optionalResult(std::move(task)));
}

template <class T>
T waitForResult(QCoro::Task<T>& task)
{
    return *QCoro::waitFor(detail::optionalResult(std::move(task)));
}

}  // namespace venkal
