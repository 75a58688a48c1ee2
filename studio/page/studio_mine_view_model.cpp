#include "studio/page/studio_mine_view_model.h"

#include "app/assistants/agents/expression_agent.h"
#include "catalog/discover_presentation.h"
#include "catalog/official_parameter_labels.h"
#include "catalog/official_parameter_selection.h"
#include "catalog/studio_discover_view_model.h"
#include "smart-actions/panel/smart_processing_action.h"
#include "studio/page/studio_card_rules.h"

#include <QHash>

#include <algorithm>
#include <climits>

namespace venkal {

QString StudioMineCopy::shortcutNotSet() const
{
    return interface_language::localized(language, QString::fromUtf8("未设置"), QStringLiteral("Not set"));
}

namespace StudioMineViewModel {

namespace {

QString mineFallbackTitle(InterfaceLanguage language)
{
    return interface_language::localized(language, QString::fromUtf8("扩展"), QStringLiteral("Extension"));
}

QString mineOffLabel(InterfaceLanguage language)
{
    return interface_language::localized(language, QString::fromUtf8("关闭"), QStringLiteral("Off"));
}

QString mineRowTitle(const OfficialCatalogEntry* entry, InterfaceLanguage language)
{
    if (entry) {
        if (const std::optional<OfficialCatalogCopy> copy = entry->localizedCopy(OfficialCatalog::languageCode(language))) {
            const QString name = copy->name.trimmed();
            if (!name.isEmpty())
                return name;
        }
    }
    return mineFallbackTitle(language);
}

}  // namespace

QList<MineSection> sections(const QList<QUuid>& customAgentIDs, const DiscoverState& discover,
    const QList<ExpressionAgent>& officialAgents, InterfaceLanguage language)
{
    QHash<QString, const OfficialCatalogEntry*> entries;
    if (discover.cachedCatalog) {
        for (const OfficialCatalogEntry& entry : discover.cachedCatalog->entries) {
            if (!entries.contains(entry.id))
                entries.insert(entry.id, &entry);
        }
    }
    QHash<QString, const ExpressionAgent*> agents;
    for (const ExpressionAgent& agent : officialAgents) {
        if (agent.officialAgentID && !agents.contains(*agent.officialAgentID))
            agents.insert(*agent.officialAgentID, &agent);
    }
    QList<const AddedOfficialItem*> ordered;
    ordered.reserve(discover.added.size());
    for (const AddedOfficialItem& item : discover.added)
        ordered.append(&item);
    std::sort(ordered.begin(), ordered.end(), [](const AddedOfficialItem* a, const AddedOfficialItem* b) {
        if (a->addedAt != b->addedAt)
            return a->addedAt < b->addedAt;
        return a->officialID < b->officialID;
    });

    QList<MineRow> agentRows;
    QList<MineRow> extensionRows;
    const StudioMineCopy copy { language };
    for (const AddedOfficialItem* item : ordered) {
        const OfficialCatalogEntry* entry = entries.value(item->officialID);
        MineRow row;
        row.id = item->officialID;
        row.title = mineRowTitle(entry, language);
        row.systemImageName = OfficialItemIcon::systemImageName(item->officialID);
        row.needsReAdd = item->needsReAdd;
        if (!entry) {
            if (!item->isEnabled)
                row.footerItems.append(mineOffLabel(language));
            extensionRows.append(row);
            continue;
        }
        if (const std::optional<OfficialCatalogCopy> entryCopy = entry->localizedCopy(OfficialCatalog::languageCode(language)))
            row.summary = entryCopy->summary.trimmed();
        if (entry->slotKind == QLatin1String("official_agent")) {
            row.isAgent = true;
            if (const ExpressionAgent* agent = agents.value(item->officialID)) {
                if (!agent->shortcut.isOff())
                    row.footerItems.append(agent->shortcut.displayString());
                row.footerItems.append(venkal::title(agent->flowKind(), language));
                row.footerItems.append(studioCardUsageLabel(int(std::clamp<qint64>(agent->usageCount, INT_MIN, INT_MAX)), language));
                row.shortcutText = agent->shortcut.isOff() ? copy.shortcutNotSet() : agent->shortcut.displayString();
            }
            row.parameterSummary = parameterSummary(*entry, item->parameters, language);
            agentRows.append(row);
            continue;
        }
        if (const std::optional<DiscoverGroup> group = discoverGroup(entry->host))
            row.footerItems.append(StudioDiscoverViewModel::groupTitle(*group, language));
        if (entry->beta)
            row.footerItems.append(interface_language::localized(language, QStringLiteral("Beta"), QStringLiteral("Beta")));
        if (!item->isEnabled)
            row.footerItems.append(mineOffLabel(language));
        extensionRows.append(row);
    }

    QList<MineSection> result;
    if (!agentRows.isEmpty())
        result.append(MineSection { MineSection::Kind::officialAgents, {}, agentRows, false });
    if (!extensionRows.isEmpty())
        result.append(MineSection { MineSection::Kind::extensions, {}, extensionRows, false });
    result.append(MineSection { MineSection::Kind::customAgents, customAgentIDs, {}, false });
    return result;
}

std::optional<QString> parameterSummary(
    const OfficialCatalogEntry& entry, const OfficialParameterSelectionMap& saved, InterfaceLanguage language)
{
    if (entry.parameters.isEmpty())
        return std::nullopt;
    const OfficialParameterSelectionMap selection = discover_items::normalizeExplanationLanguage(
        OfficialParameterSelection::validated(entry, saved), entry.id);
    QStringList parts;
    for (const OfficialCatalogParameter& parameter : entry.parameters) {
        const auto found = selection.constFind(parameter.key);
        if (found == selection.constEnd())
            continue;
        const QString value = std::holds_alternative<bool>(*found)
            ? (std::get<bool>(*found) ? QStringLiteral("true") : QStringLiteral("false"))
            : std::get<QString>(*found);
        parts.append(OfficialParameterLabels::keyLabel(parameter.key, language) + QStringLiteral(": ")
            + OfficialParameterLabels::valueLabel(value, parameter.key, language));
    }
    return parts.join(QString::fromUtf8(" · "));
}

std::optional<MineEditDestination> editDestination(const MineRow& row, const OfficialCatalogEntry* entry)
{
    if (!entry)
        return MineEditDestination::removeOnly;
    if (row.needsReAdd)
        return MineEditDestination::item;
    if (entry->slotKind == QLatin1String("official_agent"))
        return MineEditDestination::agent;
    if (row.id == QLatin1String(discover_items::learningExtensionID))
        return MineEditDestination::learningExtension;
    return MineEditDestination::item;
}

QString sectionTitle(MineSection::Kind kind, InterfaceLanguage language)
{
    switch (kind) {
    case MineSection::Kind::officialAgents:
        return interface_language::localized(language, QString::fromUtf8("官方 Agents"), QStringLiteral("Official Agents"));
    case MineSection::Kind::extensions:
        return interface_language::localized(language, QString::fromUtf8("扩展"), QStringLiteral("Extensions"));
    case MineSection::Kind::customAgents:
        return interface_language::localized(language, QString::fromUtf8("自定义 Agents"), QStringLiteral("Custom Agents"));
    }
    return {};
}

}  // namespace StudioMineViewModel

}  // namespace venkal
