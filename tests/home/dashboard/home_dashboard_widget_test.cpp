#include "home/dashboard/home_dashboard_widget.h"
#include "tests/home/dashboard/home_dashboard_view_fixture.h"

#include "home/history/home_history_list_widget.h"
#include "tests/support/runner/test_wait.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <functional>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using home_dashboard_test::kNow;
using home_dashboard_test::kToday;
using home_dashboard_test::view;

QRect geometryIn(const QWidget* widget, const QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// The widget laid out at a width, as tall as it asks to be.
void layOut(QWidget& widget, int width)
{
    widget.resize(width, 2000);
    widget.show();
    QApplication::processEvents();
    widget.resize(width, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width) : 2000);
    QApplication::processEvents();
}

TEST(HomeDashboardWidget, AChipSetsThePeriodAndTheSelectedOneDoesNothing)
{
    QList<QString> calls;
    HomeDashboardView v = view(kNow);
    v.setMetricWindow = [&](TarvoTrendWindow w) { calls.append(QStringLiteral("set:") + rawValue(w)); };
    v.onInteraction = [&](const QString& action, const QString& feature) { calls.append(action + ":" + feature); };
    HomeDashboardWidget widget(v);
    ASSERT_EQ(widget.periodChips().size(), 3);
    widget.periodChips()[0]->click();
    EXPECT_TRUE(calls.isEmpty());
    widget.periodChips()[1]->click();
    EXPECT_EQ(calls, (QList<QString> { "set:sevenDays", "period_selected:seven_days" }));
}

TEST(HomeDashboardWidget, CardRowsNeverStackTheEstimateStacksBelow732)
{
    HomeDashboardView v = view(kNow);
    v.savingsSummary.storageAvailable = true;
    v.savingsSummary.totalSeconds = 3725;
    v.savingsSummary.contributions = { { HomeTimeSavingsFeature::aiDictation, 3000 }, { HomeTimeSavingsFeature::smartActions, 725 } };
    for (int width : { 1100, 700 }) {
        SCOPED_TRACE(width);
        HomeDashboardWidget widget(v);
        layOut(widget, width);
        const auto* first = widget.findChild<QWidget*>(QStringLiteral("home-dashboard-Vozudi Ridi"));
        const auto* second = widget.findChild<QWidget*>(QStringLiteral("home-dashboard-Smart Actions"));
        const auto* third = widget.findChild<QWidget*>(QStringLiteral("home-dashboard-AI Dictation"));
        ASSERT_TRUE(first && second && third);
        const QRect a = geometryIn(first, &widget);
        const QRect b = geometryIn(second, &widget);
        const QRect c = geometryIn(third, &widget);
        EXPECT_EQ(a.top(), b.top());
        EXPECT_EQ(b.top(), c.top());
        EXPECT_LT(a.right(), b.left());
        EXPECT_LT(b.right(), c.left());
        // Equal heights, at least the first row's minimum.
        EXPECT_EQ(a.height(), c.height());
        EXPECT_GE(a.height(), 260);

        const auto* value = widget.findChild<QWidget*>(QStringLiteral("home-estimate-value"));
        const auto* legend = widget.findChild<QWidget*>(QStringLiteral("home-estimate-legend-aiDictation"));
        ASSERT_TRUE(value && legend);
        EXPECT_EQ(value->accessibleName(), "1h 2m 5s");
        const QRect left = geometryIn(value, &widget);
        const QRect right = geometryIn(legend, &widget);
        if (width >= 732)
            EXPECT_GT(right.left(), left.left());
        else
            EXPECT_GT(right.top(), left.bottom());
    }
}

