#include "content-actions/content_action_source_language.h"

#include "content-actions/content_readers_library.h"
#include "app/localization/text_characters.h"

#include <QList>

#include <compact_lang_det.h>

namespace venkal::ContentActionSourceLanguage {

namespace {

std::optional<TranslationTargetLanguage> mapped(CLD2::Language language)
{
    using T = TranslationTargetLanguage;
    switch (language) {
    case CLD2::ENGLISH:
        return T::english;
    case CLD2::SPANISH:
        return T::spanish;
    case CLD2::GERMAN:
        return T::german;
    case CLD2::FRENCH:
        return T::french;
    case CLD2::PORTUGUESE:
        return T::portuguese;
    case CLD2::ITALIAN:
        return T::italian;
    case CLD2::DUTCH:
        return T::dutch;
    case CLD2::POLISH:
        return T::polish;
    case CLD2::TURKISH:
        return T::turkish;
    case CLD2::RUSSIAN:
        return T::russian;
    case CLD2::SWEDISH:
        return T::swedish;
    case CLD2::CHINESE:
    case CLD2::CHINESE_T:
        return T::chinese;
    case CLD2::JAPANESE:
        return T::japanese;
    case CLD2::KOREAN:
        return T::korean;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<TranslationTargetLanguage> scriptLanguage(const QString& text)
{
    bool ideograph = false;
    for (const char32_t scalar : text.toUcs4()) {
        if (scalar >= 0x3040 && scalar <= 0x30FF)
            return TranslationTargetLanguage::japanese;
        if ((scalar >= 0xAC00 && scalar <= 0xD7AF) || (scalar >= 0x1100 && scalar <= 0x11FF))
            return TranslationTargetLanguage::korean;
        if (scalar >= 0x0400 && scalar <= 0x04FF)
            return TranslationTargetLanguage::russian;
        if ((scalar >= 0x4E00 && scalar <= 0x9FFF) || (scalar >= 0x3400 && scalar <= 0x4DBF))
            ideograph = true;
    }
    return ideograph ? std::optional(TranslationTargetLanguage::chinese) : std::nullopt;
}

std::optional<TranslationTargetLanguage> detect(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Without the recognizer (its module missing) the script alone decides.
    const std::optional<ContentReadersLibrary::LanguageSummary> summary
        = ContentReadersLibrary::shared().language(trimmed.toUtf8());
    if (!summary)
        return scriptLanguage(trimmed);
    const std::optional<TranslationTargetLanguage> language = mapped(CLD2::Language(summary->dominant));
    if (!language)
        return scriptLanguage(trimmed);
    if (summary->percent3[0] >= 50 && summary->dominant == summary->top3[0])
        return language;
    if (const std::optional<TranslationTargetLanguage> script = scriptLanguage(trimmed))
        return script;
    return TextCharacters::count(trimmed) >= 12 ? language : std::nullopt;
}

} // namespace venkal::ContentActionSourceLanguage
