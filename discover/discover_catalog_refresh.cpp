#include "discover/discover_flow_host.h"
#include "discover/discover_workspace_edits.h"

#include "app/account/hub_account_state.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "catalog/discover_presentation.h"
#include "app/localization/text_characters.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(discoverRefreshLog, "venkal.catalog")

// Runs a refresh nobody awaits; the task frame lives until it finishes.
QCoro::Task<void> discoverRefreshInBackground(QPointer<AppState> hub, DiscoverFlowHost* host)
{
    if (!hub)
        co_return;
    auto refreshing = host->refreshDiscoverCatalog();
    co_await std::move(refreshing);
}

bool discoverFetchWasCancelled(const OfficialCatalogFetchFailure& failure)
{
    const auto* transport = std::get_if<BackendTransportError>(&failure);
    return transport && transport->kind == BackendTransportError::Kind::cancelled;
}

} // namespace

void discover_edits::removeOfficialAssistants(ExpressionWorkspace& workspace, const QString& officialID)
{
    bool selectedRemoved = false;
    workspace.agents.removeIf([&](const ExpressionAgent& agent) {
        const bool official = agent.origin == ExpressionAgentOrigin::officialAgent && agent.officialAgentID == officialID;
        if (official && workspace.selectedAgentID == agent.id)
            selectedRemoved = true;
        return official;
    });
    if (selectedRemoved) {
        const QList<ExpressionAgent> ordered = workspace.orderedAgents();
        workspace.selectedAgentID = ordered.isEmpty() ? std::nullopt : std::optional(ordered.first().id);
    }
}

bool DiscoverFlowHost::isOfficialItemUnavailableCode(const QString& code)
{
    return code == QLatin1String("official_action_retired") || code == QLatin1String("unknown_official_action")
        || code == QLatin1String("unknown_official_id");
}

void DiscoverFlowHost::scheduleDiscoverStartupSyncIfNeeded()
{
    if (!m_hub) {
        m_startupPending = true;
        return;
    }
    if (!m_hub->account().firebaseAuthenticatedUser())
        return;
    const QString scope = discoverAccountScope();
    DiscoverFlowRuntimeState runtime = m_hub->userData().discoverRuntime();
    if (runtime.startupSyncScope == scope)
        return;
    // Stored before the refresh runs and kept whatever it answers: once per account scope.
    runtime.startupSyncScope = scope;
    m_hub->userData().setDiscoverRuntime(runtime);
    discoverRefreshInBackground(QPointer<AppState>(m_hub), this);
}

void DiscoverFlowHost::resetDiscoverStateForAccountChange()
{
    if (!m_hub)
        return;
    ExpressionWorkspace changed = workspace();
    changed.discover = changed.discover.withCatalogUnconfirmed();
    setWorkspace(changed);
    m_hub->userData().setDiscoverCatalogError(false);
    m_hub->userData().setDiscoverRuntime(DiscoverFlowRuntimeState::empty());
}

bool DiscoverFlowHost::cachedCatalogConfirmed() const
{
    const auto& cached = workspace().discover.cachedCatalog;
    return cached && cached->capabilitiesConfirmed;
}

