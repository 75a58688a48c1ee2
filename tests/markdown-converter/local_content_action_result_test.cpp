#include "markdown-converter/local_content_action_result.h"

#include "tests/support/runner/qt_test_printing.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Warning = LocalContentActionResult::Warning;

TEST(LocalContentActionResult, WarningsComeOnlyFromTheirExactRawValues)
{
    for (const Warning warning : allCases<Warning>())
        EXPECT_EQ(fromRawValue<Warning>(rawValue(warning)), warning);
    EXPECT_EQ(rawValue(Warning::plainTextOnly), QStringLiteral("plain_text_only"));
    EXPECT_EQ(rawValue(Warning::unsupportedStructure), QStringLiteral("unsupported_structure"));
    EXPECT_EQ(rawValue(Warning::unsafeReference), QStringLiteral("unsafe_reference"));
    for (const char* text : { "Plain_Text_Only", "plain text only", "UNSAFE_REFERENCE", "unsafe_reference ", "" })
        EXPECT_FALSE(fromRawValue<Warning>(QString::fromLatin1(text))) << text;
    EXPECT_EQ(qHash(Warning::unsafeReference), qHash(QStringLiteral("unsafe_reference")));
}

TEST(LocalContentActionResult, EqualityKeepsTheWarningOrder)
{
    const LocalContentActionResult a { QStringLiteral("o"), QStringLiteral("m"),
        { Warning::unsupportedStructure, Warning::plainTextOnly } };
    LocalContentActionResult b = a;
    EXPECT_EQ(a, b);
    b.warnings = { Warning::plainTextOnly, Warning::unsupportedStructure };
    EXPECT_NE(a, b);
    b = a;
    b.output = QStringLiteral("n");
    EXPECT_NE(a, b);
}

TEST(LocalContentActionExecutor, RunsExactlyTheConvertToMarkdownAction)
{
    EXPECT_EQ(LocalContentActionExecutor::actionIDs(), QSet<QString> { QStringLiteral("official.convert_to_markdown") });
}

} // namespace
} // namespace venkal
