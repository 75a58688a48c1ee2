#include "home/history/home_history_list_widget.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/hub/app_state.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/venkal_sheet_window.h"
#include "home/history/history_word_correction_sheet_widget.h"
#include "home/history/home_history_hub_list.h"
#include "home/history/home_history_row_time.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/app/hub_test_environment.h"
#include "tests/home/history/history_list_fixtures.h"
#include "tests/home/home_test_entries.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/access/shown_window_check.h"
#include "ui-kit/text/tracked_text.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace venkal {
namespace {

// Correction learning as far as the word fix goes: it answers what the test tells it to and
// remembers what it was asked to store.
class ScriptedWordFixLearning final : public LearningHubService {
public:
    struct Call {
        QUuid entryID;
        QString observed;
        QString preferred;
    };
    void loadAtStartup(const QDateTime&) override { }
    void reloadScopedUserData(const QDateTime&) override { }
    void cancelCorrectionLearningRuntime() override { }
    void stopLearningCardSpeech() override { }
    void invalidateLearningCardRequests() override { }
    HistoryWordCorrectionResult saveHistoryWordCorrection(
        const QUuid& entryID, const QString& observed, const QString& preferred) override
    {
        calls.append({ entryID, observed, preferred });
        return answers.isEmpty() ? HistoryWordCorrectionResult { HistoryWordCorrectionResult::Kind::failed, {} }
                                 : answers.takeFirst();
    }

    QList<HistoryWordCorrectionResult> answers;
    QList<Call> calls;
};

class HistoryListWordFix : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<ScriptedWordFixLearning>();
        learning = owned.get();
        HubServices services;
        services.learning = std::move(owned);
        hub = std::make_unique<AppState>(
            testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle), std::move(services));
        using built_in_expression_agent_kind::id;
        dictation = home_test::historyEntry(QDateTime::currentDateTimeUtc(), 30, 2.0,
            id(BuiltInExpressionAgentKind::messagePolish), QStringLiteral("input"),
            QStringLiteral("Deploy it to kubernetis today, then call Anna at 10."));
        hub->setRecentExpressions({ dictation });
        window.resize(900, 700);
        home_history_hub_list::Options options;
        options.surface = QStringLiteral("history_detail");
        list = home_history_hub_list::make(*hub, options, &window);
        list->resize(900, 700);
        window.show();
    }

    void TearDown() override
    {
        if (list->wordFixSheet())
            delete list->wordFixSheet();
    }

    // Chooses "Fix a word…" in the row's menu, as a click on the item would.
    void chooseFixWord()
    {
        auto* row
            = list->findChild<QWidget*>(QStringLiteral("history-row-") + dictation.id.toString(QUuid::WithoutBraces));
        ASSERT_TRUE(row);
        auto* item = row->findChild<QAction*>(QStringLiteral("history-action-fix-word"));
        ASSERT_TRUE(item);
        item->trigger();
        settle();
    }

    // The turns a sheet's close takes: the close itself, then the deletion of its window.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    static void typeInto(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    ScriptedWordFixLearning* learning = nullptr;
    std::unique_ptr<AppState> hub;
    ExpressionHistoryEntry dictation;
    QWidget window;
    HomeHistoryListWidget* list = nullptr;
};

