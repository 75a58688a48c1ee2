#pragma once

#include "app/settings/translation_target_language.h"

#include <QString>

#include <optional>

namespace venkal::ContentActionSourceLanguage {

// The language a text is written in, as a translation target; none when unknown. The
// recognizer's top language decides when it holds at least half of the text; otherwise the
// script of the text (kana, hangul, cyrillic, ideographs) decides, and where even that finds
// nothing the recognizer's guess stands for texts of 12 characters or more.
std::optional<TranslationTargetLanguage> detect(const QString& text);

// The script fallback alone.
std::optional<TranslationTargetLanguage> scriptLanguage(const QString& text);

} // namespace venkal::ContentActionSourceLanguage
