#include "catalog/studio_discover_view_model.h"

#include "app/localization/venkal_copy.h"

namespace venkal {

QSet<QString> StudioDiscoverViewModel::functionalAddedIDs(const DiscoverState& state)
{
    QSet<QString> ids;
    for (auto item = state.added.cbegin(); item != state.added.cend(); ++item)
        if (!item->needsReAdd)
            ids.insert(item.key());
    return ids;
}

bool StudioDiscoverViewModel::showsCatalogError(bool loadFailed, const OfficialCatalog* cachedCatalog)
{
    return loadFailed && !cachedCatalog;
}

std::optional<DiscoverAddFeedback> StudioDiscoverViewModel::feedback(DiscoverAddResult result)
{
    switch (result) {
    case DiscoverAddResult::added: return std::nullopt;
    case DiscoverAddResult::catalogPaused: return DiscoverAddFeedback::paused;
    case DiscoverAddResult::invalidConfiguration: return DiscoverAddFeedback::invalidConfiguration;
    case DiscoverAddResult::noLongerAvailable: return DiscoverAddFeedback::noLongerAvailable;
    case DiscoverAddResult::failed: return DiscoverAddFeedback::retry;
    }
    return DiscoverAddFeedback::retry;
}

DiscoverAddResult StudioDiscoverViewModel::result(DiscoverAddFeedback feedback)
{
    switch (feedback) {
    case DiscoverAddFeedback::paused: return DiscoverAddResult::catalogPaused;
    case DiscoverAddFeedback::invalidConfiguration: return DiscoverAddResult::invalidConfiguration;
    case DiscoverAddFeedback::noLongerAvailable: return DiscoverAddResult::noLongerAvailable;
    case DiscoverAddFeedback::retry: return DiscoverAddResult::failed;
    }
    return DiscoverAddResult::failed;
}

DiscoverCardState StudioDiscoverViewModel::cardState(const QString& officialID, const DiscoverState& state)
{
    const auto item = state.added.constFind(officialID);
    return item != state.added.cend() && !item->needsReAdd ? DiscoverCardState::added : DiscoverCardState::add;
}

namespace {

// The smart-actions title is the Studio's own word in every language, never the catalog's.
QString studioSmartActionsTitle(InterfaceLanguage language)
{
    return interface_language::textInRow(language,
        { "Smart Actions", "Acciones IA", "KI-Aktionen", "Actions IA", "Ações IA", "智能操作", "AIアクション",
            "스마트 액션" });
}

} // namespace

QString StudioDiscoverViewModel::categoryTitle(DiscoverCategory category, InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    switch (category) {
    case DiscoverCategory::all: return copy.text(QStringLiteral("全部"), QStringLiteral("All"));
    case DiscoverCategory::smartActions: return groupTitle(DiscoverGroup::smartActions, language);
    case DiscoverCategory::voiceTranslation: return groupTitle(DiscoverGroup::voiceTranslation, language);
    case DiscoverCategory::extensions: return copy.text(QStringLiteral("扩展"), QStringLiteral("Extensions"));
    case DiscoverCategory::agents: return groupTitle(DiscoverGroup::agents, language);
    }
    return QString();
}

QString StudioDiscoverViewModel::groupTitle(DiscoverGroup group, InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    switch (group) {
    case DiscoverGroup::smartActions: return studioSmartActionsTitle(language);
    case DiscoverGroup::voiceTranslation: return copy.text(QStringLiteral("语音翻译"), QStringLiteral("Voice Translation"));
    case DiscoverGroup::agents: return copy.text(QStringLiteral("Agents"), QStringLiteral("Agents"));
    }
    return QString();
}

} // namespace venkal
