#include "app/localization/interface_language.h"
#include "app/settings/smart_reply_style.h"
#include "app/settings/smart_translate_style.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/settings/translation_target_language.h"
#include "app/settings/writing_style.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

template <class E> QStringList names()
{
    QStringList result;
    for (const E value : allCases<E>())
        result.append(rawValue(value));
    return result;
}

TEST(VocabulariesTest, CasesAndStoredNamesInDeclarationOrder)
{
    EXPECT_EQ(names<WritingStyle>(), QStringList({ "concise", "casual", "business" }));
    EXPECT_EQ(names<SmartReplyStyle>(), QStringList({ "highEQ", "humorous", "business" }));
    EXPECT_EQ(names<SmartTranslateStyle>(), QStringList({ "internet", "colloquial", "formal" }));
    EXPECT_EQ(names<TranslationTargetLanguage>(),
        QStringList({ "english", "spanish", "german", "french", "portuguese", "italian", "dutch", "polish", "turkish",
            "russian", "swedish", "chinese", "japanese", "korean", "swissGerman" }));
    EXPECT_EQ(names<InterfaceLanguage>(),
        QStringList({ "english", "spanish", "german", "french", "portuguese", "chinese", "japanese", "korean" }));
}

TEST(VocabulariesTest, RawValuesMatchExactly)
{
    EXPECT_EQ(fromRawValue<TranslationTargetLanguage>(u"swissGerman"), TranslationTargetLanguage::swissGerman);
    EXPECT_EQ(fromRawValue<TranslationTargetLanguage>(u"swiss-german"), std::nullopt);
    EXPECT_EQ(fromRawValue<TranslationTargetLanguage>(u"SwissGerman"), std::nullopt);
    EXPECT_EQ(fromRawValue<TranslationTargetLanguage>(u"English"), std::nullopt);
    EXPECT_EQ(fromRawValue<SmartReplyStyle>(u"business"), SmartReplyStyle::business);
    EXPECT_EQ(fromRawValue<WritingStyle>(u""), std::nullopt);
}

TEST(VocabulariesTest, TranslateStyleTitles)
{
    EXPECT_EQ(title(SmartTranslateStyle::colloquial, InterfaceLanguage::english), "Colloquial");
    EXPECT_EQ(title(SmartTranslateStyle::formal, InterfaceLanguage::chinese), QString::fromUtf8("正式"));
    EXPECT_EQ(title(SmartTranslateStyle::colloquial, InterfaceLanguage::japanese), QString::fromUtf8("口語"));
    const LocalizedTextLookup noEntries
        = [](const QString&, InterfaceLanguage) -> std::optional<QString> { return std::nullopt; };
    EXPECT_EQ(title(SmartTranslateStyle::colloquial, InterfaceLanguage::japanese, noEntries), "Colloquial");
    const LocalizedTextLookup catalog = [](const QString& english, InterfaceLanguage) -> std::optional<QString> {
        return english == QLatin1String("Internet") ? std::optional<QString>(QStringLiteral("Internet (es)"))
                                                    : std::nullopt;
    };
    EXPECT_EQ(title(SmartTranslateStyle::internet, InterfaceLanguage::spanish, catalog), "Internet (es)");
    EXPECT_EQ(title(SmartTranslateStyle::internet, InterfaceLanguage::english, catalog), "Internet");
}

TEST(VocabulariesTest, SystemLanguageMatching)
{
    EXPECT_EQ(interface_language::matchedSystemLanguage(" PT_br\n"), InterfaceLanguage::portuguese);
    EXPECT_EQ(interface_language::matchedSystemLanguage("zh-Hant-TW"), InterfaceLanguage::chinese);
    EXPECT_EQ(interface_language::matchedSystemLanguage("eng"), std::nullopt);
    EXPECT_EQ(interface_language::matchedSystemLanguage(""), std::nullopt);
    EXPECT_EQ(interface_language::firstSupportedPreferredLanguageIdentifier({ "it", " de_AT" }), " de_AT");
}

TEST(VocabulariesTest, AppearanceModeNames)
{
    for (const TarvoAppearanceMode mode : appearance_mode::allCases)
        EXPECT_EQ(appearance_mode::fromStoredName(appearance_mode::storedName(mode)), mode);
    EXPECT_EQ(appearance_mode::storedName(TarvoAppearanceMode::dark), "nocturne");
    EXPECT_EQ(appearance_mode::fromStoredName("dusk"), TarvoAppearanceMode::light);
    EXPECT_EQ(appearance_mode::fromStoredName("summer"), TarvoAppearanceMode::peach);
    EXPECT_EQ(appearance_mode::fromStoredName("dark"), std::nullopt); // the case name is not a stored name
    const auto failed = appearance_mode::decode(QJsonValue("neon"), "appearanceMode");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "Unknown appearance mode: neon");
}

} // namespace
} // namespace venkal