TEST(HomeDashboardWidget, FirstRowDescriptionsStartAtOneHeight)
{
    HomeDashboardView v = view(kNow);
    // A long German title wraps in a narrow card; the other two share its title height.
    v.language = InterfaceLanguage::german;
    HomeDashboardWidget widget(v);
    layOut(widget, 700);
    QList<int> tops;
    for (const QString& title : { QStringLiteral("Sprachbefehle"), QStringLiteral("KI-Aktionen"), QStringLiteral("KI-Diktat") }) {
        const auto* card = widget.findChild<QWidget*>(QStringLiteral("home-dashboard-") + title);
        ASSERT_TRUE(card) << title.toStdString();
        const auto* description = card->findChild<QWidget*>(QStringLiteral("home-capability-description"));
        ASSERT_TRUE(description);
        tops.append(description->mapTo(card, QPoint(0, 0)).y());
    }
    EXPECT_EQ(tops[0], tops[1]);
    EXPECT_EQ(tops[1], tops[2]);
    EXPECT_GT(widget.primaryTitleRegionHeight(), 0);
}

// Counts the layout requests any object receives.
class LayoutRequestCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// A laid-out page is at rest: measuring it asks for no new layout. A header that invalidated
// its row while the row measured it kept the page laying itself out on every loop turn, one
// core busy for as long as the window lived.
TEST(HomeDashboardWidget, ALaidOutPageAsksForNoFurtherLayout)
{
    for (int width : { 1100, 700, 420 }) {
        SCOPED_TRACE(width);
        HomeDashboardWidget widget(view(kNow));
        layOut(widget, width);
        // Wrapped texts settle over a few passes.
        for (int turn = 0; turn < 12; ++turn)
            QApplication::processEvents();
        LayoutRequestCounter counter;
        qApp->installEventFilter(&counter);
        for (int turn = 0; turn < 5; ++turn)
            QApplication::processEvents();
        qApp->removeEventFilter(&counter);
        EXPECT_EQ(counter.count, 0);
    }
}

