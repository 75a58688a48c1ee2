#include "app/localization/interface_language.h"

namespace venkal {

namespace interface_language {

std::optional<InterfaceLanguage> matchedSystemLanguage(const QString& identifier)
{
    const QString normalized = identifier.trimmed().replace(QLatin1Char('_'), QLatin1Char('-')).toLower();
    const QString primary = normalized.section(QLatin1Char('-'), 0, 0);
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

std::optional<QString> firstSupportedPreferredLanguageIdentifier(const QStringList& identifiers)
{
    for (const QString& identifier : identifiers) {
        if (matchedSystemLanguage(identifier))
            return identifier;
    }
    return std::nullopt;
}

} // namespace interface_language

QString localizedPair(
    const QString& english, const QString& chinese, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    if (language == InterfaceLanguage::english)
        return english;
    if (language == InterfaceLanguage::chinese)
        return chinese;
    if (catalog) {
        if (auto text = catalog(english, language))
            return *text;
    }
    return english;
}

} // namespace venkal
