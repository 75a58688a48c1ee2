#pragma once

#include "app/storage/raw_value_enum.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace venkal {

// The language of the interface texts. The stored form is the case name.
enum class InterfaceLanguage { english, spanish, german, french, portuguese, chinese, japanese, korean };

template <> struct RawValueTable<InterfaceLanguage> {
    static constexpr std::array<const char*, 8> names { "english", "spanish", "german", "french", "portuguese",
        "chinese", "japanese", "korean" };
};

// The localization catalog's text for an English source text in one of the six catalog
// languages (its exact entry, else the first template that renders it), or nothing. The
// shared catalog stands behind VenkalCopy; a hook given to it replaces the catalog.
using LocalizedTextLookup = std::function<std::optional<QString>(const QString& english, InterfaceLanguage)>;

namespace interface_language {

// The interface language a system language identifier stands for: trimmed, "_" read as
// "-", lower-cased, judged by its first non-empty subtag ("-en" is English). Nothing for
// other languages.
std::optional<InterfaceLanguage> matchedSystemLanguage(const QString& identifier);

// The language's usual region locale ("en-US", "es-ES", ... "ko-KR"), where a locale is needed
// and the system gives none with a region.
QString regionDefaultLocale(InterfaceLanguage language);

// The first identifier of the list, unchanged, that names an interface language.
std::optional<QString> firstSupportedPreferredLanguageIdentifier(const QStringList& identifiers);

// The text of a Chinese and English pair in a language, as VenkalCopy::text resolves it.
QString localized(InterfaceLanguage language, const QString& chinese, const QString& english);

// A language's text from a row of eight UTF-8 texts in the order of the languages (English,
// Spanish, German, French, Portuguese, Chinese, Japanese, Korean).
QString textInRow(InterfaceLanguage language, const std::array<const char*, 8>& row);

} // namespace interface_language

} // namespace venkal