// New inputs to a list whose header and chips stay as they were: the rows that look as they did
// keep their widgets, the others are made again or go, and the rows stand, and take Tab, in the
// list's order. Each case starts from rows of `first` and `second` and gives the list new inputs.
TEST(HistoryListRows, NewInputsKeepTheWidgetsOfRowsThatLookAsTheyDid)
{
    const QString base = QStringLiteral("2026-05-0%1T10:00:00Z");
    struct Case {
        const char* name;
        // The new inputs from the first two entries (newest first).
        std::function<QList<ExpressionHistoryEntry>(ExpressionHistoryEntry, ExpressionHistoryEntry)> next;
        int limit;
        bool firstKept;
        bool secondKept;
        // The rows after the change, by the texts of their titles, in order.
        QStringList titles;
    };
    const ExpressionHistoryEntry newest = history_test::entryAt(base.arg(9), home_test::kDictationAgent, QStringLiteral("third"));
    const Case cases[] = {
        { "a new entry first", [&](auto first, auto second) { return QList { newest, first, second }; }, 10, true, true,
            { "third", "first", "second" } },
        { "a new entry past the limit's last row",
            [&](auto first, auto second) { return QList { newest, first, second }; }, 2, true, false,
            { "third", "first" } },
        { "the first entry's text changed",
            [](auto first, auto second) {
                first.outputText = QStringLiteral("first, fixed");
                return QList { first, second };
            },
            10, false, true, { "first, fixed", "second" } },
        { "the second entry's count changed",
            [](auto first, auto second) {
                second.characterCount += 40;
                return QList { first, second };
            },
            10, true, false, { "first", "second" } },
        { "the first entry deleted", [](auto, auto second) { return QList { second }; }, 10, false, true, { "second" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExpressionHistoryEntry first = history_test::entryAt(base.arg(8), home_test::kDictationAgent, QStringLiteral("first"));
        const ExpressionHistoryEntry second = history_test::entryAt(base.arg(7), home_test::kDictationAgent, QStringLiteral("second"));
        HomeHistoryList inputs;
        inputs.inputEntries = { first, second };
        inputs.limit = c.limit;
        inputs.onDelete = [](HomeDashboardActivity::Kind, const QUuid&) { };
        QWidget window;
        auto* list = new HomeHistoryListWidget(inputs, &window);
        window.resize(900, 700);
        list->resize(900, 700);
        window.show();
        const auto rowOf = [&](const ExpressionHistoryEntry& entry) -> QPointer<QWidget> {
            const QString name = QStringLiteral("history-row-") + entry.id.toString(QUuid::WithoutBraces);
            for (QWidget* row : list->findChildren<QWidget*>(name)) {
                if (!row->isHidden())
                    return row;
            }
            return nullptr;
        };
        const QPointer<QWidget> firstRow = rowOf(first);
        const QPointer<QWidget> secondRow = rowOf(second);
        ASSERT_TRUE(firstRow && secondRow);

        inputs.inputEntries = c.next(first, second);
        list->model().setList(inputs);
        list->rebuild();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(bool(firstRow), c.firstKept);
        EXPECT_EQ(bool(secondRow), c.secondKept);
        if (c.firstKept) {
            EXPECT_EQ(rowOf(first), firstRow);
        }
        if (c.secondKept) {
            EXPECT_EQ(rowOf(second), secondRow);
        }
        auto* holder = list->findChild<QWidget*>(QStringLiteral("history-rows"));
        ASSERT_TRUE(holder);
        QStringList titles;
        QList<QWidget*> actions;
        for (int index = 0; index < holder->layout()->count(); ++index) {
            QWidget* row = holder->layout()->itemAt(index)->widget();
            ASSERT_TRUE(row);
            EXPECT_TRUE(row->isVisibleTo(list));
            titles.append(row->findChild<QWidget*>(QStringLiteral("history-row-title"))->accessibleName());
            actions.append(row->findChild<QWidget*>(QStringLiteral("history-row-actions")));
        }
        EXPECT_EQ(titles, c.titles);
        // Where Tab goes from a row's actions: the next control that takes it.
        const auto tabFrom = [](QWidget* widget) {
            for (QWidget* next = widget->nextInFocusChain(); next != widget; next = next->nextInFocusChain()) {
                if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible())
                    return next;
            }
            return widget;
        };
        for (qsizetype index = 1; index < actions.size(); ++index)
            EXPECT_EQ(tabFrom(actions[index - 1]), actions[index]) << index;
    }
}

// A row deleted while the keyboard is on its actions: the keyboard goes to the row now in its
// place (the next one, or the one the limit lets in), else to the one before it; never to a
// control outside the list, which is where Qt hands it from a hidden last row.
TEST(HistoryListRows, TheKeyboardStaysInTheListWhenItsRowIsDeleted)
{
    const QString base = QStringLiteral("2026-05-0%1T10:00:00Z");
    struct Case {
        const char* name;
        std::optional<int> limit;
        int deleted;
        // The title of the row the keyboard is on after the delete.
        const char* focused;
    };
    const Case cases[] = {
        { "the last row", std::nullopt, 3, "two" },
        { "a middle row", std::nullopt, 1, "two" },
        { "the first row", std::nullopt, 0, "three" },
        { "the limit's last row, the next entry in its place", 3, 2, "one" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ExpressionHistoryEntry> entries;
        for (const char* title : { "four", "three", "two", "one" })
            entries.append(history_test::entryAt(base.arg(9 - entries.size()), home_test::kDictationAgent, QString::fromUtf8(title)));
        HomeHistoryList inputs;
        inputs.inputEntries = entries;
        inputs.limit = c.limit;
        inputs.onDelete = [](HomeDashboardActivity::Kind, const QUuid&) { };
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* list = new HomeHistoryListWidget(inputs, &window);
        column->addWidget(list);
        // Where Qt's chain goes after the list's last control.
        auto* elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &window);
        column->addWidget(elsewhere);
        window.resize(900, 900);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const auto actionsOf = [&](const ExpressionHistoryEntry& entry) -> QWidget* {
            const QString name = QStringLiteral("history-row-") + entry.id.toString(QUuid::WithoutBraces);
            for (QWidget* row : list->findChildren<QWidget*>(name)) {
                if (!row->isHidden())
                    return row->findChild<QWidget*>(QStringLiteral("history-row-actions"));
            }
            return nullptr;
        };
        QWidget* actions = actionsOf(entries[c.deleted]);
        ASSERT_TRUE(actions);
        actions->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), actions);

        inputs.inputEntries.removeAt(c.deleted);
        list->model().setList(inputs);
        list->rebuild();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        const auto target = std::find_if(inputs.inputEntries.cbegin(), inputs.inputEntries.cend(),
            [&](const ExpressionHistoryEntry& entry) { return entry.outputText == QString::fromUtf8(c.focused); });
        ASSERT_NE(target, inputs.inputEntries.cend());
        EXPECT_EQ(focus, actionsOf(*target)) << "on " << focus->objectName().toStdString() << " "
                                              << focus->accessibleName().toStdString();
    }
}

