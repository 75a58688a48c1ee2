#include "connectors/providers/http/provider_secret.h"

#include "voice-workflows/connectors/connected_app_credential_reading.h"

namespace venkal {

QCoro::Task<std::optional<QString>> connectorSecret(
    std::shared_ptr<ConnectedAppCredentialReading> store, QUuid connectorID)
{
    if (!store)
        co_return std::nullopt;
    auto loading = store->loadSecret(connectorID);
    const std::optional<QString> saved = co_await loading;
    if (!saved)
        co_return std::nullopt;
    const QString trimmed = saved->trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    co_return trimmed;
}

QUrl providerURL(const QUrl& origin, const QString& path)
{
    QUrl url = origin;
    url.setPath(path);
    return url;
}

} // namespace venkal
