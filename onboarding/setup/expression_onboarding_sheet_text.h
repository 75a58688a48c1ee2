#pragma once

#include "app/localization/interface_language.h"

#include <QString>

#include <array>

#include <optional>

namespace venkal::expression_onboarding_text {

// The sheet's own look-up of a Chinese and English pair: English and Chinese directly; the six
// other languages from the catalog's exact entry, then the sheet's fallback tables, then the
// catalog's templates, else the English text.
QString text(InterfaceLanguage language, const QString& chinese, const QString& english);

// The sheet's fallback translation of an English text: a sentence around a shortcut first,
// then the language's table; none for English, Chinese and texts without a row.
std::optional<QString> localizedOnboardingText(const QString& english, InterfaceLanguage language);
// The four sentences around a shortcut's display text, in their order; the first whose fixed
// start and end the text has decides (overlapping ends leave the shortcut empty).
std::optional<QString> localizedOnboardingDynamicText(const QString& english, InterfaceLanguage language);

// A text held in the eight interface languages, in their order: English, Spanish, German,
// French, Portuguese, Chinese, Japanese, Korean; and its text in one of them.
using LanguageRow = std::array<const char*, 8>;
QString inLanguage(const LanguageRow& texts, InterfaceLanguage language);

// The number of rows each fallback table holds.
qsizetype fallbackRowCount();

} // namespace venkal::expression_onboarding_text