// A row's actions button opens its menu by Return, Enter and Space, as a button read as opening
// a menu does, and by the context-menu keys (Menu, Shift+F10) pressed on a row; the row, scrolled out of view, is brought into view first so the menu opens by it.
TEST(HistoryListRows, TheActionsButtonOpensItsMenuByTheKeysAndByARowInView)
{
    HomeHistoryList inputs;
    const QString base = QStringLiteral("2026-05-%1T10:00:00Z");
    for (int day = 20; day > 8; --day)
        inputs.inputEntries << history_test::entryAt(base.arg(day), home_test::kDictationAgent, QStringLiteral("entry %1").arg(day));
    inputs.limit = int(inputs.inputEntries.size());
    inputs.onDelete = [](HomeDashboardActivity::Kind, const QUuid&) { };
    // The list scrolls within the page that holds it, as on the Dashboard.
    QScrollArea page;
    auto* scroll = &page;
    page.setWidgetResizable(true);
    page.setWidget(new HomeHistoryListWidget(inputs));
    page.resize(900, 320);
    page.show();
    auto* holder = page.widget()->findChild<QWidget*>(QStringLiteral("history-rows"));
    ASSERT_TRUE(holder);
    QWidget* last = holder->layout()->itemAt(holder->layout()->count() - 1)->widget();
    ASSERT_TRUE(last);
    auto* actions = last->findChild<QAbstractButton*>(QStringLiteral("history-row-actions"));
    ASSERT_TRUE(actions);
    const auto inView = [&] {
        const QPoint top = actions->mapTo(scroll->viewport(), QPoint(0, 0));
        return top.y() >= 0 && top.y() + actions->height() <= scroll->viewport()->height();
    };
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = { { Qt::Key_Return, Qt::NoModifier },
        { Qt::Key_Enter, Qt::NoModifier }, { Qt::Key_Space, Qt::NoModifier }, { Qt::Key_Menu, Qt::NoModifier },
        { Qt::Key_F10, Qt::ShiftModifier } };
    for (const auto& [key, modifiers] : keys) {
        SCOPED_TRACE(int(key));
        scroll->verticalScrollBar()->setValue(0);
        ASSERT_FALSE(inView()) << "the last row starts out of view";
        QTest::keyClick(actions, key, modifiers);
        auto* menu = actions->findChild<QMenu*>(QStringLiteral("history-row-menu"));
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_TRUE(inView());
        menu->hide();
    }
}

