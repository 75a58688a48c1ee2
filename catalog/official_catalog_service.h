#pragma once

#include "account/backend/exchange/backend_http_response.h"
#include "account/backend/services/firebase_authenticated_service_error.h"
#include "app/settings/builtin_model_secrets.h"
#include "app/catalog/official_catalog.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <variant>

class QNetworkAccessManager;

namespace venkal {

// Why no catalog came: the service's error (address, token, status, unreadable answer), or
// the transport's (no connection, the 90-second idle limit, a cancel).
using OfficialCatalogFetchFailure = std::variant<FirebaseAuthenticatedServiceError, BackendTransportError>;

// What fetches the catalog; the hub holds one, tests put another in its place.
class OfficialCatalogFetching {
public:
    virtual ~OfficialCatalogFetching() = default;
    virtual QCoro::Task<Result<OfficialCatalog, OfficialCatalogFetchFailure>> fetch(
        QString idToken, CancellationToken cancellation = {}) = 0;
};

// How the catalog service reaches its function; every member has a working default.
struct OfficialCatalogServiceOptions {
    // The function's address in the current mode; the process's own by default.
    std::function<QString()> endpoint;
    std::function<QString()> installationIdentifier;
    // Idle time of the exchange on the client's own timer.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(90);
};

// GET of the backend function "official_catalog" with the account's bearer and the device
// identity headers; a fetched catalog has its capabilities confirmed. No retry, no cache.
class OfficialCatalogService final : public OfficialCatalogFetching {
public:
    using Options = OfficialCatalogServiceOptions;

    // `session` must outlive the service.
    explicit OfficialCatalogService(QNetworkAccessManager* session, Options options = {});

    QCoro::Task<Result<OfficialCatalog, OfficialCatalogFetchFailure>> fetch(
        QString idToken, CancellationToken cancellation = {}) override;

    // Answers larger than this are abandoned.
    static constexpr qint64 maximumResponseBytes = 8LL * 1024 * 1024;

private:
    QPointer<QNetworkAccessManager> m_session;
    Options m_options;
};

} // namespace venkal
