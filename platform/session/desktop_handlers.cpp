#include "platform/session/desktop_handlers.h"

#include "platform/linux/desktop_stores.h"
#include "platform/system/tasks/worker_thread_task.h"

namespace venkal::desktop_handlers {

namespace {

const QString thingsAddresses = QStringLiteral("x-scheme-handler/things");

} // namespace

bool hasDefaultForBlocking(const QString& mimeType)
{
    const DesktopStores* stores = DesktopStores::shared();
    return stores && stores->hasMimeTypeHandler(mimeType);
}

QCoro::Task<bool> hasDefaultFor(QString mimeType)
{
    return onWorkerThread([mimeType = std::move(mimeType)] { return hasDefaultForBlocking(mimeType); });
}

QCoro::Task<bool> hasThingsHandler()
{
    return hasDefaultFor(thingsAddresses);
}

bool hasThingsHandlerBlocking()
{
    return hasDefaultForBlocking(thingsAddresses);
}

} // namespace venkal::desktop_handlers