// Kept recordings share their title, and two failures often fall in one minute: a screen reader
// tells their actions buttons apart by the time each was recorded, to the second.
TEST(HistoryListRows, EachKeptRecordingsActionsButtonIsNamedByItsTime)
{
    HomeHistoryList kept;
    kept.agentIDs = HomeHistoryAgentIDs::builtIn();
    kept.keptRecordings = { { QUuid::createUuid(), QDateTime::fromString(QStringLiteral("2026-05-20T10:00:40Z"), Qt::ISODate) },
        { QUuid::createUuid(), QDateTime::fromString(QStringLiteral("2026-05-20T10:00:05Z"), Qt::ISODate) } };
    kept.onSendAgain = [](const QUuid&) { };
    kept.onDiscard = [](const QUuid&) { };
    HomeHistoryListWidget list(kept);
    list.resize(900, 600);
    list.show();
    QStringList names;
    for (const HomeHistoryList::KeptRecording& recording : kept.keptRecordings) {
        auto* row = list.findChild<QWidget*>(QStringLiteral("history-row-") + recording.id.toString(QUuid::WithoutBraces));
        ASSERT_TRUE(row);
        auto* actions = row->findChild<QAbstractButton*>(QStringLiteral("history-row-actions"));
        ASSERT_TRUE(actions);
        const QString name = actions->accessibleName();
        EXPECT_TRUE(name.startsWith(QStringLiteral("More actions: A recording wasn't sent"))) << name.toStdString();
        EXPECT_TRUE(name.endsWith(homeHistoryRowTimeToTheSecond(recording.recordedAt, InterfaceLanguage::english)))
            << name.toStdString();
        names << name;
    }
    EXPECT_NE(names.value(0), names.value(1));

    // Its title and its time are parted as the language parts them.
    const std::pair<InterfaceLanguage, QString> languages[] = { { InterfaceLanguage::english, QStringLiteral(", ") },
        { InterfaceLanguage::japanese, QStringLiteral("、") }, { InterfaceLanguage::chinese, QStringLiteral("，") } };
    for (const auto& [language, separator] : languages) {
        SCOPED_TRACE(int(language));
        HomeHistoryList in = kept;
        in.language = language;
        HomeHistoryListWidget shown(in);
        const HomeHistoryList::KeptRecording& recording = in.keptRecordings.first();
        auto* row = shown.findChild<QWidget*>(QStringLiteral("history-row-") + recording.id.toString(QUuid::WithoutBraces));
        ASSERT_TRUE(row);
        auto* actions = row->findChild<QAbstractButton*>(QStringLiteral("history-row-actions"));
        ASSERT_TRUE(actions);
        EXPECT_TRUE(actions->accessibleName().endsWith(separator + homeHistoryRowTimeToTheSecond(recording.recordedAt, language)))
            << actions->accessibleName().toStdString();
    }
}

