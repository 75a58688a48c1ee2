#include "home/dashboard/home_dashboard_copy.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using home_dashboard_copy::title;

TEST(HomeDashboardCopy, CountWordsTakeTheSingularOnlyForOne)
{
    struct Case {
        HomeDashboardCopy key;
        InterfaceLanguage language;
        std::optional<qint64> count;
        const char* expected;
    };
    const Case cases[] = {
        { HomeDashboardCopy::snippetCount, InterfaceLanguage::english, 1, "snippet" },
        { HomeDashboardCopy::snippetCount, InterfaceLanguage::english, 0, "snippets" },
        { HomeDashboardCopy::snippetCount, InterfaceLanguage::english, 2, "snippets" },
        { HomeDashboardCopy::snippetCount, InterfaceLanguage::english, -1, "snippets" },
        { HomeDashboardCopy::snippetCount, InterfaceLanguage::english, std::nullopt, "snippets" },
        { HomeDashboardCopy::snippetCount, InterfaceLanguage::german, 1, "Textbaustein" },
        { HomeDashboardCopy::snippetCount, InterfaceLanguage::german, 3, "Textbausteine" },
        { HomeDashboardCopy::contentActionCount, InterfaceLanguage::english, 1, "action" },
        { HomeDashboardCopy::contentActionCount, InterfaceLanguage::portuguese, 1, "ação" },
        { HomeDashboardCopy::contentActionCount, InterfaceLanguage::portuguese, 5, "ações" },
        { HomeDashboardCopy::contentActionCount, InterfaceLanguage::chinese, 1, "次内容处理" },
        { HomeDashboardCopy::contentActionCount, InterfaceLanguage::chinese, 4, "次内容处理" },
        { HomeDashboardCopy::snippetCount, InterfaceLanguage::korean, 1, "개" },
        // A count changes nothing on a key without count forms.
        { HomeDashboardCopy::allTimeWindow, InterfaceLanguage::english, 1, "All time" },
        { HomeDashboardCopy::allTimeWindow, InterfaceLanguage::english, std::nullopt, "All time" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(title(c.key, c.language, c.count), QString::fromUtf8(c.expected));
    }
}

TEST(HomeDashboardCopy, EveryKeyHasItsOwnTextInEveryLanguage)
{
    // Rows out of step with the keys would show one key's text for another: the English texts
    // of the first, a middle and the last key pin the order, and no language leaves a cell empty.
    EXPECT_EQ(title(HomeDashboardCopy::addSnippet, InterfaceLanguage::english), "Add snippet");
    EXPECT_EQ(title(HomeDashboardCopy::historyTitle, InterfaceLanguage::japanese), QString::fromUtf8("履歴"));
    EXPECT_EQ(title(HomeDashboardCopy::snippetsSubtitle, InterfaceLanguage::spanish),
        QString::fromUtf8("Guarda y reutiliza tus textos."));
    EXPECT_EQ(title(HomeDashboardCopy::noTrendData, InterfaceLanguage::korean), QString::fromUtf8("추세 데이터가 없습니다"));
    for (int key = 0; key <= static_cast<int>(HomeDashboardCopy::noTrendData); ++key) {
        for (int language = 0; language <= static_cast<int>(InterfaceLanguage::korean); ++language) {
            const QString text = title(static_cast<HomeDashboardCopy>(key), static_cast<InterfaceLanguage>(language));
            EXPECT_FALSE(text.isEmpty()) << key << " " << language;
            EXPECT_EQ(text, text.trimmed()) << key << " " << language;
        }
    }
}

TEST(HomeDashboardCopy, FrenchKeepsTheTypographicApostrophe)
{
    EXPECT_EQ(title(HomeDashboardCopy::editSnippet, InterfaceLanguage::french), QStringLiteral("Modifier l\u2019extrait"));
    EXPECT_EQ(title(HomeDashboardCopy::estimateUnavailable, InterfaceLanguage::french),
        QStringLiteral("Donn\u00e9es d\u2019estimation indisponibles"));
    EXPECT_EQ(title(HomeDashboardCopy::manageAllAction, InterfaceLanguage::french), QStringLiteral("Tout g\u00e9rer"));
}

} // namespace
} // namespace venkal
