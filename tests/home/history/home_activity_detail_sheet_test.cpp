#include "home/history/home_activity_detail_sheet_model.h"
#include "home/history/home_activity_detail_sheet_widget.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/venkal_sheet_window.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/app/hub_test_environment.h"
#include "tests/home/home_test_entries.h"
#include "tests/support/fakes/recording_analytics_service.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/bus_told.h"
#include "tests/support/widgets/colour_contrast.h"
#include "ui-kit/surfaces/colour_contrast.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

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

    // History at its bound of entries, a minute apart back from `now`, each long enough to wrap.
    QList<ExpressionHistoryEntry> fillToTheBound(const QDateTime& now)
    {
        QList<ExpressionHistoryEntry> entries;
        for (int i = 0; i < 240; ++i) {
            entries.append(home_test::historyEntry(now.addSecs(-60 * i), 40, 3.0, home_test::kDictationAgent,
                QStringLiteral("input"), QStringLiteral("Entry %1 ").arg(i).repeated(8)));
        }
        hub->setRecentExpressions(entries);
        return entries;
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

// What of a History list the bus was handed (other than the list itself): a widget gone since
// counts, as its hide was handed on.
QStringList toldInside(const testing::BusTold& bus, const QWidget& list)
{
    QStringList told;
    for (const auto& [object, type] : bus.reached) {
        auto* widget = qobject_cast<QWidget*>(object.data());
        if (!object || (widget && widget != &list && list.isAncestorOf(widget)))
            told.append((object ? object->objectName() : QStringLiteral("(gone)")) + QLatin1Char(':') + QString::number(int(type), 16));
    }
    return told;
}

// The window of the whole History at its bound of entries, and an entry that comes while it is
// open, are told to a screen reader as the list's content came or changed, a few messages, not
// each row's labels made, named and shown one by one (thousands, the reader's questions waiting
// behind them); and the reader still finds a row far down by its name.
TEST_F(HomeActivityDetailSheet, ItsRowsAreToldAsTheListChangedNotOneByOne)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<ExpressionHistoryEntry> entries = fillToTheBound(now);
    QWidget window;
    window.resize(900, 700);
    window.show();
    const QRegularExpression rowName(QStringLiteral("^history-row-[0-9a-f]{8}-"));
    QPointer<VenkalSheetWindow> sheet;
    {
        testing::BusTold bus;
        sheet = home_activity_detail_sheet::present(
            *hub, &window, HomeHistoryCategory::all, HomeHistoryTranslationSubcategory::all, {});
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(testing::waitUntil([&] { return sheet->isVisible(); }, "the History window"));
        auto* shown = sheet->findChild<HomeActivityDetailSheetWidget*>();
        ASSERT_TRUE(shown);
        ASSERT_TRUE(testing::waitUntil([&] { return shown->findChildren<QWidget*>(rowName).size() == 240; }, "every row"));
        auto* list = shown->findChild<QWidget*>(QStringLiteral("history-list"));
        ASSERT_TRUE(list);
        const QStringList told = toldInside(bus, *list);
        EXPECT_LE(told.size(), 2) << told.size() << " told as the window opened: "
                                  << told.mid(0, 12).join(QLatin1Char(' ')).toStdString();
    }
    auto* shown = sheet->findChild<HomeActivityDetailSheetWidget*>();
    {
        testing::BusTold bus;
        // The bound kept: the oldest goes as the newest comes.
        entries.removeLast();
        entries.prepend(home_test::historyEntry(now.addSecs(30), 40, 3.0, home_test::kDictationAgent,
            QStringLiteral("input"), QStringLiteral("The newest entry")));
        hub->setRecentExpressions(entries);
        const QString newest = QStringLiteral("history-row-") + entries.first().id.toString(QUuid::WithoutBraces);
        ASSERT_TRUE(testing::waitUntil([&] {
            return shown->findChild<QWidget*>(newest) && shown->findChildren<QWidget*>(rowName).size() == 240;
        }, "the new row"));
        const QStringList told = toldInside(bus, *shown->findChild<QWidget*>(QStringLiteral("history-list")));
        // The reader hears that the list changed, by the row that came.
        EXPECT_TRUE(told.contains(newest + QLatin1Char(':') + QString::number(int(QAccessible::ObjectCreated), 16)))
            << told.join(QLatin1Char(' ')).toStdString();
        EXPECT_LE(told.size(), 2) << told.size() << " told for one new entry: "
                                  << told.mid(0, 12).join(QLatin1Char(' ')).toStdString();
    }

    // A reader walks the window's accessible objects and finds the last row's actions by its name.
    const QString late = QStringLiteral("Entry 238 ").repeated(8).trimmed();
    std::function<bool(QAccessibleInterface*)> find = [&](QAccessibleInterface* at) {
        if (!at)
            return false;
        if (at->text(QAccessible::Name).startsWith(late.left(40)) && at->role() != QAccessible::StaticText)
            return true;
        for (int index = 0; index < at->childCount(); ++index) {
            if (find(at->child(index)))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(find(QAccessible::queryAccessibleInterface(sheet.data())));
    sheet->close();
}

// What a screen reader reads as showing among the whole History's rows though the sheet's scroll
// view shows none of it: a row scrolled away, and everything in it. (The chips above the rows are
// the page's handful, read as every page's are.)
// The objects of `within` (the rows when none is given) that read as showing out of the view.
QStringList readAsShownOutOfView(QWidget& sheet, const QScrollArea& scroll, const QWidget* within = nullptr)
{
    QStringList outside;
    const QWidget* rows = within ? within : scroll.widget()->findChild<QWidget*>(QStringLiteral("history-rows"));
    const QRect seen(scroll.viewport()->mapToGlobal(QPoint(0, 0)), scroll.viewport()->size());
    QList<QAccessibleInterface*> queue { QAccessible::queryAccessibleInterface(&sheet) };
    while (!queue.isEmpty()) {
        QAccessibleInterface* read = queue.takeFirst();
        if (!read || read->state().invisible)
            continue;
        const auto* widget = qobject_cast<const QWidget*>(read->object());
        if (widget && rows && rows->isAncestorOf(widget) && !seen.intersects(read->rect()))
            outside << widget->objectName();
        for (int index = 0; index < read->childCount(); ++index)
            queue.append(read->child(index));
    }
    return outside;
}

// The whole History at its bound reads as showing only the rows its view shows, wherever it is
// scrolled to: Qt read all 240 rows and their labels, over a thousand objects, as on screen.
TEST_F(HomeActivityDetailSheet, OnlyTheRowsInItsViewReadAsShowing)
{
    const QList<ExpressionHistoryEntry> entries = fillToTheBound(QDateTime::currentDateTimeUtc());
    QWidget window;
    window.resize(900, 700);
    window.show();
    QPointer<VenkalSheetWindow> sheet = home_activity_detail_sheet::present(
        *hub, &window, HomeHistoryCategory::all, HomeHistoryTranslationSubcategory::all, {});
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->isVisible(); }, "the History window"));
    auto* scroll = sheet->findChild<QScrollArea*>(QStringLiteral("home-activity-detail-scroll"));
    ASSERT_TRUE(scroll && scroll->widget());
    const QRegularExpression rowName(QStringLiteral("^history-row-[0-9a-f]{8}-"));
    ASSERT_TRUE(testing::waitUntil([&] { return scroll->widget()->findChildren<QWidget*>(rowName).size() == 240; }, "every row"));
    QStringList outside;
    EXPECT_TRUE(testing::waitUntil([&] { return (outside = readAsShownOutOfView(*sheet, *scroll)).isEmpty(); },
        "only the rows in view read as showing"))
        << outside.size() << " out of view: " << outside.mid(0, 8).join(QLatin1Char(' ')).toStdString();

    // Scrolled to its end: the last row reads as showing, its actions with it, the first as hidden.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const auto rowOf = [&](const ExpressionHistoryEntry& entry) {
        return scroll->widget()->findChild<QWidget*>(QStringLiteral("history-row-") + entry.id.toString(QUuid::WithoutBraces));
    };
    QWidget* last = rowOf(entries.last());
    QWidget* first = rowOf(entries.first());
    ASSERT_TRUE(last && first);
    EXPECT_TRUE(testing::waitUntil([&] { return (outside = readAsShownOutOfView(*sheet, *scroll)).isEmpty(); },
        "only the rows in view read as showing, scrolled"))
        << outside.size() << " out of view: " << outside.mid(0, 8).join(QLatin1Char(' ')).toStdString();
    // The tabs' chips and the strip they stand in, scrolled out above the view, with the rows.
    EXPECT_TRUE(testing::waitUntil([&] { return (outside = readAsShownOutOfView(*sheet, *scroll, scroll->widget())).isEmpty(); },
        "nothing of the page out of view reads as showing, scrolled"))
        << outside.size() << " out of view: " << outside.mid(0, 8).join(QLatin1Char(' ')).toStdString();
    auto* lastActions = last->findChild<QWidget*>(QStringLiteral("history-row-actions"));
    ASSERT_TRUE(lastActions);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(last)->state().invisible);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(lastActions)->state().invisible);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(first)->state().invisible);
    sheet->close();
}

} // namespace
} // namespace venkal
