#pragma once

#include "app/catalog/official_catalog.h"
#include "app/home/discover_state.h"
#include "app/localization/interface_language.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace venkal {

struct ExpressionAgent;

// One added official item on the Mine page.
struct MineRow {
    QString id;  // the official id, also the row's source
    QString title;
    QString systemImageName;
    bool needsReAdd = false;
    std::optional<QString> shortcutText;  // agent rows with an assistant
    std::optional<QString> parameterSummary;  // agent rows
    QString summary;
    bool isAgent = false;
    QStringList footerItems;

    QString officialID() const { return id; }
    bool operator==(const MineRow&) const = default;
};

struct MineSection {
    enum class Kind { officialAgents, extensions, customAgents };
    Kind kind = Kind::customAgents;
    QList<QUuid> agentIDs;  // customAgents only
    QList<MineRow> rows;  // the official kinds only
    bool isCollapsedByDefault = false;
    bool operator==(const MineSection&) const = default;
};

enum class MineEditDestination { agent, learningExtension, item, removeOnly };

struct MineEditTarget {
    OfficialCatalogEntry entry;
    MineEditDestination destination = MineEditDestination::item;
    QString id() const { return entry.id; }
};

// The Mine page's texts of one language.
struct StudioMineCopy {
    InterfaceLanguage language;
    QString shortcutNotSet() const;
};

// The Mine page's rules, pure: sections and rows from the stored state, their titles, and the
// editor a row opens.
namespace StudioMineViewModel {
// Rows by `addedAt`, then official id; agents first, extensions, then the custom assistants
// (always there).
QList<MineSection> sections(const QList<QUuid>& customAgentIDs, const DiscoverState& discover,
    const QList<ExpressionAgent>& officialAgents, InterfaceLanguage language);
// Every declared key of the validated selection, "key: value" joined with " · "; none for an
// entry that declares nothing.
std::optional<QString> parameterSummary(
    const OfficialCatalogEntry& entry, const OfficialParameterSelectionMap& saved, InterfaceLanguage language);
std::optional<MineEditDestination> editDestination(const MineRow& row, const OfficialCatalogEntry* entry);
QString sectionTitle(MineSection::Kind kind, InterfaceLanguage language);
}  // namespace StudioMineViewModel

}  // namespace venkal
