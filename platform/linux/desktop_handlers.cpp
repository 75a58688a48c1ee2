#include "platform/session/desktop_handlers.h"

#include "platform/linux/desktop_stores.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace venkal::desktop_handlers {

bool hasDefaultForBlocking(const QString& mimeType)
{
    const DesktopStores* stores = DesktopStores::shared();
    return stores && stores->hasMimeTypeHandler(mimeType);
}

QCoro::Task<bool> hasDefaultFor(QString mimeType)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> answer = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, mimeType] {
        promise->addResult(hasDefaultForBlocking(mimeType));
        promise->finish();
    });
    co_return co_await answer;
}

} // namespace venkal::desktop_handlers
