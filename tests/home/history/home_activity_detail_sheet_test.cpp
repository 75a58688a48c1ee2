#include "home/history/home_activity_detail_sheet_model.h"
#include "home/history/home_activity_detail_sheet_widget.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/tarvo_palette.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/app/hub_test_environment.h"
#include "tests/home/home_test_entries.h"
#include "tests/support/fakes/recording_analytics_service.h"
#include "tests/support/widgets/colour_contrast.h"
#include "ui-kit/surfaces/colour_contrast.h"

#include <QAbstractButton>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

class HomeActivityDetailSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppState::Environment env = testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle);
        env.analytics = analytics;
        hub = std::make_unique<AppState>(std::move(env), HubServices {});
        analytics->events.clear();
    }

    QStringList eventNames() const
    {
        QStringList names;
        for (const auto& event : analytics->events)
            names << event.name;
        return names;
    }

    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    std::shared_ptr<testing::RecordingAnalyticsService> analytics = std::make_shared<testing::RecordingAnalyticsService>();
    std::unique_ptr<AppState> hub;
};

TEST_F(HomeActivityDetailSheet, ClearsEveryCategoryOnlyAfterConfirmation)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    hub->setRecentExpressions({ home_test::historyEntry(now, 3, 1.0), home_test::historyEntry(now.addSecs(-5), 4, 1.0) });
    HomeActivityDetailSheetModel sheet(*hub, HomeHistoryCategory::translation, HomeHistoryTranslationSubcategory::all);
    EXPECT_EQ(sheet.listOptions().initialCategory, HomeHistoryCategory::translation);
    EXPECT_FALSE(sheet.listOptions().limit);
    EXPECT_FALSE(sheet.listOptions().onViewAll);

    sheet.requestClear();
    EXPECT_TRUE(sheet.confirmsClear());
    sheet.cancelClear();
    EXPECT_FALSE(sheet.confirmsClear());
    EXPECT_EQ(hub->recentExpressions().size(), 2);
    EXPECT_TRUE(analytics->events.isEmpty());

    sheet.requestClear();
    sheet.confirmClear();
    EXPECT_FALSE(sheet.confirmsClear());
    EXPECT_TRUE(hub->recentExpressions().isEmpty());
    EXPECT_EQ(eventNames(), QStringList { "history_interaction" });

    // An empty history: nothing changes, the confirmation is still logged.
    analytics->events.clear();
    sheet.requestClear();
    sheet.confirmClear();
    EXPECT_EQ(eventNames(), QStringList { "history_interaction" });
}

TEST_F(HomeActivityDetailSheet, LogsItsOpeningAndEveryClose)
{
    for (int round = 0; round < 2; ++round) {
        analytics->events.clear();
        HomeActivityDetailSheetModel sheet(*hub, HomeHistoryCategory::all, HomeHistoryTranslationSubcategory::all);
        sheet.appeared();
        sheet.disappeared();
        EXPECT_EQ(eventNames(), (QStringList { "screen_view", "modal_opened", "modal_closed" })) << round;
    }
}

TEST_F(HomeActivityDetailSheet, TextsComeFromItsTableAndTheCatalog)
{
    AppSettings value = hub->settingsModel().value();
    value.interfaceLanguage = InterfaceLanguage::japanese;
    hub->settingsModel().setValue(value);
    HomeActivityDetailSheetModel sheet(*hub, HomeHistoryCategory::all, HomeHistoryTranslationSubcategory::all,
        [](const QString& english, InterfaceLanguage) { return QStringLiteral("ja:") + english; });
    EXPECT_EQ(sheet.title(), QStringLiteral("履歴"));
    EXPECT_EQ(sheet.clearAllTitle(), QStringLiteral("すべての履歴を削除"));
    EXPECT_EQ(sheet.closeLabel(), QStringLiteral("ja:Close"));
    EXPECT_EQ(sheet.cancelLabel(), QStringLiteral("ja:Cancel"));
}

// "Clear all history" is in the danger colour, which meets the floor of small text on the
// sheet's ground in every appearance: the dark one's red alone reads too faintly on its sheet.
TEST_F(HomeActivityDetailSheet, ClearAllHistoryMeetsTheContrastFloorOnTheSheet)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark }) {
        TarvoPalette::shared().apply(mode);
        HomeActivityDetailSheetWidget sheet(std::make_unique<HomeActivityDetailSheetModel>(
                                                *hub, HomeHistoryCategory::all, HomeHistoryTranslationSubcategory::all),
            [] {});
        auto* clear = sheet.findChild<QAbstractButton*>(QStringLiteral("home-activity-detail-clear"));
        ASSERT_TRUE(clear);
        clear->resize(clear->sizeHint());
        EXPECT_GE(testing::drawnContrast(*clear, TarvoPalette::shared().current().content),
            colour_contrast::textFloor)
            << int(mode);
    }
    TarvoPalette::shared().apply(before);
}

} // namespace
} // namespace venkal