QCoro::Task<bool> DiscoverFlowHost::refreshDiscoverCatalog(CancellationToken cancellation)
{
    if (!m_hub || !m_dependencies.fetcher)
        co_return false;
    QPointer<AppState> hub = m_hub;
    const std::shared_ptr<OfficialCatalogFetching> fetcher = m_dependencies.fetcher;
    const QString scope = discoverAccountScope();
    // A failure of the token or of the fetch: a cancelled one, or one whose account moved on,
    // changes nothing; otherwise the cached catalog counts as unconfirmed and the error shows.
    const auto failed = [this, hub, scope](bool cancelled) {
        if (!hub || cancelled || discoverAccountScope() != scope)
            return;
        if (workspace().discover.cachedCatalog) {
            ExpressionWorkspace changed = workspace();
            changed.discover = changed.discover.withCatalogUnconfirmed();
            setWorkspace(changed);
        }
        hub->userData().setDiscoverCatalogError(true);
    };
    auto asking = m_dependencies.idToken();
    const auto token = co_await std::move(asking);
    if (!hub || cancellation.isCancelled())
        co_return false;
    if (!token) {
        failed(token.error().isCancellation());
        co_return false;
    }
    if (discoverAccountScope() != scope)
        co_return false;
    auto fetching = fetcher->fetch(*token, cancellation);
    auto fetched = co_await std::move(fetching);
    // A fetch whose asker went (the page left) is dropped, answered or not: nothing changes.
    if (!hub || cancellation.isCancelled())
        co_return false;
    if (!fetched) {
        const auto* service = std::get_if<FirebaseAuthenticatedServiceError>(&fetched.error());
        qCInfo(discoverRefreshLog).noquote() << QStringLiteral("official_catalog_refresh_failed case=%1 status=%2")
                                                    .arg(service ? int(service->errorCase()) : -1)
                                                    .arg(service && service->server() ? service->server()->statusCode : 0);
        failed(discoverFetchWasCancelled(fetched.error()));
        if (service && service->errorCase() == FirebaseAuthenticatedServiceError::Case::invalidResponse
            && workspace().discover.cachedCatalog && !hub->userData().discoverRuntime().newCatalogRefused) {
            DiscoverFlowRuntimeState runtime = hub->userData().discoverRuntime();
            runtime.newCatalogRefused = true;
            hub->userData().setDiscoverRuntime(runtime);
        }
        co_return false;
    }
    if (discoverAccountScope() != scope)
        co_return false;

    // From here to the commit nothing waits, so the copy cannot be overtaken.
    const ExpressionWorkspace before = workspace();
    const std::shared_ptr<const OfficialCatalog> previous = before.discover.cachedCatalog;
    auto catalog = std::make_shared<const OfficialCatalog>(std::move(*fetched));
    ExpressionWorkspace changed = before;
    changed.discover.cachedCatalog = catalog;
    changed.discover.cachedCatalogAt = now();
    const QStringList retired = changed.discover.retiredItemIDs(*catalog, previous.get());
    QList<DiscoverAnalytics::Event> events;
    ContentActionConfiguration configuration = ContentActionConfiguration::of(changed);
    for (const QString& id : retired) {
        const DiscoverAnalytics::ItemKind kind = analyticsKind(id);
        if (retireOfficialItem(id, previous.get(), changed, configuration))
            events.append(DiscoverAnalytics::retiredRemoval(kind));
    }
    changed = configurationRefreshingOfficialTitles(std::move(configuration), *catalog).storedIn(changed);
    setWorkspace(changed);
    hub->userData().setDiscoverCatalogError(false);
    DiscoverFlowRuntimeState runtime = hub->userData().discoverRuntime();
    runtime.catalogRefreshedThisSession = true;
    runtime.newCatalogRefused = false;
    hub->userData().setDiscoverRuntime(runtime);
    if (!retired.isEmpty())
        contentActionConfigurationDidChange(QStringLiteral("official_retired"), std::nullopt);
    for (const DiscoverAnalytics::Event& event : events)
        trackDiscoverEvent(event);
    qCInfo(discoverRefreshLog).noquote() << QStringLiteral("official_catalog_refreshed version=%1 entries=%2 retired=%3")
                                                .arg(catalog->catalogVersion)
                                                .arg(catalog->entries.size())
                                                .arg(retired.size());
    co_return true;
}

QCoro::Task<bool> DiscoverFlowHost::ensureOfficialCapabilitiesConfirmed()
{
    if (cachedCatalogConfirmed())
        co_return true;
    auto refreshing = refreshDiscoverCatalog();
    co_await std::move(refreshing);
    co_return cachedCatalogConfirmed();
}

QCoro::Task<bool> DiscoverFlowHost::refreshCatalogIfOfficialItemUnavailable(std::optional<QString> serverErrorCode)
{
    if (!serverErrorCode || !isOfficialItemUnavailableCode(*serverErrorCode))
        co_return false;
    auto refreshing = refreshDiscoverCatalog();
    co_await std::move(refreshing);
    co_return true;
}

