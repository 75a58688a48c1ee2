#pragma once

#include "app/hub/hub_services.h"
#include "catalog/official_catalog.h"
#include "catalog/official_catalog_service.h"
#include "account/signin/identity_operation_error.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace venkal {

class AppState;

// The catalog's start-up sync and refresh: fetches the official catalog with the account's ID
// token, keeps it in the workspace as Discover's "cachedCatalog" (the stored form never carries
// the confirmation) and holds the confirmed one in memory for this run. A fetch begun under
// another account is dropped.
class OfficialCatalogSync final : public CatalogHubService {
public:
    struct Dependencies {
        // The hub's catalog service on its network session when none is given.
        std::shared_ptr<OfficialCatalogFetching> fetcher;
        // The account's ID token; the hub's own (no forced refresh) when none is given.
        std::function<QCoro::Task<Result<QString, IdentityOperationError>>()> idToken;
    };

    explicit OfficialCatalogSync(Dependencies dependencies = {});

    // Before the hub's start-up.
    void attach(AppState& hub);

    void scheduleDiscoverStartupSyncIfNeeded() override;
    void resetDiscoverStateForAccountChange() override;
    bool cachedCatalogConfirmed() const override;

    // Fetches and stores the catalog; true when a catalog was fetched for the current account.
    QCoro::Task<bool> refreshDiscoverCatalog() override;
    // True when the catalog in hand is confirmed, else after a refresh whether that one is.
    QCoro::Task<bool> ensureOfficialCapabilitiesConfirmed() override;

    // The workspace's cached catalog: the confirmed one while it is the one stored, else the
    // stored one (unconfirmed); none when nothing is cached or it does not read.
    std::optional<OfficialCatalog> cachedCatalog() const;

    static constexpr const char* cacheKey = "cachedCatalog";

private:
    AppState* m_hub = nullptr;
    std::shared_ptr<OfficialCatalogFetching> m_fetcher;
    std::function<QCoro::Task<Result<QString, IdentityOperationError>>()> m_idToken;
    std::optional<OfficialCatalog> m_confirmed;
    bool m_startupScheduled = false;
    bool m_startupPending = false;
};

} // namespace venkal
