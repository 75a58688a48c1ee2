#include "catalog/discover_presentation.h"

#include <QHash>

namespace venkal {

std::optional<DiscoverGroup> discoverGroup(const QString& host)
{
    if (host == QLatin1String("smart_actions"))
        return DiscoverGroup::smartActions;
    if (host == QLatin1String("voice_translation"))
        return DiscoverGroup::voiceTranslation;
    if (host == QLatin1String("standalone"))
        return DiscoverGroup::agents;
    return std::nullopt;
}

namespace {

bool discoverCategoryShows(DiscoverCategory category, DiscoverGroup group)
{
    switch (category) {
    case DiscoverCategory::all: return true;
    case DiscoverCategory::smartActions: return group == DiscoverGroup::smartActions;
    case DiscoverCategory::voiceTranslation: return group == DiscoverGroup::voiceTranslation;
    case DiscoverCategory::extensions: return group != DiscoverGroup::agents;
    case DiscoverCategory::agents: return group == DiscoverGroup::agents;
    }
    return false;
}

} // namespace

QList<DiscoverSection> DiscoverPresentation::sections(
    const OfficialCatalog& catalog, DiscoverCategory category, const QSet<QString>& addedIDs)
{
    QList<DiscoverSection> sections;
    for (const DiscoverGroup group : allCases<DiscoverGroup>()) {
        if (!discoverCategoryShows(category, group))
            continue;
        DiscoverSection section { group, {} };
        for (const OfficialCatalogEntry& entry : catalog.entries)
            if ((catalog.discoverEnabled || addedIDs.contains(entry.id)) && discoverGroup(entry.host) == group)
                section.entries.append(entry);
        if (!section.entries.isEmpty())
            sections.append(std::move(section));
    }
    return sections;
}

QString OfficialItemIcon::systemImageName(const QString& officialID)
{
    static const QHash<QString, QString> symbols {
        { QStringLiteral("official.smart_reply"), QStringLiteral("arrowshape.turn.up.left") },
        { QStringLiteral("official.expand"), QStringLiteral("arrow.up.left.and.arrow.down.right") },
        { QStringLiteral("official.shorten"), QStringLiteral("arrow.down.right.and.arrow.up.left") },
        { QStringLiteral("official.writing_check"), QStringLiteral("checkmark.seal") },
        { QStringLiteral("official.tone"), QStringLiteral("theatermasks") },
        { QStringLiteral("official.prompt"), QStringLiteral("text.bubble") },
        { QStringLiteral("official.voice_translation.learning"), QStringLiteral("character.book.closed") },
        { QStringLiteral("official.agent.voice_prompt"), QStringLiteral("waveform") },
        { QStringLiteral("official.agent.email_writer"), QStringLiteral("envelope") },
    };
    return symbols.value(officialID, QStringLiteral("puzzlepiece.extension"));
}

QString DiscoverRetirementCopy::notice(const QStringList& names, InterfaceLanguage language)
{
    return names.join(QStringLiteral(", "))
        + interface_language::textInRow(language,
            { " is no longer available. It was removed from your extensions.",
                " ya no está disponible. Se quitó de tus extensiones.",
                " ist nicht mehr verfügbar. Die Erweiterung wurde entfernt.",
                " n’est plus disponible. L’extension a été retirée.",
                " já não está disponível. Foi removida das tuas extensões.", " 已下线，已从你的扩展中移除。",
                " は提供を終了しました。拡張機能から削除されました。", " 제공이 종료되었습니다. 확장 기능에서 제거되었습니다." });
}

} // namespace venkal