DiscoverAnalytics::ItemKind DiscoverFlowHost::analyticsKind(const QString& officialID) const
{
    const ExpressionWorkspace& current = workspace();
    if (localOfficialAgent(officialID))
        return DiscoverAnalytics::ItemKind::officialAgent;
    const ContentActionConfiguration configuration = ContentActionConfiguration::of(current);
    for (const ContentActionDefinition& definition : configuration.customActions)
        if (definition.id == officialID && definition.origin == ContentActionOrigin::official)
            return DiscoverAnalytics::ItemKind::officialAction;
    if (!current.discover.cachedCatalog)
        return DiscoverAnalytics::ItemKind::officialExtension;
    const OfficialCatalogEntry* entry = current.discover.cachedCatalog->entry(officialID);
    return entry ? DiscoverAnalytics::itemKind(entry->slotKind).value_or(DiscoverAnalytics::ItemKind::officialExtension)
                 : DiscoverAnalytics::ItemKind::officialExtension;
}

bool DiscoverFlowHost::retireOfficialItem(
    const QString& officialID, const OfficialCatalog* previousCatalog, ExpressionWorkspace& changed) const
{
    ContentActionConfiguration configuration = ContentActionConfiguration::of(changed);
    if (!retireOfficialItem(officialID, previousCatalog, changed, configuration))
        return false;
    changed = configuration.storedIn(changed);
    return true;
}

bool DiscoverFlowHost::retireOfficialItem(const QString& officialID, const OfficialCatalog* previousCatalog,
    ExpressionWorkspace& changed, ContentActionConfiguration& configuration) const
{
    if (!changed.discover.added.remove(officialID))
        return false;
    QString name = officialID;
    if (const OfficialCatalogEntry* entry = previousCatalog ? previousCatalog->entry(officialID) : nullptr) {
        name = officialTitle(*entry);
    } else {
        for (const ContentActionDefinition& definition : configuration.customActions) {
            if (definition.id == officialID && definition.origin == ContentActionOrigin::official) {
                if (const QString title = definition.title.trimmed(); !title.isEmpty())
                    name = title;
                break;
            }
        }
    }
    configuration.removeOfficialAction(officialID);
    discover_edits::removeOfficialAssistants(changed, officialID);
    const bool noticed = std::any_of(changed.discover.retiredItemNotices.cbegin(), changed.discover.retiredItemNotices.cend(),
        [&officialID](const RetiredOfficialItemNotice& notice) { return notice.officialID == officialID; });
    if (!noticed)
        changed.discover.retiredItemNotices.append(RetiredOfficialItemNotice { officialID, name });
    return true;
}

ContentActionConfiguration DiscoverFlowHost::configurationRefreshingOfficialTitles(
    ContentActionConfiguration configuration, const OfficialCatalog& catalog) const
{
    // Each renamed action becomes what upserting it would make of it (the one normalization
    // after all of them gives the same configuration as one after each).
    bool renamed = false;
    for (ContentActionDefinition& action : configuration.customActions) {
        if (action.origin != ContentActionOrigin::official)
            continue;
        const OfficialCatalogEntry* entry = catalog.entry(action.id);
        if (!entry)
            continue;
        const QString title = officialTitle(*entry);
        // Stored titles are trimmed and cut to 60 characters: an unchanged long name is equal.
        if (TextCharacters::prefix(title, 60) == action.title)
            continue;
        ContentActionDefinition upserted;
        upserted.id = action.id;
        upserted.version = 1;
        upserted.origin = ContentActionOrigin::official;
        upserted.kind = ContentActionKind::official;
        upserted.title = title;
        upserted.systemImageName = OfficialItemIcon::systemImageName(action.id);
        upserted.outputMode = ContentActionOutputMode::text;
        upserted.isEnabled = action.isEnabled;
        action = upserted;
        renamed = true;
    }
    return renamed ? configuration.normalized() : configuration;
}

} // namespace venkal
