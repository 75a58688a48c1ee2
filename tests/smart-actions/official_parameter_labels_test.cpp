#include "catalog/official_parameter_labels.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"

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

namespace venkal::official_parameter_labels_test {

// The server codes of an official action reach the user as the table's texts once installed.
TEST(OfficialParameterLabelsTest, ServerCodesOfOfficialActionsShowTheTableTexts)
{
    const auto saved = FirebaseBuiltinAgentServiceError::neighbours();
    OfficialParameterLabels::installAsErrorLabels();
    const auto failure = [](const char* code) {
        return FirebaseBuiltinAgentServiceError::serverError(FirebaseBuiltinAgentServiceKind::smartActions, 400,
            QString::fromLatin1(code), QStringLiteral(R"({"error_code":"%1"})").arg(QLatin1String(code)));
    };
    EXPECT_EQ(failure("invalid_local_authorization").message(InterfaceLanguage::english),
        QStringLiteral("Venkal couldn't authorize this action on this computer. Try again, or update Venkal if it keeps "
                       "happening."));
    EXPECT_FALSE(failure("invalid_local_authorization").message(InterfaceLanguage::french).contains(QStringLiteral("Mac")));
    EXPECT_EQ(failure("invalid_official_parameters").message(InterfaceLanguage::chinese),
        QStringLiteral("这个操作的选项已过期，请在 Studio 中更新后重试。"));
    EXPECT_EQ(OfficialParameterLabels::knownKeyLabel(QStringLiteral("no_such_key"), InterfaceLanguage::english), std::nullopt);
    FirebaseBuiltinAgentServiceError::installNeighbours(saved);
}

} // namespace venkal::official_parameter_labels_test