// A screen reader hears what a row's actions button opens and which row it is on: the start of
// the entry and the time the row shows, not the entry's first 240 characters alike on every row;
// the row's whole title is its description, and the row itself is found by the same name.
TEST(HistoryListRows, EachActionsButtonIsNamedByWhatItOpensAndByItsRow)
{
    const QString text = QStringLiteral("about the quarterly numbers ").repeated(12);
    const QString start = QStringLiteral("2026-05-20T10:%1:00Z");
    struct Case {
        InterfaceLanguage language;
        QString opens;
        QString separator;
    };
    const Case cases[] = { { InterfaceLanguage::english, QStringLiteral("More actions: "), QStringLiteral(", ") },
        { InterfaceLanguage::french, QStringLiteral("Plus d’actions : "), QStringLiteral(", ") },
        { InterfaceLanguage::japanese, QStringLiteral("その他の操作："), QStringLiteral("、") } };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        HomeHistoryList inputs;
        inputs.language = c.language;
        inputs.inputEntries = { history_test::entryAt(start.arg(26), home_test::kDictationAgent, text),
            history_test::entryAt(start.arg(12), home_test::kDictationAgent, text) };
        inputs.onDelete = [](HomeDashboardActivity::Kind, const QUuid&) { };
        HomeHistoryListWidget list(inputs);
        QStringList names;
        for (const ExpressionHistoryEntry& entry : std::as_const(inputs.inputEntries)) {
            auto* row = list.findChild<QWidget*>(QStringLiteral("history-row-") + entry.id.toString(QUuid::WithoutBraces));
            ASSERT_TRUE(row);
            auto* actions = row->findChild<QAbstractButton*>(QStringLiteral("history-row-actions"));
            ASSERT_TRUE(actions);
            const QString heard = text.left(60).trimmed() + QStringLiteral("…") + c.separator
                + homeHistoryRowTime(entry.createdAt, c.language);
            EXPECT_EQ(row->accessibleName(), heard);
            EXPECT_EQ(actions->accessibleName(), c.opens + heard);
            const QString title = row->findChild<QWidget*>(QStringLiteral("history-row-title"))->accessibleName();
            EXPECT_EQ(actions->accessibleDescription(), title);
            EXPECT_GT(title.size(), 200);
            names << actions->accessibleName();
        }
        EXPECT_NE(names.value(0), names.value(1));
    }
}

// A row's actions button is the kit's, painted whole: the window check finds no platform look on
// it (a tool button of its own painting was still one of the platform's kind), and Tab reaches it.
TEST_F(HistoryListWordFix, TheRowsActionsButtonIsDrawnInTheKitsLook)
{
    auto* actions = list->findChild<QAbstractButton*>(QStringLiteral("history-row-actions"));
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->focusPolicy(), Qt::TabFocus);
    for (const shown_window_check::Finding& finding : shown_window_check::check(window)) {
        EXPECT_FALSE(finding.kind == QLatin1String("stock look") && finding.object.contains(QLatin1String("history-row-actions")))
            << finding.object.toStdString() << " " << finding.measured.toStdString();
    }
}

// From the row's menu to correction learning: the sheet is modal to the list's window, a
// refused save leaves it open with the failure as its hint, a saved fix closes it.
TEST_F(HistoryListWordFix, OpensFromTheRowAndClosesOnlyOnASavedFix)
{
    learning->answers
        = { { HistoryWordCorrectionResult::Kind::failed, {} }, { HistoryWordCorrectionResult::Kind::saved, {} } };
    chooseFixWord();
    QPointer<VenkalSheetWindow> sheet = list->wordFixSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), &window);
    auto* content = sheet->findChild<HistoryWordCorrectionSheetWidget*>();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->model().outputText(), QStringLiteral("Deploy it to kubernetis today, then call Anna at 10."));

    typeInto(content->findChild<QLineEdit*>(QStringLiteral("observed")), QStringLiteral("kubernetis"));
    typeInto(content->findChild<QLineEdit*>(QStringLiteral("preferred")), QStringLiteral("Kubernetes"));
    auto* save = content->findChild<VenkalButtonWidget*>(QStringLiteral("save"));
    ASSERT_TRUE(save->isEnabled());

    save->click();
    settle();
    ASSERT_EQ(learning->calls.size(), 1);
    EXPECT_EQ(learning->calls[0].entryID, dictation.id);
    EXPECT_EQ(learning->calls[0].observed, QStringLiteral("kubernetis"));
    EXPECT_EQ(learning->calls[0].preferred, QStringLiteral("Kubernetes"));
    EXPECT_TRUE(sheet);
    EXPECT_EQ(list->wordFixSheet(), sheet.data());
    EXPECT_EQ(list->model().fixWordEntryID(), dictation.id);
    EXPECT_EQ(content->findChild<TrackedTextLabel*>(QStringLiteral("hint"))->text(),
        VenkalCopy(InterfaceLanguage::english).historyFixWordFailed());

    save->click();
    settle();
    EXPECT_EQ(learning->calls.size(), 2);
    EXPECT_FALSE(sheet);
    EXPECT_FALSE(list->wordFixSheet());
    EXPECT_FALSE(list->model().fixWordEntryID());

    // The same row opens a fresh sheet again.
    chooseFixWord();
    ASSERT_TRUE(list->wordFixSheet());
    EXPECT_TRUE(list->wordFixSheet()->findChild<QLineEdit*>(QStringLiteral("observed"))->text().isEmpty());
}