TEST(HomeDashboardWidget, EmptyProfileShowsNoticesZerosAndEmptyCharts)
{
    HomeDashboardView v = view(kNow);
    HomeDashboardWidget widget(v);
    layOut(widget, 1100);
    const auto* notice = widget.findChild<QWidget*>(QStringLiteral("home-estimate-unavailable"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->accessibleName(), "Estimate data unavailable");
    EXPECT_EQ(widget.findChildren<QWidget*>(QStringLiteral("home-trend-empty")).size(), 3);
    for (const QWidget* figure : widget.findChildren<QWidget*>(QStringLiteral("home-primary-metric-value")))
        EXPECT_EQ(figure->accessibleName(), "0");
    EXPECT_TRUE(widget.findChildren<QWidget*>(QStringLiteral("home-estimate-legend-aiDictation")).isEmpty());
}

TEST(HomeDashboardWidget, EachBarIsAnElementWithItsDayAndValue)
{
    HomeDashboardView v = view(kNow);
    v.workflowActivity.agentDailyBuckets = { home_dashboard_test::runs(home_dashboard_test::kWorkflowAgent, kToday.addDays(-1), 2),
        home_dashboard_test::runs(home_dashboard_test::kWorkflowAgent, kToday, 1) };
    HomeDashboardWidget widget(v);
    layOut(widget, 1100);
    const auto* card = widget.findChild<QWidget*>(QStringLiteral("home-dashboard-Vozudi Ridi"));
    ASSERT_TRUE(card);
    const QList<QWidget*> bars = card->findChildren<QWidget*>(QStringLiteral("home-trend-bar"));
    ASSERT_EQ(bars.size(), 2);
    EXPECT_EQ(bars[0]->toolTip(), "Apr 1, 2026: 2 run");
    EXPECT_EQ(bars[1]->accessibleName(), "Workflow trend, Apr 2, 2026: 1 run");
    EXPECT_GT(bars[1]->geometry().left(), bars[0]->geometry().right());
    EXPECT_LE(bars[0]->width(), 32);
}

TEST(HomeDashboardWidget, SnippetsCardCountsAndCallsBack)
{
    HomeDashboardView v = view(kNow);
    v.snippets = { CommonTextSnippet {} };
    int added = 0;
    int managed = 0;
    v.onAddSnippet = [&] { ++added; };
    v.onManageSnippets = [&] { ++managed; };
    HomeDashboardWidget widget(v);
    const auto* count = widget.findChild<QWidget*>(QStringLiteral("home-snippet-count"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->accessibleName(), "1");
    widget.findChild<QAbstractButton*>(QStringLiteral("home-snippet-add"))->click();
    widget.findChild<QAbstractButton*>(QStringLiteral("home-snippet-manage"))->click();
    EXPECT_EQ(added, 1);
    EXPECT_EQ(managed, 1);
    // The palette's own keys, shown on the card.
    const auto* card = widget.findChild<QWidget*>(QStringLiteral("home-dashboard-Snippets"));
    ASSERT_TRUE(card);
}

// In a short window the lower cards lie below the view: their controls read as showing only
// once scrolled in.
TEST(HomeDashboardWidget, OnlyThePartsInTheWindowsViewReadAsShowing)
{
    // History lies below the cards: its header, chips and rows, or what it says with none.
    const struct {
        const char* what;
        bool withARow;
        const char* historyText;
    } lists[] = { { "a History with a row", true, "history-row-title" }, { "an empty History", false, "history-empty" } };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.what);
        HomeDashboardView v = view(kNow);
        v.snippets = { CommonTextSnippet {} };
        v.onManageActivity = [](HomeHistoryCategory) {};
        if (list.withARow)
            v.inputEntries = { home_test::historyEntry(kNow, 3, 1.0) };
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(1120, 480);
        auto* widget = new HomeDashboardWidget(v);
        area.setWidget(widget);
        area.show();
        const auto showing = [&](const char* name) {
            auto* control = widget->findChild<QWidget*>(QString::fromLatin1(name));
            // Read through its ancestors: a part out of view hides what it holds.
            for (QWidget* up = control; up && up != widget; up = up->parentWidget()) {
                if (QAccessible::queryAccessibleInterface(up)->state().invisible)
                    return false;
            }
            return control != nullptr;
        };
        const std::array<const char*, 5> below { "home-snippet-add", "home-snippet-manage", "history-view-all", "history-categories",
            list.historyText };
        ASSERT_TRUE(testing::waitUntil([&] {
            return std::none_of(below.begin(), below.end(), showing) && showing("home-dashboard-AI Dictation")
                && showing("home-dashboard-title");
        }, "the parts below the view hidden, the title and the first row shown"));
        QScrollBar* bar = area.verticalScrollBar();
        bar->setValue(bar->maximum());
        EXPECT_TRUE(testing::waitUntil([&] { return std::all_of(below.begin(), below.end(), showing) && !showing("home-dashboard-title"); },
            "scrolled to the end: the lower parts and History shown, the title hidden"));
        bar->setValue(0);
        EXPECT_TRUE(testing::waitUntil([&] { return showing("home-dashboard-title") && !showing("history-view-all"); },
            "back at the top: the title shown again, History hidden"));
    }
}

TEST(HomeDashboardWidget, TheModeSwitchAsksForTheOtherMode)
{
    HomeDashboardView v = view(kNow);
    QList<DictationMode> asked;
    v.onSetDictationMode = [&](DictationMode mode) { asked.append(mode); };
    HomeDashboardWidget widget(v);
    auto* toggle = widget.findChild<QAbstractButton*>(QStringLiteral("home-dictation-mode-toggle"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->accessibleName(), "AI Enhancement: Fast");
    toggle->click();
    EXPECT_EQ(asked, QList<DictationMode> { DictationMode::enhanced });
}

TEST(HomeDashboardWidget, TheDictationTrendFollowsItsFiguresAcrossPeriodSwitches)
{
    // The all-time daily figures are kept across period switches: a switch over the same
    // figures and a view with new figures must both show the right bars.
    HomeDashboardView v = view(kNow, TarvoTrendWindow::sevenDays);
    v.inputAnalytics.agentDailyBuckets = { home_dashboard_test::sessions(home_test::kDictationAgent, kToday, 1, 5) };
    HomeDashboardWidget widget(v);
    layOut(widget, 1100);
    const auto tips = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto* card = widget.findChild<QWidget*>(QStringLiteral("home-dashboard-") + v.inputTitle());
        QStringList found;
        if (card) {
            for (const QWidget* bar : card->findChildren<QWidget*>(QStringLiteral("home-trend-bar")))
                found.append(bar->toolTip());
        }
        return found;
    };
    EXPECT_EQ(tips(), QStringList { "Apr 2, 2026: 5 words" });
    v.metricWindow = TarvoTrendWindow::today;
    widget.setView(v);
    EXPECT_EQ(tips(), QStringList { "Apr 2, 2026: 5 words" });
    v.inputAnalytics.agentDailyBuckets.append(home_dashboard_test::sessions(home_test::kDictationAgent, kToday.addDays(-1), 1, 3));
    v.metricWindow = TarvoTrendWindow::sevenDays;
    widget.setView(v);
    EXPECT_EQ(tips(), (QStringList { "Apr 1, 2026: 3 words", "Apr 2, 2026: 5 words" }));
    // Another time zone puts the same moments on other local days.
    v.zone = QTimeZone("America/Los_Angeles");
    widget.setView(v);
    EXPECT_NE(tips(), (QStringList { "Apr 1, 2026: 3 words", "Apr 2, 2026: 5 words" }));
}

