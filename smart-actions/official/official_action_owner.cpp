#include "smart-actions/official/official_action_owner.h"

#include "app/actions/official_action_states.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "catalog/official_structured_result.h"
#include "markdown-converter/local_content_action_result.h"
#include "content-actions/content_action_configuration.h"

#include <QJsonObject>

namespace venkal {

std::optional<OfficialActionOwner> OfficialActionOwner::derive(
    const QString& officialID, const ExpressionWorkspace& workspace, const std::optional<OfficialCatalog>& catalog)
{
    const AddedOfficialItem* item = workspace.discover.addedItem(officialID);
    if (!item || item->needsReAdd || !item->isEnabled)
        return std::nullopt;
    const ContentActionConfiguration configuration = ContentActionConfiguration::of(workspace);
    const ContentActionDefinition* definition = nullptr;
    for (const ContentActionDefinition& candidate : configuration.customActions)
        if (candidate.id == officialID)
            definition = &candidate;
    if (!definition || !definition->isEnabled || configuration.hiddenActionIDs.contains(officialID))
        return std::nullopt;
    if (!catalog)
        return std::nullopt;
    const OfficialCatalogEntry* entry = catalog->entry(officialID);
    if (!entry || entry->host != QLatin1String("smart_actions"))
        return std::nullopt;
    const bool local = LocalContentActionExecutor::actionIDs().contains(officialID);
    if (local && !catalog->supportsLocalActionAuthorization())
        return std::nullopt;
    const bool structured = OfficialStructuredResult::actionIDs().contains(officialID);
    if (structured && !catalog->supportsOfficialResultV3())
        return std::nullopt;

    OfficialActionOwner owner;
    owner.definition = *definition;
    owner.parameters = item->parameters;
    owner.entryVersion = entry->version;
    owner.entryParameters = entry->parameters;
    owner.entryKind = entry->kind;
    owner.slotKind = entry->slotKind;
    owner.localAuthorization = local;
    if (structured)
        owner.resultVersion = 3;
    else if (officialID == QLatin1String("official.smart_reply") && catalog->capabilitiesConfirmed && catalog->capabilities
        && catalog->capabilities->officialResultVersions.contains(2))
        owner.resultVersion = 2;
    return owner;
}

bool OfficialActionOwner::workspaceDidChange(
    OfficialActionLifetime& lifetime, const ExpressionWorkspace& workspace, const std::optional<OfficialCatalog>& catalog)
{
    if (!lifetime.owner || !lifetime.owner->canConvert<OfficialActionOwner>())
        return false;
    const OfficialActionOwner current = lifetime.owner->value<OfficialActionOwner>();
    const auto derived = derive(current.definition.id, workspace, catalog);
    if (derived && *derived == current)
        return false;
    lifetime.generation = QUuid::createUuid();
    lifetime.presentation.reset();
    lifetime.owner.reset();
    return true;
}

} // namespace venkal
