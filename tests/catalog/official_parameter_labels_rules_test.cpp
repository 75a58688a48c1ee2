#include "catalog/official_parameter_labels.h"

#include "app/localization/interface_language.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

constexpr InterfaceLanguage everyInterfaceLanguage[] = { InterfaceLanguage::english, InterfaceLanguage::spanish,
    InterfaceLanguage::german, InterfaceLanguage::french, InterfaceLanguage::portuguese, InterfaceLanguage::chinese,
    InterfaceLanguage::japanese, InterfaceLanguage::korean };

TEST(OfficialParameterLabelRules, AValueLabelTakesTheFirstRuleThatApplies)
{
    using OfficialParameterLabels::valueLabel;
    const struct {
        const char* value;
        const char* key;
        InterfaceLanguage language;
        const char* label;
    } cases[] = {
        { "source", "output_language", InterfaceLanguage::english, "Match source" },
        { "source", "output_language", InterfaceLanguage::korean, "원문에 맞춤" },
        { "source", "reply_language", InterfaceLanguage::english, "Match the message" },
        { "source", "", InterfaceLanguage::english, "Match the message" },
        { "follow_speech", "explanation_language", InterfaceLanguage::english, "Follow my speech" },
        { "follow_speech", "explanation_language", InterfaceLanguage::german, "Sprache, in der ich spreche" },
        { "follow_speech", "surface", InterfaceLanguage::english, "Match my speech" },
        { "follow_speech", "", InterfaceLanguage::spanish, "Según cómo hablo" },
        { "interface", "explanation_language", InterfaceLanguage::french, "Langue de l’interface" },
        { "japanese", "output_language", InterfaceLanguage::chinese, "日语" },
        { "true", "", InterfaceLanguage::german, "Ein" },
        { "x1_5", "length", InterfaceLanguage::korean, "약 1.5배" },
        { "unknown_value", "tone", InterfaceLanguage::japanese, "unknown_value" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueLabel(QString::fromUtf8(c.value), QString::fromUtf8(c.key), c.language), QString::fromUtf8(c.label))
            << c.value << " under " << c.key;
}

// Every row of the key and value tables is there in all eight languages: a missing row would
// show the raw code to the user.
TEST(OfficialParameterLabelRules, EveryRowHasAllEightLanguages)
{
    const char* keys[] = { "action_settings_invalid", "action_unavailable", "action_settings_outdated",
        "action_local_authorization_failed", "action_capability_unconfirmed", "subject", "email_purpose_unavailable",
        "email_purpose_unavailable_detail", "email_purpose_prompt", "email_purpose_hint", "draft_email", "original",
        "transformed", "unchanged", "plain_text_only", "unsupported_structure", "unsafe_reference", "include_subject",
        "include_greeting", "include_signature", "preserve_links", "preserve_images", "line_breaks", "format", "detail",
        "depth", "mode", "output_language", "check_spelling", "check_grammar", "check_punctuation", "language_variant", "tone",
        "reply_language", "length", "form", "presentation", "owners_and_dates", "purpose", "surface", "explanation_language" };
    const char* values[] = { "presentation", "hard", "preserve", "bullets", "detailed", "standard", "plain", "polish",
        "shorten", "expand", "true", "false", "en-US", "en-GB", "es-ES", "es-MX", "pt-PT", "pt-BR", "friendly", "professional",
        "brief", "polite", "direct", "source", "interface", "x1_5", "x2", "paragraph", "email", "short", "shorter",
        "suggestions", "full_text", "include_if_present", "omit", "general", "coding", "writing", "toast", "history_only",
        "follow_speech", "formal", "casual" };
    EXPECT_EQ(std::size(keys), 41u);
    EXPECT_EQ(std::size(values), 43u);
    for (const InterfaceLanguage language : everyInterfaceLanguage) {
        for (const char* key : keys) {
            const QString label = OfficialParameterLabels::keyLabel(QString::fromLatin1(key), language);
            EXPECT_FALSE(label.isEmpty() || label == QLatin1String(key)) << key << " in " << int(language);
            EXPECT_TRUE(OfficialParameterLabels::knownKeyLabel(QString::fromLatin1(key), language)) << key;
        }
        for (const char* value : values) {
            const QString label = OfficialParameterLabels::valueLabel(QString::fromLatin1(value), QString(), language);
            EXPECT_FALSE(label.isEmpty() || label == QLatin1String(value)) << value << " in " << int(language);
        }
    }
    EXPECT_EQ(OfficialParameterLabels::keyLabel("presentation", InterfaceLanguage::english), "Show as");
    EXPECT_EQ(OfficialParameterLabels::valueLabel("presentation", QString(), InterfaceLanguage::english), "Presentation");
    EXPECT_FALSE(OfficialParameterLabels::keyLabel("action_local_authorization_failed", InterfaceLanguage::chinese)
                     .contains(QStringLiteral("Mac")));
}

} // namespace
} // namespace venkal