TEST(HomeDashboardWidget, ANewViewKeepsTheActivityList)
{
    HomeDashboardView v = view(kNow);
    HomeDashboardWidget widget(v);
    HomeHistoryListWidget* list = widget.recentActivity();
    v.metricWindow = TarvoTrendWindow::all;
    widget.setView(v);
    EXPECT_EQ(widget.recentActivity(), list);
    EXPECT_TRUE(list->model().list().inputEntries.isEmpty());
    // New entries reach the list.
    v.inputEntries = { home_test::historyEntry(kNow, 3, 1.0) };
    widget.setView(v);
    EXPECT_EQ(list->model().list().inputEntries.size(), 1);
    EXPECT_EQ(widget.periodChips().size(), 3);
    // The old page goes on the next turn: a chip's click may be what rebuilt it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(widget.findChildren<QWidget*>(QStringLiteral("home-dashboard-header")).size(), 1);
}

using Part = HomeDashboardWidget::Part;
constexpr std::array<Part, HomeDashboardWidget::partCount> kParts { Part::header, Part::estimate, Part::primaryRow,
    Part::secondaryRow };

// What the parts above the list show, control by control: each widget's name with its text, its
// accessible name and its tooltip, in the order the parts hold them.
QStringList shown(const HomeDashboardWidget& widget)
{
    QStringList lines;
    for (const Part part : kParts) {
        for (const QWidget* inside : widget.part(part)->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<const QLabel*>(inside);
            const auto* button = qobject_cast<const QAbstractButton*>(inside);
            lines.append(inside->objectName() + u'|' + (label ? label->text() : button ? button->text() : QString()) + u'|'
                + inside->accessibleName() + u'|' + inside->toolTip() + u'|' + QString::number(inside->isEnabled()));
        }
    }
    return lines;
}

