#include "home/dashboard/home_savings_presentation.h"
#include "tests/home/dashboard/home_dashboard_view_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace venkal {
namespace {

using home_dashboard_test::savings;

TEST(HomeSavingsPresentation, NothingToShowWithoutStorageTotalOrFiniteFigures)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const HomeSavingsSummary cases[] = {
        savings(10, { { HomeTimeSavingsFeature::aiDictation, 10 } }, false),
        savings(std::nullopt, { { HomeTimeSavingsFeature::aiDictation, 10 } }),
        savings(inf, { { HomeTimeSavingsFeature::aiDictation, 10 } }),
        savings(10, { { HomeTimeSavingsFeature::aiDictation, 10 }, { HomeTimeSavingsFeature::smartActions, nan } }),
    };
    for (const HomeSavingsSummary& s : cases) {
        const HomeSavingsPresentation presentation(s);
        EXPECT_FALSE(presentation.hasValue());
        EXPECT_TRUE(presentation.contributions.isEmpty());
    }
}

TEST(HomeSavingsPresentation, TotalIsTheSumOfTheRoundedPartsNeverBelowZero)
{
    const HomeSavingsPresentation halves(savings(99, { { HomeTimeSavingsFeature::aiDictation, 10.5 },
                                                          { HomeTimeSavingsFeature::vozudiRidi, -3.5 } }));
    EXPECT_EQ(halves.totalSeconds, 7.0);
    EXPECT_EQ(halves.contributions.value(HomeTimeSavingsFeature::aiDictation), 11.0);
    EXPECT_EQ(halves.contributions.value(HomeTimeSavingsFeature::vozudiRidi), -4.0);

    const HomeSavingsPresentation negative(savings(0, { { HomeTimeSavingsFeature::aiDictation, -10 },
                                                          { HomeTimeSavingsFeature::smartActions, 2 } }));
    EXPECT_EQ(negative.totalSeconds, 0.0);
    EXPECT_EQ(negative.contributions.value(HomeTimeSavingsFeature::aiDictation), -10.0);
    EXPECT_EQ(negative.contributions.value(HomeTimeSavingsFeature::smartActions), 2.0);
}

TEST(HomeSavingsPresentation, DurationInTheLanguagesFixedLocale)
{
    struct Case {
        double seconds;
        InterfaceLanguage language;
        const char* expected;
    };
    const Case cases[] = {
        { 3725, InterfaceLanguage::english, "1h 2m 5s" },
        { 3600, InterfaceLanguage::english, "1h" },
        { 59.6, InterfaceLanguage::english, "1m" },
        { 0, InterfaceLanguage::english, "0s" },
        { -0.4, InterfaceLanguage::english, "0s" },
        { -90, InterfaceLanguage::english, "\u22121m 30s" },
        { 4980, InterfaceLanguage::chinese, "1小时23分钟" },
        { 4980, InterfaceLanguage::japanese, "1 時間 23 分" },
        { 3725, InterfaceLanguage::german, "1 Std., 2 Min. und 5 Sek." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(HomeSavingsPresentation::duration(c.seconds, c.language), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(HomeSavingsPresentation::duration(std::nan(""), InterfaceLanguage::english), QStringLiteral("\u2014"));
    EXPECT_EQ(HomeSavingsPresentation::duration(-std::numeric_limits<double>::infinity(), InterfaceLanguage::german),
        QStringLiteral("\u2014"));
}

TEST(HomeSavingsPresentation, GroupsCutBeforeEachNumberThatFollowsAUnit)
{
    EXPECT_EQ(HomeSavingsPresentation::durationGroups(3725, InterfaceLanguage::english),
        (QStringList { "1h", "2m", "5s" }));
    EXPECT_EQ(HomeSavingsPresentation::durationGroups(3600, InterfaceLanguage::english), QStringList { "1h" });
    EXPECT_EQ(HomeSavingsPresentation::durationGroups(4980, InterfaceLanguage::chinese),
        (QStringList { QString::fromUtf8("1小时"), QString::fromUtf8("23分钟") }));
    EXPECT_EQ(HomeSavingsPresentation::durationGroups(3725, InterfaceLanguage::german),
        (QStringList { "1 Std.,", "2 Min. und", "5 Sek." }));
    EXPECT_EQ(HomeSavingsPresentation::durationGroups(std::nan(""), InterfaceLanguage::english),
        QStringList { QStringLiteral("\u2014") });
    // What lies between a unit and the next number stays with the unit, trimmed at the ends.
    EXPECT_EQ(HomeSavingsPresentation::groups(QStringLiteral(" 1 hr, 2 min ")), (QStringList { "1 hr,", "2 min" }));
}

} // namespace
} // namespace venkal
