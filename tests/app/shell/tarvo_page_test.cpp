#include "app/localization/interface_language.h"
#include "app/shell/pages/agents_section.h"
#include "app/shell/pages/tarvo_trend_metric.h"
#include "app/shell/pages/tarvo_trend_window.h"
#include "app/shell/tarvo_page.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(TarvoPage, TitlesInEnglishAndChineseAndTheStudioTitleIsFixedEverywhere)
{
    struct Row {
        TarvoPage page;
        const char* english;
        const char* chinese;
    };
    const Row rows[] = {
        { TarvoPage::dashboard, "Dashboard", "仪表盘" },
        { TarvoPage::agents, "Venkal Studio", "Venkal Studio" },
        { TarvoPage::input, "Settings", "设置" },
        { TarvoPage::about, "About", "关于" },
        { TarvoPage::diagnostics, "Diagnostics", "测试统计" },
        { TarvoPage::benchmark, "Voice Lab", "语音实验室" },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(tarvo_page::title(row.page, InterfaceLanguage::english), QString::fromUtf8(row.english));
        EXPECT_EQ(tarvo_page::title(row.page, InterfaceLanguage::chinese), QString::fromUtf8(row.chinese));
    }
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>())
        EXPECT_EQ(tarvo_page::title(TarvoPage::agents, language), QStringLiteral("Venkal Studio"));
}

TEST(TarvoPage, SymbolsRegularAndMinimal)
{
    struct Row {
        TarvoPage page;
        const char* regular;
        const char* minimal;
    };
    const Row rows[] = {
        { TarvoPage::dashboard, "gauge.with.dots.needle.50percent", "square.grid.2x2" },
        { TarvoPage::agents, "sparkles.square.filled.on.square", "sparkles" },
        { TarvoPage::input, "slider.horizontal.3", "slider.horizontal.3" },
        { TarvoPage::about, "info.circle.fill", "info.circle" },
        { TarvoPage::diagnostics, "waveform.path.ecg.rectangle.fill", "waveform.path.ecg.rectangle" },
        { TarvoPage::benchmark, "waveform.badge.mic", "waveform.badge.mic" },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(tarvo_page::symbol(row.page, false), QLatin1String(row.regular)) << row.regular;
        EXPECT_EQ(tarvo_page::symbol(row.page, true), QLatin1String(row.minimal)) << row.minimal;
    }
}

TEST(TarvoPage, InternalPagesNeedBothSwitches)
{
    const QList<TarvoPage> regular { TarvoPage::dashboard, TarvoPage::agents, TarvoPage::input, TarvoPage::about };
    EXPECT_EQ(tarvo_page::visiblePages(false, false), regular);
    EXPECT_EQ(tarvo_page::visiblePages(true, false), regular);
    EXPECT_EQ(tarvo_page::visiblePages(false, true), regular);
    EXPECT_EQ(tarvo_page::visiblePages(true, true), regular + QList<TarvoPage>({ TarvoPage::diagnostics, TarvoPage::benchmark }));
}

TEST(TarvoPage, VocabulariesReadOnlyTheirExactCaseNames)
{
    EXPECT_EQ(rawValue(TarvoPage::input), QStringLiteral("input"));
    EXPECT_EQ(fromRawValue<TarvoPage>(u"benchmark"), TarvoPage::benchmark);
    EXPECT_EQ(fromRawValue<TarvoTrendWindow>(u"sevenDays"), TarvoTrendWindow::sevenDays);
    EXPECT_FALSE(fromRawValue<TarvoTrendWindow>(u"sevenDay"));
    EXPECT_FALSE(fromRawValue<TarvoTrendWindow>(u"7d"));
    EXPECT_FALSE(fromRawValue<TarvoPage>(u"Dashboard"));
    EXPECT_EQ(fromRawValue<TarvoTrendMetric>(u"characters"), TarvoTrendMetric::characters);
    EXPECT_EQ(fromRawValue<AgentsSection>(u"mine"), AgentsSection::mine);
}

TEST(TarvoPage, TrendWindowTitlesAreFixedPerLanguageAndSectionTitlesArePairs)
{
    EXPECT_EQ(tarvo_trend_window::title(TarvoTrendWindow::today, InterfaceLanguage::french), QStringLiteral("Auj."));
    EXPECT_EQ(tarvo_trend_window::title(TarvoTrendWindow::sevenDays, InterfaceLanguage::german), QStringLiteral("7 T."));
    EXPECT_EQ(tarvo_trend_window::title(TarvoTrendWindow::sevenDays, InterfaceLanguage::chinese), QStringLiteral("7 天"));
    EXPECT_EQ(tarvo_trend_window::title(TarvoTrendWindow::all, InterfaceLanguage::japanese), QStringLiteral("全期間"));
    EXPECT_EQ(tarvo_trend_window::title(TarvoTrendWindow::all, InterfaceLanguage::korean), QStringLiteral("전체"));
    EXPECT_EQ(agents_section::title(AgentsSection::discover, InterfaceLanguage::chinese), QStringLiteral("发现"));
    EXPECT_EQ(agents_section::title(AgentsSection::mine, InterfaceLanguage::english), QStringLiteral("Mine"));
}

}  // namespace
}  // namespace venkal
