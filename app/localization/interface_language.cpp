#include "app/localization/interface_language.h"

#include "app/localization/venkal_copy.h"

namespace venkal {

namespace interface_language {

std::optional<InterfaceLanguage> matchedSystemLanguage(const QString& identifier)
{
    const QString normalized = identifier.trimmed().replace(QLatin1Char('_'), QLatin1Char('-')).toLower();
    const QStringList pieces = normalized.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    const QString& primary = pieces.first();
    struct Match {
        const char* subtag;
        InterfaceLanguage language;
    };
    static constexpr Match matches[] = {
        { "en", InterfaceLanguage::english },
        { "es", InterfaceLanguage::spanish },
        { "de", InterfaceLanguage::german },
        { "fr", InterfaceLanguage::french },
        { "pt", InterfaceLanguage::portuguese },
        { "zh", InterfaceLanguage::chinese },
        { "ja", InterfaceLanguage::japanese },
        { "ko", InterfaceLanguage::korean },
    };
    for (const Match& match : matches) {
        if (primary == QLatin1String(match.subtag))
            return match.language;
    }
    return std::nullopt;
}

QString regionDefaultLocale(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::english:
        return QStringLiteral("en-US");
    case InterfaceLanguage::spanish:
        return QStringLiteral("es-ES");
    case InterfaceLanguage::german:
        return QStringLiteral("de-DE");
    case InterfaceLanguage::french:
        return QStringLiteral("fr-FR");
    case InterfaceLanguage::portuguese:
        return QStringLiteral("pt-PT");
    case InterfaceLanguage::chinese:
        return QStringLiteral("zh-CN");
    case InterfaceLanguage::japanese:
        return QStringLiteral("ja-JP");
    case InterfaceLanguage::korean:
        return QStringLiteral("ko-KR");
    }
    return QStringLiteral("en-US");
}

std::optional<QString> firstSupportedPreferredLanguageIdentifier(const QStringList& identifiers)
{
    for (const QString& identifier : identifiers) {
        if (matchedSystemLanguage(identifier))
            return identifier;
    }
    return std::nullopt;
}

QString localized(InterfaceLanguage language, const QString& chinese, const QString& english)
{
    return VenkalCopy(language).text(chinese, english);
}

QString textInRow(InterfaceLanguage language, const std::array<const char*, 8>& row)
{
    static_assert(static_cast<size_t>(InterfaceLanguage::korean) == 7, "rows follow the order of the languages");
    return QString::fromUtf8(row.at(static_cast<size_t>(language)));
}

} // namespace interface_language

} // namespace venkal
