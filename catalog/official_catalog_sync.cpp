#include "catalog/official_catalog_sync.h"

#include "app/account/hub_account_state.h"
#include "app/assistants/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"

#include <QLoggingCategory>
#include <QPointer>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(catalogSyncLog, "venkal.catalog")

// Runs a refresh nobody awaits; the task frame lives until it finishes.
QCoro::Task<void> refreshInBackground(OfficialCatalogSync* sync)
{
    auto refreshing = sync->refreshDiscoverCatalog();
    co_await std::move(refreshing);
}

} // namespace

OfficialCatalogSync::OfficialCatalogSync(Dependencies dependencies)
    : m_fetcher(std::move(dependencies.fetcher)), m_idToken(std::move(dependencies.idToken))
{
}

void OfficialCatalogSync::attach(AppState& hub)
{
    m_hub = &hub;
    if (!m_fetcher)
        m_fetcher = std::make_shared<OfficialCatalogService>(hub.sharedNetworkSession());
    if (!m_idToken)
        m_idToken = [&hub] { return hub.currentFirebaseIDToken(false); };
    // The hub asks for the start-up sync while it is being made, before it can be reached.
    if (m_startupPending) {
        m_startupPending = false;
        scheduleDiscoverStartupSyncIfNeeded();
    }
}

void OfficialCatalogSync::scheduleDiscoverStartupSyncIfNeeded()
{
    // Once per account: the account change resets it.
    if (!m_hub) {
        m_startupPending = true;
        return;
    }
    if (m_startupScheduled)
        return;
    m_startupScheduled = true;
    refreshInBackground(this);
}

void OfficialCatalogSync::resetDiscoverStateForAccountChange()
{
    m_confirmed.reset();
    m_startupScheduled = false;
}

bool OfficialCatalogSync::cachedCatalogConfirmed() const
{
    const auto cached = cachedCatalog();
    return cached && cached->capabilitiesConfirmed;
}

std::optional<OfficialCatalog> OfficialCatalogSync::cachedCatalog() const
{
    if (!m_hub)
        return std::nullopt;
    const QJsonValue stored = m_hub->userData().workspace().discover.stored.value(QLatin1String(cacheKey));
    if (!stored.isObject())
        return std::nullopt;
    auto catalog = OfficialCatalog::decode(stored);
    if (!catalog)
        return std::nullopt;
    // The confirmation holds only for the catalog this run fetched and still stores.
    if (m_confirmed && catalog->toJson() == m_confirmed->toJson())
        return m_confirmed;
    return std::move(*catalog);
}

QCoro::Task<bool> OfficialCatalogSync::refreshDiscoverCatalog()
{
    if (!m_hub || !m_fetcher)
        co_return false;
    AppState* hub = m_hub;
    const std::shared_ptr<OfficialCatalogFetching> fetcher = m_fetcher;
    const QUuid account = hub->account().agentAccountGeneration();
    auto asking = m_idToken();
    const auto token = co_await std::move(asking);
    if (!token || hub->account().agentAccountGeneration() != account)
        co_return false;
    auto fetching = fetcher->fetch(*token);
    auto fetched = co_await std::move(fetching);
    if (hub->account().agentAccountGeneration() != account)
        co_return false;
    if (!fetched) {
        const auto* transport = std::get_if<BackendTransportError>(&fetched.error());
        const auto* service = std::get_if<FirebaseAuthenticatedServiceError>(&fetched.error());
        qCInfo(catalogSyncLog).noquote() << QStringLiteral("official_catalog_refresh_failed case=%1 status=%2 %3")
                                                .arg(service ? int(service->errorCase()) : -1)
                                                .arg(service && service->server() ? service->server()->statusCode : 0)
                                                .arg(transport ? transport->description : QString());
        co_return false;
    }
    ExpressionWorkspace workspace = hub->userData().workspace();
    workspace.discover.stored.insert(QLatin1String(cacheKey), fetched->toJson());
    m_confirmed = std::move(*fetched);
    hub->userData().setWorkspace(workspace);
    qCInfo(catalogSyncLog).noquote() << QStringLiteral("official_catalog_refreshed version=%1 entries=%2")
                                            .arg(m_confirmed->catalogVersion)
                                            .arg(m_confirmed->entries.size());
    co_return true;
}

QCoro::Task<bool> OfficialCatalogSync::ensureOfficialCapabilitiesConfirmed()
{
    if (const auto cached = cachedCatalog(); cached && cached->capabilitiesConfirmed)
        co_return true;
    auto refreshing = refreshDiscoverCatalog();
    co_await std::move(refreshing);
    const auto refreshed = cachedCatalog();
    co_return refreshed && refreshed->capabilitiesConfirmed;
}

} // namespace venkal
