#include "insertion/writer/thread_of_its_own.h"

#include "platform/system/tasks/thread_name.h"

#include <QThread>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace venkal {

QCoro::Task<void> runOnThreadOfItsOwn(std::function<void()> work)
{
    std::unique_ptr<QThread> worker(QThread::create(std::move(work)));
    nameQtThreads(*worker, "key-writer");
    // The end is listened for before the thread starts. A wait armed once it runs (a look at
    // whether it finished, then a connection to its end) misses work that returns in between,
    // as a few key events do on a loaded machine, and then waits for ever.
    auto ended = qCoro(worker.get(), &QThread::finished);
    worker->start();
    co_await ended;
    worker->wait();
}

} // namespace venkal
