#pragma once

#include "platform/system/tasks/program_pool.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>

namespace venkal {

// `work` run on the program's pool (platform/system/tasks/program_pool.h) and its answer awaited: for a blocking read (files, the
// desktop's application database) that must not hold the GUI thread. `work` owns what it uses.
template <class Work> QCoro::Task<std::invoke_result_t<Work&>> onWorkerThread(Work work)
{
    using Answer = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Answer>>();
    QFuture<Answer> answer = promise->future();
    promise->start();
    programPool()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    co_return co_await answer;
}

} // namespace venkal
