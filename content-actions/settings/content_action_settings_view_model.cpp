#include "content-actions/settings/content_action_settings_view_model.h"

#include "app/localization/venkal_copy.h"
#include "catalog/discover_presentation.h"
#include "catalog/official_parameter_labels.h"
#include "catalog/official_parameter_selection.h"
#include "catalog/studio_discover_view_model.h"

namespace venkal {

ActionRowModel ContentActionSettingsViewModel::rowModel(
    const ContentActionDefinition& definition, const DiscoverState& discover, InterfaceLanguage language) const
{
    ActionRowModel row;
    switch (definition.origin) {
    case ContentActionOrigin::builtIn:
        row.source = ContentActionSource::builtIn;
        row.canDuplicate = true;
        break;
    case ContentActionOrigin::custom:
    case ContentActionOrigin::connector:
        row.source = ContentActionSource::custom;
        row.canRemove = true;
        row.canEditInstruction = true;
        break;
    case ContentActionOrigin::official:
        row.source = ContentActionSource::official;
        row.canRemove = true;
        if (const std::optional<OfficialCatalogEntry> entry = catalogEntry(definition.id, discover)) {
            row.canEditParameters = !entry->parameters.isEmpty();
            row.parameterSummary = parameterSummary(*entry, discover, language);
        }
        break;
    }
    return row;
}

QString ContentActionSettingsViewModel::sourceBadge(ContentActionSource source, InterfaceLanguage language) const
{
    const VenkalCopy copy(language);
    switch (source) {
    case ContentActionSource::builtIn: return copy.text(QStringLiteral("内置"), QStringLiteral("Built-in"));
    case ContentActionSource::official: return copy.text(QStringLiteral("官方"), QStringLiteral("Official"));
    case ContentActionSource::custom: return copy.text(QStringLiteral("自定义"), QStringLiteral("Custom"));
    }
    return {};
}

std::optional<OfficialCatalogEntry> ContentActionSettingsViewModel::catalogEntry(
    const QString& actionID, const DiscoverState& discover) const
{
    if (!discover.cachedCatalog)
        return std::nullopt;
    for (const OfficialCatalogEntry& entry : discover.cachedCatalog->entries) {
        if (entry.id == actionID)
            return entry;
    }
    return std::nullopt;
}

std::optional<QString> ContentActionSettingsViewModel::parameterSummary(
    const OfficialCatalogEntry& entry, const DiscoverState& discover, InterfaceLanguage language) const
{
    if (entry.parameters.isEmpty())
        return std::nullopt;
    const auto added = discover.added.constFind(entry.id);
    const OfficialParameterSelectionMap saved = added != discover.added.constEnd() ? added->parameters : OfficialParameterSelectionMap {};
    const OfficialParameterSelectionMap normalized
        = discover_items::normalizeExplanationLanguage(OfficialParameterSelection::validated(entry, saved), entry.id);
    QStringList parts;
    for (const OfficialCatalogParameter& parameter : entry.parameters) {
        const OfficialParameterValue value = normalized.value(parameter.key, parameter.typedDefault);
        const QString text = std::holds_alternative<bool>(value)
            ? (std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false"))
            : std::get<QString>(value);
        parts << OfficialParameterLabels::keyLabel(parameter.key, language) + QStringLiteral(": ")
                + OfficialParameterLabels::valueLabel(text, parameter.key, language);
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<QString> ContentActionSettingsViewModel::catalogSummary(
    const QString& actionID, const DiscoverState& discover, InterfaceLanguage language) const
{
    const std::optional<OfficialCatalogEntry> entry = catalogEntry(actionID, discover);
    if (!entry)
        return std::nullopt;
    const std::optional<OfficialCatalogCopy> copy = entry->localizedCopy(OfficialCatalog::languageCode(language));
    return copy ? std::optional<QString>(copy->summary) : std::nullopt;
}

QList<OfficialCatalogEntry> ContentActionSettingsViewModel::pickerEntries(const OfficialCatalog& catalog, const DiscoverState& discover) const
{
    const QSet<QString> added = StudioDiscoverViewModel::functionalAddedIDs(discover);
    for (const DiscoverSection& section : DiscoverPresentation::sections(catalog, DiscoverCategory::extensions, added)) {
        if (section.group == DiscoverGroup::smartActions)
            return section.entries;
    }
    return {};
}

} // namespace venkal