// The sheet is on screen as the accessibility tree reports it: mapped, as tall as its content
// and laid out at that size. A window of no height is called visible by Qt but never mapped.
TEST_F(HistoryListWordFix, TheSheetIsMappedAtItsContentsSize)
{
    chooseFixWord();
    VenkalSheetWindow* sheet = list->wordFixSheet();
    ASSERT_TRUE(sheet);
    auto* content = sheet->findChild<HistoryWordCorrectionSheetWidget*>();
    ASSERT_TRUE(content);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return sheet->windowHandle() && sheet->windowHandle()->isExposed(); }, "the sheet's window exposed"));
    EXPECT_FALSE(sheet->testAttribute(Qt::WA_OutsideWSRange));
    EXPECT_GE(sheet->height(), content->sizeHint().height());
    EXPECT_EQ(content->width(), int(HistoryWordCorrectionSheetModel::width));
    EXPECT_GE(content->height(), content->sizeHint().height());
    for (const char* name : { "observed", "preferred", "save" }) {
        auto* part = content->findChild<QWidget*>(QLatin1String(name));
        ASSERT_TRUE(part) << name;
        EXPECT_TRUE(content->rect().contains(QRect(part->mapTo(content, QPoint(0, 0)), part->size()))) << name;
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(sheet);
    ASSERT_TRUE(accessible);
    EXPECT_FALSE(accessible->state().invisible);
}

// The Dashboard's list by keyboard alone: Tab walks from the list's first control to "View all",
// and Space on it asks for the full history on the open tab.
TEST_F(HistoryListWordFix, TheKeyboardReachesViewAllAndOpensIt)
{
    std::optional<HomeHistoryCategory> asked;
    home_history_hub_list::Options options;
    options.surface = QStringLiteral("home_dashboard");
    options.limit = 10;
    options.onViewAll = [&](HomeHistoryCategory category) { asked = category; };
    QWidget page;
    HomeHistoryListWidget* dashboard = home_history_hub_list::make(*hub, options, &page);
    dashboard->resize(900, 500);
    page.resize(900, 500);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));

    auto* viewAll = dashboard->findChild<QWidget*>(QStringLiteral("history-view-all"));
    ASSERT_TRUE(viewAll);
    QList<QWidget*> reachable;
    for (QWidget* widget : dashboard->findChildren<QWidget*>()) {
        if (widget->isVisibleTo(dashboard) && (widget->focusPolicy() & Qt::TabFocus))
            reachable.append(widget);
    }
    ASSERT_TRUE(reachable.contains(viewAll));
    // Walk the focus chain with Tab from the first reachable control until "View all".
    reachable.first()->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < reachable.size() && QApplication::focusWidget() != viewAll; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), viewAll);
    QTest::keyClick(viewAll, Qt::Key_Space);
    EXPECT_EQ(asked, HomeHistoryCategory::all);
}

} // namespace
} // namespace venkal
