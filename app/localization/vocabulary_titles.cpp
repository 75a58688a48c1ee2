#include "app/localization/vocabulary_titles.h"

#include "app/localization/fixed_texts.h"
#include "app/localization/venkal_copy.h"

namespace venkal {

namespace {

QString pairTitle(InterfaceLanguage language, const char* chinese, const char* english)
{
    return VenkalCopy(language).text(QString::fromUtf8(chinese), QString::fromUtf8(english));
}

} // namespace

QString title(TarvoAppearanceMode mode, InterfaceLanguage language)
{
    switch (mode) {
    case TarvoAppearanceMode::dark:
        return pairTitle(language, "深色", "Dark");
    case TarvoAppearanceMode::atelier:
    case TarvoAppearanceMode::nimbus:
    case TarvoAppearanceMode::light:
        return pairTitle(language, "浅色", "Light");
    case TarvoAppearanceMode::creative:
        return pairTitle(language, "创意", "Creative");
    case TarvoAppearanceMode::peach:
        return pairTitle(language, "夏天", "Summer");
    case TarvoAppearanceMode::sunset:
        return pairTitle(language, "落日", "Sunset");
    case TarvoAppearanceMode::mosaic:
        return pairTitle(language, "墨白", "Monochrome");
    }
    return QString();
}

QString title(TranslationTargetLanguage target, InterfaceLanguage language)
{
    return fixed_texts::text(QStringLiteral("translationTarget.") + rawValue(target), language);
}

QString title(ExpressionInputLanguage spoken, InterfaceLanguage language)
{
    if (spoken == ExpressionInputLanguage::automatic)
        return pairTitle(language, "自动检测", "Auto detect");
    // Every spoken language is also a translation target of the same name, with the same fixed
    // titles.
    const std::optional<TranslationTargetLanguage> target = fromRawValue<TranslationTargetLanguage>(rawValue(spoken));
    return target ? title(*target, language) : QString();
}

QString title(WritingStyle style, InterfaceLanguage language)
{
    switch (style) {
    case WritingStyle::concise:
        return pairTitle(language, "简洁", "Concise");
    case WritingStyle::casual:
        return pairTitle(language, "口语化", "Casual");
    case WritingStyle::business:
        return pairTitle(language, "商务", "Business");
    }
    return QString();
}

QString title(SmartReplyStyle style, InterfaceLanguage language)
{
    switch (style) {
    case SmartReplyStyle::highEQ:
        return pairTitle(language, "高情商", "High-EQ");
    case SmartReplyStyle::humorous:
        return pairTitle(language, "幽默", "Humorous");
    case SmartReplyStyle::business:
        return pairTitle(language, "商务风", "Business");
    }
    return QString();
}

QString title(const VoiceCaptureOperation& operation, InterfaceLanguage language)
{
    switch (operation.kind()) {
    case VoiceCaptureOperation::Kind::aiVoiceInput:
        return pairTitle(language, "AI 语音输入", "AI Voice Input");
    case VoiceCaptureOperation::Kind::aiSmartReply:
        return pairTitle(language, "AI 智能回复", "AI Smart Reply");
    case VoiceCaptureOperation::Kind::aiTranslation:
        return pairTitle(language, "AI 翻译", "AI Translation");
    case VoiceCaptureOperation::Kind::voiceWorkflow:
        return fixed_texts::text(QStringLiteral("voiceCapture.voiceWorkflow"), language);
    }
    return QString();
}

QString title(PersonalDictionaryEntrySource source, InterfaceLanguage language)
{
    switch (source) {
    case PersonalDictionaryEntrySource::manual:
        return pairTitle(language, "手动", "Manual");
    case PersonalDictionaryEntrySource::correctionMemory:
        return pairTitle(language, "纠错记忆", "Correction Memory");
    }
    return QString();
}

QString title(PersonalDictionaryApplicationMode mode, InterfaceLanguage language)
{
    switch (mode) {
    case PersonalDictionaryApplicationMode::protectedTerm:
        return pairTitle(language, "术语保护", "Protected Term");
    case PersonalDictionaryApplicationMode::contextualCandidate:
        return pairTitle(language, "上下文纠偏", "Contextual Fix");
    }
    return QString();
}

} // namespace venkal
