#pragma once

#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal::testing {

// Runs the GUI thread's event loop until the task has finished and answers its value; unlike
// QCoro::waitFor it takes values without a default constructor.
template <class T>
T awaitTask(QCoro::Task<T>&& task)
{
    std::optional<T> result;
    QEventLoop loop;
    auto continuation = task.then([&](T value) {
        result.emplace(std::move(value));
        loop.quit();
    });
    if (!result)
        loop.exec();
    return std::move(*result);
}

}  // namespace venkal::testing
