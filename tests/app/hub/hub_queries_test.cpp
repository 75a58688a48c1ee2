#include "app/hub/hub_queries.h"

#include "platform/system/process/info_dictionary.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

class HubQueriesTest : public ::testing::Test {
protected:
    void TearDown() override { InfoDictionary::setMainForTesting(std::nullopt); }
};

TEST_F(HubQueriesTest, VersionAndBuildStringsReadTheInfoDictionary)
{
    struct Case {
        const char* label;
        QVariantMap info;
        QString version;
        QString build;
    };
    const Case cases[] = {
        { "both present",
            { { QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.4.1") },
                { QStringLiteral("CFBundleVersion"), QStringLiteral("381") } },
            QStringLiteral("2.4.1"), QStringLiteral("381") },
        { "missing", {}, QStringLiteral("nil"), QStringLiteral("nil") },
        { "not strings",
            { { QStringLiteral("CFBundleShortVersionString"), 2 }, { QStringLiteral("CFBundleVersion"), true } },
            QStringLiteral("nil"), QStringLiteral("nil") },
        { "empty string is still a string", { { QStringLiteral("CFBundleShortVersionString"), QString() } }, QString(),
            QStringLiteral("nil") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InfoDictionary::setMainForTesting(c.info);
        EXPECT_EQ(runtimeAppVersionString(), c.version);
        EXPECT_EQ(runtimeAppBuildString(), c.build);
    }
}

TEST_F(HubQueriesTest, AppleSignInNeedsARealTrueBoolean)
{
    const QString key = QStringLiteral("VenkalSupportsAppleSignIn");
    InfoDictionary::setMainForTesting(QVariantMap { { key, true } });
    EXPECT_TRUE(appleSignInSupportedInCurrentBuild());
    for (const QVariant& value : { QVariant(false), QVariant(QStringLiteral("YES")), QVariant(1), QVariant() }) {
        QVariantMap info;
        if (value.isValid())
            info.insert(key, value);
        InfoDictionary::setMainForTesting(info);
        EXPECT_FALSE(appleSignInSupportedInCurrentBuild()) << value.toString().toStdString();
    }
}

TEST(SmartTranslatePreviewText, FoldsWhitespaceAndCutsAfterTwentyCharacters)
{
    struct Case {
        QString input;
        QString expected;
    };
    const QString twenty = QStringLiteral("abcdefghijklmnopqrst");
    const Case cases[] = {
        { twenty, twenty },
        { twenty + QStringLiteral("u"), twenty + QChar(0x2026) },
        { QStringLiteral("a\n\n  b"), QStringLiteral("a b") },
        { QStringLiteral("  \t hello \r\n world \n"), QStringLiteral("hello world") },
        { QStringLiteral(" \n "), QString() },
        { QString(), QString() },
        // Folding happens before counting: 20 characters once the blanks are folded.
        { QStringLiteral("abcde     fghij klmn\n\n\nopqr"), QStringLiteral("abcde fghij klmn opq") + QChar(0x2026) },
        { QStringLiteral("abcdefghij\u3000\u00a0klmnopqrs"), QStringLiteral("abcdefghij klmnopqrs") },
        // Characters are what the reader sees: an emoji (two UTF-16 units) counts once and is
        // never split.
        { QStringLiteral("😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀"), QStringLiteral("😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀") },
        { QStringLiteral("abcdefghijklmnopqrs😀z"), QStringLiteral("abcdefghijklmnopqrs😀") + QChar(0x2026) },
        { QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"
                         "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"),
            QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"
                           "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301") },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(smartTranslatePreviewText(c.input), c.expected) << c.input.toStdString();
    }
}

} // namespace
} // namespace venkal
