#pragma once

#include "app/catalog/official_catalog.h"
#include "app/localization/interface_language.h"
#include "app/storage/raw_value_enum.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// The Discover page's filter chips, in chip order.
enum class DiscoverCategory { all, smartActions, voiceTranslation, extensions, agents };
template <> struct RawValueTable<DiscoverCategory> {
    static constexpr std::array<const char*, 5> names { "all", "smart_actions", "voice_translation", "extensions", "agents" };
};

// The page's sections, by where an entry lives in the application, in section order.
enum class DiscoverGroup { smartActions, voiceTranslation, agents };
template <> struct RawValueTable<DiscoverGroup> {
    static constexpr std::array<const char*, 3> names { "smartActions", "voiceTranslation", "agents" };
};
// The group of a catalog host ("smart_actions", "voice_translation", "standalone"; exact).
std::optional<DiscoverGroup> discoverGroup(const QString& host);

struct DiscoverSection {
    DiscoverGroup group = DiscoverGroup::smartActions;
    QList<OfficialCatalogEntry> entries;
    bool operator==(const DiscoverSection&) const = default;
};

namespace DiscoverPresentation {
// The sections a category shows: every entry while Discover is on, else only the added ones;
// catalog order within each group, no empty section, entries of no group left out.
QList<DiscoverSection> sections(const OfficialCatalog& catalog, DiscoverCategory category, const QSet<QString>& addedIDs);
} // namespace DiscoverPresentation

namespace OfficialItemIcon {
// The item's symbol name from a fixed table; "puzzlepiece.extension" for any other id.
QString systemImageName(const QString& officialID);
} // namespace OfficialItemIcon

namespace DiscoverRetirementCopy {
// The names joined with ", " and the withdrawal sentence of the language.
QString notice(const QStringList& names, InterfaceLanguage language);
} // namespace DiscoverRetirementCopy

} // namespace venkal
