#pragma once

#include "account/signin/identity_operation_error.h"
#include "app/catalog/official_catalog.h"
#include "app/hub/hub_services.h"
#include "app/localization/interface_language.h"
#include "app/shortcuts/hotkey.h"
#include "catalog/discover_add_result.h"
#include "catalog/discover_analytics.h"
#include "catalog/official_catalog_service.h"
#include "content-actions/content_action_configuration.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AnalyticsService;
class AppState;
class HubUserDataState;
struct ExpressionAgent;
struct ExpressionWorkspace;
struct SmartTranslateDraftState;

namespace discover_add_copy {
// The text the calling view shows for a result; none for `added`.
std::optional<QString> failureMessage(DiscoverAddResult result, InterfaceLanguage language);
} // namespace discover_add_copy

using DiscoverSurface = DiscoverAnalytics::Surface;
QString discoverSurfaceName(DiscoverSurface surface);

// The one host of every Discover flow: refreshing the official catalog; adding, editing,
// retiring and removing official items; creating, duplicating and removing custom content
// actions. It works on the hub's workspace (each change one assignment, so one save) and keeps
// its work in progress in the hub's Discover runtime record. Work that waits (a token, a fetch)
// is bound to the account scope it began under and changes nothing once that scope moved.
// GUI thread only.
class DiscoverFlowHost final : public CatalogHubService {
public:
    struct Dependencies {
        // The hub's catalog service on its network session when none is given.
        std::shared_ptr<OfficialCatalogFetching> fetcher;
        // The account's ID token; the hub's own (no forced refresh) when none is given.
        std::function<QCoro::Task<Result<QString, IdentityOperationError>>()> idToken;
        // The time of an add and of a fetched catalog; the system clock when none.
        std::function<QDateTime()> now;
    };

    explicit DiscoverFlowHost(Dependencies dependencies = {});

    // Once, before the hub's start-up ends; every operation before it does nothing.
    void attach(AppState& hub);

    // The host's members.
    const ExpressionWorkspace& workspace() const;
    // The account generation in upper-case text, "|" and the account's data namespace.
    QString discoverAccountScope() const;
    InterfaceLanguage discoverInterfaceLanguage() const;
    void trackDiscoverEvent(const DiscoverAnalytics::Event& event);
    // Reports a change of the configuration ("content_action_configuration_changed").
    void contentActionConfigurationDidChange(const QString& changeKind, const std::optional<QString>& officialActionID);
    // A chosen shortcut's problem: none when it is off or free; the assistant `excluding`
    // names keeps its own shortcut.
    std::optional<HotkeyValidationFeedback> discoverShortcutFeedback(
        const Hotkey& hotkey, const std::optional<QUuid>& excluding) const;
    // The name of the entry's copy in the interface language, trimmed; its id when empty.
    QString officialTitle(const OfficialCatalogEntry& entry) const;
    // The first official assistant made for the official id.
    std::optional<ExpressionAgent> localOfficialAgent(const QString& officialID) const;

    // Adding an official assistant again: at once with the shortcut it would get (the draft's,
    // the existing assistant's, else its default), or (none) the user chooses.
    struct OfficialAgentQuickAddDecision {
        std::optional<Hotkey> addNowWith;
        bool operator==(const OfficialAgentQuickAddDecision&) const = default;
    };
    OfficialAgentQuickAddDecision officialAgentQuickAddDecision(
        const QString& officialEntryID, const std::optional<Hotkey>& draftShortcut) const;

    // The catalog.
    void scheduleDiscoverStartupSyncIfNeeded() override;
    void resetDiscoverStateForAccountChange() override;
    bool cachedCatalogConfirmed() const override;
    // Fetches, caches, retires what the catalog no longer serves and refreshes the official
    // actions' titles; true when a catalog was stored for the scope it began under.
    QCoro::Task<bool> refreshDiscoverCatalog(CancellationToken cancellation = {}) override;
    QCoro::Task<bool> ensureOfficialCapabilitiesConfirmed() override;
    QCoro::Task<bool> refreshCatalogIfOfficialItemUnavailable(std::optional<QString> serverErrorCode) override;
    // The three codes that say an official item is no longer served.
    static bool isOfficialItemUnavailableCode(const QString& code);

    // The analytics kind of an official item, from the workspace as it is.
    DiscoverAnalytics::ItemKind analyticsKind(const QString& officialID) const;
    // One retirement on a workspace copy; true when the item was added and is now gone.
    bool retireOfficialItem(const QString& officialID, const OfficialCatalog* previousCatalog, ExpressionWorkspace& workspace) const;
    // The same with the workspace's configuration in hand (stored back by the caller), so a
    // refresh reads and writes it once however many items it retires.
    bool retireOfficialItem(const QString& officialID, const OfficialCatalog* previousCatalog, ExpressionWorkspace& workspace,
        ContentActionConfiguration& configuration) const;
    // The official actions' titles as the catalog names them now (60 characters compared).
    ContentActionConfiguration configurationRefreshingOfficialTitles(
        ContentActionConfiguration configuration, const OfficialCatalog& catalog) const;

    // Official items.
    QCoro::Task<DiscoverAddResult> addOfficialItem(OfficialCatalogEntry entry, OfficialParameterSelectionMap parameters,
        std::optional<Hotkey> shortcut, DiscoverSurface surface);
    // Cancels an add of it under way; true when an added item was removed.
    QCoro::Task<bool> removeOfficialItem(QString officialID, DiscoverSurface surface);
    bool updateOfficialItemParameters(
        const QString& officialID, const OfficialParameterSelectionMap& parameters, DiscoverSurface surface);
    // The Smart Actions panel's edits of the expanded official action: the stage writes the
    // values into the draft's pending ones (and applies them when they type), the apply saves.
    bool stageOfficialHUDParameterEdit(
        const QString& id, const OfficialParameterSelectionMap& parameters, SmartTranslateDraftState& draft, bool isBusy);
    bool applyOfficialHUDParameterEdit(const QString& id, const OfficialParameterSelectionMap& parameters,
        const std::optional<SmartTranslateDraftState>& draft, bool isBusy);
    void setOfficialItemEnabled(const QString& officialID, bool enabled, DiscoverSurface surface);
    void setLearningLevel(const QString& level, TranslationTargetLanguage language);
    void dismissRetiredOfficialItemNotices();

    // Custom content actions.
    // Saves the definition over the custom action with its id, else creates it (at most 20
    // of the user's own). Never takes an official action's id.
    QCoro::Task<DiscoverAddResult> createCustomContentAction(ContentActionDefinition definition, DiscoverSurface surface);
    // Creates a copy under an id reserved for `key` ("custom." and a new lower-case UUID): a
    // request repeated after a failure reuses the id, so it cannot leave two copies.
    QCoro::Task<DiscoverAddResult> duplicateCustomContentAction(
        QString key, std::function<ContentActionDefinition(const QString& id)> make);
    // True when a custom action (never an official one) was removed.
    QCoro::Task<bool> removeCustomContentAction(QString id, DiscoverSurface surface);

private:
    void setWorkspace(const ExpressionWorkspace& workspace);
    QDateTime now() const;

    AppState* m_hub = nullptr;
    Dependencies m_dependencies;
    bool m_startupPending = false;
};

} // namespace venkal
