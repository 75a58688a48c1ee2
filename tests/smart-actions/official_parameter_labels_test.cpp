#include "catalog/official_parameter_labels.h"

#include <gtest/gtest.h>

namespace venkal {
namespace official_parameter_labels_test {

TEST(OfficialParameterLabelsTest, KeysAndValuesByLanguage)
{
    using OfficialParameterLabels::keyLabel;
    using OfficialParameterLabels::valueLabel;
    struct Row {
        const char* text;
        InterfaceLanguage language;
        const char* label;
    };
    const Row keys[] = {
        { "format", InterfaceLanguage::japanese, "形式" },
        { "tone", InterfaceLanguage::portuguese, "Tom" },
        { "email_purpose_prompt", InterfaceLanguage::english, "What should this email accomplish?" },
        { "draft_email", InterfaceLanguage::chinese, "起草邮件" },
        // A key without a row comes back as it is.
        { "no_such_key", InterfaceLanguage::german, "no_such_key" },
    };
    for (const Row& row : keys)
        EXPECT_EQ(keyLabel(QString::fromUtf8(row.text), row.language), QString::fromUtf8(row.label)) << row.text;
    const Row values[] = {
        { "bullets", InterfaceLanguage::german, "Stichpunkte" },
        { "preserve", InterfaceLanguage::korean, "원문 유지" },
        { "true", InterfaceLanguage::german, "Ein" },
        // A language's raw value is its title.
        { "japanese", InterfaceLanguage::chinese, "日语" },
        { "unknown_value", InterfaceLanguage::french, "unknown_value" },
    };
    for (const Row& row : values)
        EXPECT_EQ(valueLabel(QString::fromUtf8(row.text), QStringLiteral("tone"), row.language), QString::fromUtf8(row.label))
            << row.text;
}

} // namespace official_parameter_labels_test
} // namespace venkal
