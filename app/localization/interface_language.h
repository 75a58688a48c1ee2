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

namespace interface_language {

// The interface language a system language identifier stands for: trimmed, "_" read as
// "-", lower-cased, judged by its primary subtag. Nothing for other languages.
std::optional<InterfaceLanguage> matchedSystemLanguage(const QString& identifier);

// The first identifier of the list, unchanged, that names an interface language.
std::optional<QString> firstSupportedPreferredLanguageIdentifier(const QStringList& identifiers);

} // namespace interface_language

// The localization catalog's text for an English source text in one of the six catalog
// languages (its exact entry, else the first template that renders it), or nothing. The
// catalog lives with the localization service; code that shows texts takes it as this hook.
using LocalizedTextLookup = std::function<std::optional<QString>(const QString& english, InterfaceLanguage)>;

// The text of an (English, Chinese) pair in a language: English and Chinese take their own
// text, the other six the catalog's, else the English text.
QString localizedPair(const QString& english, const QString& chinese, InterfaceLanguage language,
    const LocalizedTextLookup& catalog = {});

} // namespace venkal
