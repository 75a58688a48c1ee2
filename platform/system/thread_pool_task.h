#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <type_traits>

namespace venkal {

// Runs `work` on the application's thread pool and resumes the caller on its own thread with
// what `work` returned: for pure work that may take long on a large input (decoding an answer,
// say), which must never hold the window. `work` owns everything it reads.
template <class Work> auto onThreadPool(Work work) -> QCoro::Task<std::invoke_result_t<Work&>>
{
    using Value = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Value>>();
    QFuture<Value> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    co_return co_await future;
}

} // namespace venkal
