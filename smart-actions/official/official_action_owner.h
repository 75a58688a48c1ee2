#pragma once

#include "app/catalog/official_catalog.h"
#include "content-actions/content_action_definition.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <optional>

namespace venkal {

struct ExpressionWorkspace;
struct OfficialActionLifetime;

// The configuration an official run started from. A run stays current only while the owner
// derived from the workspace equals it: disabling, hiding or removing the action, editing its
// saved parameters or a new catalog entry version all make it differ.
struct OfficialActionOwner {
    ContentActionDefinition definition;
    QMap<QString, OfficialParameterValue> parameters; // saved with the added item
    qint64 entryVersion = 0;
    QList<OfficialCatalogParameter> entryParameters;
    QString entryKind;
    QString slotKind;
    // 3 for structured-result actions; 2 for smart reply when the catalog confirms it.
    std::optional<qint64> resultVersion;
    bool localAuthorization = false; // runs on this computer once the backend approved it

    // None unless the item is added (enabled, not needing re-adding), its definition is an
    // enabled, visible custom action, the cached catalog lists it for Smart Actions, and the
    // confirmed capabilities cover what a local or structured action needs.
    static std::optional<OfficialActionOwner> derive(
        const QString& officialID, const ExpressionWorkspace& workspace, const std::optional<OfficialCatalog>& catalog);

    // The lifetime follows the workspace: when the derived owner differs or is gone, a new
    // generation and no presentation or owner; true when the run was dropped.
    static bool workspaceDidChange(
        OfficialActionLifetime& lifetime, const ExpressionWorkspace& workspace, const std::optional<OfficialCatalog>& catalog);

    bool operator==(const OfficialActionOwner&) const = default;
};

} // namespace venkal

Q_DECLARE_METATYPE(venkal::OfficialActionOwner)