// Drawing the whole page holds the GUI thread long on a busy machine: a new view draws again only
// the parts whose inputs it changes, and they show what a page drawn afresh from it shows.
TEST(HomeDashboardWidget, ANewViewDrawsAgainOnlyThePartsItChanges)
{
    using Change = std::function<void(HomeDashboardView&)>;
    struct Case {
        const char* name;
        Change change;
        std::vector<Part> drawn;
    };
    const std::vector<Case> cases = {
        { "nothing new", [](HomeDashboardView&) {}, {} },
        { "new history entries: the list takes them",
            [](HomeDashboardView& v) { v.inputEntries = { home_test::historyEntry(kNow, 3, 1.0) }; }, {} },
        { "a snippet", [](HomeDashboardView& v) { v.snippets = { CommonTextSnippet {}, CommonTextSnippet {} }; },
            { Part::secondaryRow } },
        { "the time saved",
            [](HomeDashboardView& v) {
                v.savingsSummary = home_dashboard_test::savings(120, { { HomeTimeSavingsFeature::aiDictation, 120 } });
            },
            { Part::estimate } },
        { "the dictation figures",
            [](HomeDashboardView& v) {
                v.inputAnalytics.agentDailyBuckets = { home_dashboard_test::sessions(home_test::kDictationAgent, kToday, 2, 9) };
            },
            { Part::primaryRow, Part::secondaryRow } },
        { "the workflow runs",
            [](HomeDashboardView& v) {
                v.workflowActivity.agentDailyBuckets = { home_dashboard_test::runs(home_dashboard_test::kWorkflowAgent, kToday, 4) };
            },
            { Part::primaryRow } },
        { "the dictation mode", [](HomeDashboardView& v) { v.dictationMode = DictationMode::enhanced; }, { Part::primaryRow } },
        { "an edit action gone", [](HomeDashboardView& v) { v.onEditQuickCommand = {}; }, { Part::primaryRow } },
        { "the translation target", [](HomeDashboardView& v) { v.translationTargetName = QStringLiteral("Deutsch"); },
            { Part::secondaryRow } },
        { "the translation shortcut", [](HomeDashboardView& v) { v.crossLanguageShortcut = Hotkey { 3, Hotkey::option }; },
            { Part::secondaryRow } },
        { "the period", [](HomeDashboardView& v) { v.metricWindow = TarvoTrendWindow::sevenDays; },
            { kParts.begin(), kParts.end() } },
        { "the language", [](HomeDashboardView& v) { v.language = InterfaceLanguage::german; }, { kParts.begin(), kParts.end() } },
        { "the next day", [](HomeDashboardView& v) { v.clock = [] { return kNow.addDays(1); }; },
            { kParts.begin(), kParts.end() } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeDashboardView v = view(kNow);
        v.onEditQuickCommand = [] {};
        v.onEditCrossLanguage = [] {};
        HomeDashboardWidget widget(v);
        std::array<QPointer<QWidget>, HomeDashboardWidget::partCount> before;
        for (const Part part : kParts)
            before[std::size_t(part)] = widget.part(part);
        c.change(v);
        widget.setView(v);
        EXPECT_EQ(widget.partsWaiting(), 0);
        for (const Part part : kParts) {
            SCOPED_TRACE(int(part));
            const bool drawn = std::find(c.drawn.cbegin(), c.drawn.cend(), part) != c.drawn.cend();
            EXPECT_EQ(widget.part(part) != before[std::size_t(part)].data(), drawn);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const HomeDashboardWidget afresh(v);
        EXPECT_EQ(shown(widget), shown(afresh));
    }
}

// A view given in steps draws one changed part in each turn of the event loop, the first at once;
// a view given whole meanwhile draws what still waits at once. Either way the page ends as one
// drawn afresh.
TEST(HomeDashboardWidget, AViewInStepsDrawsOnePartATurn)
{
    HomeDashboardView v = view(kNow);
    HomeDashboardWidget widget(v);
    v.language = InterfaceLanguage::german;
    v.snippets = { CommonTextSnippet {} };
    std::array<QPointer<QWidget>, HomeDashboardWidget::partCount> before;
    for (const Part part : kParts)
        before[std::size_t(part)] = widget.part(part);
    widget.setViewInSteps(v);
    for (int turn = 0; turn < HomeDashboardWidget::partCount; ++turn) {
        SCOPED_TRACE(turn);
        EXPECT_EQ(widget.partsWaiting(), HomeDashboardWidget::partCount - 1 - turn);
        for (const Part part : kParts)
            EXPECT_EQ(widget.part(part) != before[std::size_t(part)].data(), int(part) <= turn) << int(part);
        QCoreApplication::sendPostedEvents(&widget, QEvent::MetaCall);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown(widget), shown(HomeDashboardWidget(v)));

    v.language = InterfaceLanguage::english;
    widget.setViewInSteps(v);
    ASSERT_EQ(widget.partsWaiting(), HomeDashboardWidget::partCount - 1);
    v.savingsSummary = home_dashboard_test::savings(60, { { HomeTimeSavingsFeature::aiDictation, 60 } });
    widget.setView(v);
    EXPECT_EQ(widget.partsWaiting(), 0);
    QCoreApplication::sendPostedEvents(&widget, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown(widget), shown(HomeDashboardWidget(v)));
}

} // namespace
} // namespace venkal
