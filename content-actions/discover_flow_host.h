#pragma once

#include "app/localization/interface_language.h"
#include "content-actions/content_action_configuration.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

class AnalyticsService;
class HubUserDataState;

// How adding an item to the workspace ended.
enum class DiscoverAddResult { added, catalogPaused, invalidConfiguration, noLongerAvailable, failed };

namespace discover_add_copy {
// The text the calling view shows for a result; none for `added`.
std::optional<QString> failureMessage(DiscoverAddResult result, InterfaceLanguage language);
} // namespace discover_add_copy

// Where the user acted, as analytics names it.
enum class DiscoverSurface {
    studioDiscover,
    studioMine,
    extensionDetail,
    smartActionsEditor,
    voiceTranslationEditor,
    agentEditor,
    hudSettings,
    catalogRetired,
};
QString discoverSurfaceName(DiscoverSurface surface);

// The Discover feature's operations on the workspace that the Smart Actions list and panel
// use. This build holds its custom-action half: creating, duplicating and removing the user's
// own actions. The official catalog's items are not added here yet, so their removal and the
// panel's parameter edits of them answer false and change nothing. GUI thread only.
class DiscoverFlowHost {
public:
    DiscoverFlowHost(HubUserDataState& userData, AnalyticsService& analytics);

    // Saves the definition over the custom action with its id, else creates it (at most 20
    // of the user's own). Never takes an official action's id.
    QCoro::Task<DiscoverAddResult> createCustomContentAction(ContentActionDefinition definition, DiscoverSurface surface);
    // Creates a copy under an id reserved for `key` ("custom." and a new lower-case UUID): a
    // request repeated after a failure reuses the id, so it cannot leave two copies.
    QCoro::Task<DiscoverAddResult> duplicateCustomContentAction(
        QString key, std::function<ContentActionDefinition(const QString& id)> make);
    // True when a custom action (never an official one) was removed.
    QCoro::Task<bool> removeCustomContentAction(QString id, DiscoverSurface surface);
    QCoro::Task<bool> removeOfficialItem(QString id, DiscoverSurface surface);
    bool stageOfficialHUDParameterEdit(const QString& id, const QJsonObject& parameters, bool isBusy);

    // Reports a change of the configuration as the Smart Actions list's change record
    // ("content_action_configuration_changed").
    void contentActionConfigurationDidChange(const QString& changeKind, const std::optional<QString>& officialActionID);

private:
    HubUserDataState& m_userData;
    AnalyticsService& m_analytics;
    QSet<QString> m_inFlightKeys;
    QHash<QString, QString> m_pendingDuplicateActionIDs;
};

} // namespace venkal
