#include "app/storage/file_store_written.h"

#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <memory>

namespace venkal {

QCoro::Task<bool> writtenToDisk(AfterWritingRequest afterWriting)
{
    // The store answers on its own thread; the promise hands the answer back to this one.
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> written = promise->future();
    promise->start();
    afterWriting([promise](bool done) {
        promise->addResult(done);
        promise->finish();
    });
    co_return co_await written;
}

} // namespace venkal
