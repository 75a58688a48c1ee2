#pragma once

#include "app/catalog/official_catalog.h"
#include "app/home/discover_state.h"
#include "app/localization/interface_language.h"
#include "content-actions/content_action_definition.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// Where a content action comes from, as its badge says.
enum class ContentActionSource { builtIn, official, custom };

// What one row of the content-action settings list may do.
struct ActionRowModel {
    ContentActionSource source = ContentActionSource::builtIn;
    bool canRemove = false;
    bool canEditInstruction = false;
    bool canEditParameters = false;
    bool canDuplicate = false;
    std::optional<QString> parameterSummary;

    bool operator==(const ActionRowModel&) const = default;
};

// The pure presentation rules of the content-action settings list and of the official
// smart-action picker: a row's source and commands, the one-line summary of an official
// action's saved parameters, and the catalog entries the picker offers. No state; every
// operation reads only its arguments (linear scans of the cached catalog, nothing cached).
struct ContentActionSettingsViewModel {
    ActionRowModel rowModel(const ContentActionDefinition& definition, const DiscoverState& discover, InterfaceLanguage language) const;
    QString sourceBadge(ContentActionSource source, InterfaceLanguage language) const;
    // The first entry of the cached catalog with this id; none without a catalog or a match.
    std::optional<OfficialCatalogEntry> catalogEntry(const QString& actionID, const DiscoverState& discover) const;
    // The saved (else default) value of each declared parameter, "key: value" joined by " · ";
    // none for an entry that declares none.
    std::optional<QString> parameterSummary(
        const OfficialCatalogEntry& entry, const DiscoverState& discover, InterfaceLanguage language) const;
    // The catalog's summary of the entry in the interface language; none without one.
    std::optional<QString> catalogSummary(const QString& actionID, const DiscoverState& discover, InterfaceLanguage language) const;
    // The smart-action entries of the catalog (every one while Discover is on, else only the
    // added ones that need no adding again), in catalog order.
    QList<OfficialCatalogEntry> pickerEntries(const OfficialCatalog& catalog, const DiscoverState& discover) const;
};

} // namespace venkal
