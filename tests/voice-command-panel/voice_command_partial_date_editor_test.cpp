#include "voice-command-panel/editors/voice_command_partial_date_editor.h"

#include "app/shell/tarvo_palette.h"
#include "tests/support/widgets/colour_contrast.h"
#include "tests/support/widgets/text_fit.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/layout/menu_rows.h"
#include "ui-kit/access/shown_window_check.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace venkal {
namespace {

namespace DateText = VoiceCommandPartialDateText;
using Clock = VoiceCommandTemporalClarification::Clock;

VoiceCommandTemporalClarification hintOf(std::optional<Clock> start, std::optional<Clock> end, std::optional<Clock> due)
{
    VoiceCommandTemporalClarification hint;
    hint.start = std::move(start);
    hint.end = std::move(end);
    hint.due = std::move(due);
    return hint;
}

TEST(VoiceCommandPartialDateText, TheDaysZoneAndClockTimesFollowTheClarification)
{
    const Clock berlin { 9, 0, "Europe/Berlin", {} };
    const Clock tokyo { 10, 30, "Asia/Tokyo", {} };
    const Clock dueAt { 9, 5, "America/New_York", {} };
    const Clock nowhere { 9, 0, "Mars/Olympus", {} };
    struct Case {
        const char* name;
        VoiceCommandTemporalClarification hint;
        const char* zone;
        QString clocks;
    };
    const Case cases[] = {
        { "start and end", hintOf(berlin, tokyo, std::nullopt), "Europe/Berlin", QStringLiteral("09:00\u201310:30") },
        { "due alone", hintOf(std::nullopt, std::nullopt, dueAt), "America/New_York", QStringLiteral("09:05") },
        { "end alone", hintOf(std::nullopt, tokyo, std::nullopt), "Asia/Tokyo", QStringLiteral("10:30") },
        { "due before end", hintOf(std::nullopt, tokyo, dueAt), "America/New_York", QStringLiteral("10:30\u201309:05") },
        { "no clock", hintOf(std::nullopt, std::nullopt, std::nullopt), "UTC", QString() },
        { "unknown zone", hintOf(nowhere, std::nullopt, std::nullopt), "UTC", QStringLiteral("09:00") },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const QTimeZone zone = DateText::zone(each.hint);
        if (QByteArray(each.zone) == "UTC")
            EXPECT_EQ(zone.offsetFromUtc(QDateTime(QDate(2026, 7, 1), QTime(12, 0), QTimeZone::utc())), 0);
        else
            EXPECT_EQ(zone.id(), QByteArray(each.zone));
        EXPECT_EQ(DateText::clocks(each.hint), each.clocks);
    }
}

TEST(VoiceCommandPartialDateText, DaysReadOnlyAsFourTwoAndTwoDigitsAndOtherEntriesShowAsTheyCame)
{
    EXPECT_EQ(DateText::date(QStringLiteral("2026-03-20")), QDate(2026, 3, 20));
    EXPECT_EQ(DateText::day(QDate(2026, 3, 5)), QStringLiteral("2026-03-05"));
    for (const char* unreadable : { "2026-3-20", "2026-02-30", "tomorrow", "+026-03-20", "2026-03-20T09:00", "" })
        EXPECT_FALSE(DateText::date(QString::fromLatin1(unreadable))) << unreadable;

    const QTimeZone tokyo("Asia/Tokyo");
    EXPECT_EQ(DateText::choiceTitle(QStringLiteral("2026-03-20"), InterfaceLanguage::english, tokyo), QStringLiteral("Mar 20, 2026"));
    EXPECT_EQ(DateText::choiceTitle(QStringLiteral("2026-03-20"), InterfaceLanguage::japanese, tokyo), QStringLiteral("2026年3月20日"));
    EXPECT_EQ(DateText::choiceTitle(QStringLiteral("next Friday"), InterfaceLanguage::english, tokyo), QStringLiteral("next Friday"));
}

TEST(VoiceCommandPartialDateText, ThePickerStartsAtTheFirstOfferedDayElseTheBackendsNowInTheItemsZone)
{
    const QDateTime now(QDate(2030, 1, 2), QTime(3, 0), QTimeZone::utc());
    VoiceCommandTemporalClarification hint = hintOf(Clock { 9, 0, "Asia/Tokyo", {} }, std::nullopt, std::nullopt);
    hint.referenceNow = QStringLiteral("2026-03-18T20:00:00Z");
    hint.dateChoices = { QStringLiteral("2026-03-25") };
    EXPECT_EQ(DateText::initialCustomDate(hint, now), QDate(2026, 3, 25));
    // Past midnight in Tokyo.
    hint.dateChoices = { QStringLiteral("next week") };
    EXPECT_EQ(DateText::initialCustomDate(hint, now), QDate(2026, 3, 19));
    hint.dateChoices.clear();
    EXPECT_EQ(DateText::initialCustomDate(hint, now), QDate(2026, 3, 19));
    hint.referenceNow = QStringLiteral("soon");
    EXPECT_EQ(DateText::initialCustomDate(hint, now), QDate(2030, 1, 2));
}

// The menu lists the offered days and "Another date…"; an offered entry goes as it came; the
// picker's day goes as "yyyy-MM-dd", a refused one keeps the picker open with its hint until
// "Another date…" is chosen again, an accepted one closes it.
TEST(VoiceCommandPartialDateEditor, OfferedDaysAndThePickersDayGoToTheCommitWhichDecidesWhatCloses)
{
    VoiceCommandTemporalClarification hint = hintOf(Clock { 9, 0, "Europe/Berlin", {} }, std::nullopt, std::nullopt);
    hint.referenceNow = QStringLiteral("2026-03-18T12:00:00Z");
    hint.dateChoices = { QStringLiteral("2026-03-20"), QStringLiteral("Friday") };
    QStringList sent;
    bool answer = false;
    VoiceCommandPartialDateEditor editor(hint, InterfaceLanguage::english, [&](QString day) -> QCoro::Task<bool> {
        sent << day;
        co_return answer;
    });
    editor.show();
    EXPECT_EQ(editor.menuTitles(), (QStringList { QStringLiteral("Mar 20, 2026"), QStringLiteral("Friday"), QStringLiteral("Another date…") }));
    EXPECT_EQ(editor.findChild<QLabel*>(QStringLiteral("voiceCommandPartialDate.clocks"))->text(), QStringLiteral("09:00"));

    // Chosen as a person chooses: the button opens the kit's rows, a click on one picks it.
    editor.menuButton()->click();
    QPointer<MenuRowPopup> days = editor.openMenuPopup();
    ASSERT_TRUE(days);
    ASSERT_EQ(days->rows().size(), 3);
    EXPECT_EQ(days->rows().at(1)->text(), QStringLiteral("Friday"));
    days->rows().at(1)->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor.openMenuPopup()) << "choosing closes the menu";
    EXPECT_EQ(sent, QStringList { QStringLiteral("Friday") });
    EXPECT_FALSE(editor.isCustomOpen()) << "an offered day opens nothing, taken or not";

    editor.openMenu();
    ASSERT_TRUE(editor.openMenuPopup());
    editor.openMenuPopup()->rows().last()->click();
    ASSERT_TRUE(editor.isCustomOpen());
    ASSERT_TRUE(editor.popover() && editor.popover()->isVisible());
    EXPECT_EQ(editor.customDate(), QDate(2026, 3, 20));
    auto* picker = editor.popover()->findChild<QCalendarWidget*>();
    ASSERT_TRUE(picker);
    picker->setSelectedDate(QDate(2026, 4, 2));
    EXPECT_EQ(editor.customDate(), QDate(2026, 4, 2));
    auto* hintLabel = editor.popover()->findChild<QLabel*>(QStringLiteral("voiceCommandPartialDate.hint"));
    EXPECT_FALSE(hintLabel->isVisibleTo(editor.popover()));

    editor.popover()->findChild<QPushButton*>(QStringLiteral("voiceCommandPartialDate.use"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(sent.last(), QStringLiteral("2026-04-02"));
    EXPECT_TRUE(editor.isInvalid());
    EXPECT_TRUE(editor.isCustomOpen());
    EXPECT_TRUE(editor.popover()->isVisible());
    EXPECT_EQ(hintLabel->text(), QStringLiteral("Choose a time"));
    EXPECT_TRUE(hintLabel->isVisibleTo(editor.popover()));

    // Closed from outside: the day and the hint stay; "Another date…" starts over without the hint.
    editor.popover()->hide();
    EXPECT_FALSE(editor.isCustomOpen());
    EXPECT_TRUE(editor.isInvalid());
    editor.openCustom();
    EXPECT_FALSE(editor.isInvalid());
    EXPECT_FALSE(hintLabel->isVisibleTo(editor.popover()));

    answer = true;
    editor.useCustomDate();
    QCoreApplication::processEvents();
    EXPECT_EQ(sent.last(), QStringLiteral("2026-03-20"));
    EXPECT_FALSE(editor.isCustomOpen());
    EXPECT_FALSE(editor.popover()->isVisible());
}

TEST(VoiceCommandPartialDateEditor, TheLineSpeaksTheLanguageAndFollowsANewClarification)
{
    VoiceCommandTemporalClarification hint = hintOf(std::nullopt, std::nullopt, Clock { 18, 0, "Asia/Tokyo", {} });
    hint.dateChoices = { QStringLiteral("2026-03-20") };
    VoiceCommandPartialDateEditor editor(hint, InterfaceLanguage::german, [](QString) -> QCoro::Task<bool> { co_return true; });
    EXPECT_EQ(editor.menuButton()->accessibleName(), QStringLiteral("Datum wählen"));
    EXPECT_EQ(editor.menuTitles().last(), QStringLiteral("Anderes Datum…"));
    editor.openCustom();
    EXPECT_EQ(editor.popover()->findChild<QPushButton*>(QStringLiteral("voiceCommandPartialDate.use"))->text(),
        QStringLiteral("Datum verwenden"));
    EXPECT_EQ(editor.popover()->findChild<QCalendarWidget*>()->locale().name(), QStringLiteral("de_DE"));
    editor.popover()->hide();

    hint.dateChoices = { QStringLiteral("2026-03-21"), QStringLiteral("2026-03-22") };
    hint.due->minute = 30;
    editor.setHint(hint);
    EXPECT_EQ(editor.menuTitles().size(), 3);
    EXPECT_EQ(editor.findChild<QLabel*>(QStringLiteral("voiceCommandPartialDate.clocks"))->text(), QStringLiteral("18:30"));
}

// The menu's, the button's and the picker's words are the panel's copy in every language, so
// that the catalog and the shown line cannot say two things.
TEST(VoiceCommandPartialDateEditor, ItsWordsAreThePanelsCopyInEveryLanguage)
{
    using Copy = VoiceCommandPreviewCopy;
    VoiceCommandTemporalClarification hint = hintOf(std::nullopt, std::nullopt, Clock { 18, 0, "UTC", {} });
    for (const InterfaceLanguage language : { InterfaceLanguage::english, InterfaceLanguage::spanish, InterfaceLanguage::german,
             InterfaceLanguage::french, InterfaceLanguage::portuguese, InterfaceLanguage::chinese, InterfaceLanguage::japanese,
             InterfaceLanguage::korean }) {
        SCOPED_TRACE(int(language));
        VoiceCommandPartialDateEditor editor(hint, language, [](QString) -> QCoro::Task<bool> { co_return true; });
        EXPECT_EQ(editor.menuButton()->accessibleName(), Copy::text(Copy::Key::chooseDate, language));
        EXPECT_EQ(editor.menuTitles().last(), Copy::text(Copy::Key::customDate, language));
        editor.openCustom();
        EXPECT_EQ(editor.popover()->findChild<QPushButton*>(QStringLiteral("voiceCommandPartialDate.use"))->text(),
            Copy::text(Copy::Key::useDate, language));
        editor.popover()->hide();
    }
    EXPECT_EQ(Copy::text(Copy::Key::useDate, InterfaceLanguage::english), QStringLiteral("Use date"));
}

// The menu of the days holds each of its rows whole, in every language, the dates as the
// language writes them and "Another date…": it is as wide as its rows, and none is shortened.
TEST(VoiceCommandPartialDateEditor, TheMenuOfTheDaysShowsEachRowWholeInEveryLanguage)
{
    VoiceCommandTemporalClarification hint = hintOf(std::nullopt, std::nullopt, Clock { 15, 0, "UTC", {} });
    hint.referenceNow = QStringLiteral("2027-01-03T09:00:00Z");
    hint.dateChoices = { QStringLiteral("2027-01-04"), QStringLiteral("2027-01-05") };
    for (const InterfaceLanguage language : { InterfaceLanguage::english, InterfaceLanguage::spanish, InterfaceLanguage::german,
             InterfaceLanguage::french, InterfaceLanguage::portuguese, InterfaceLanguage::chinese, InterfaceLanguage::japanese,
             InterfaceLanguage::korean }) {
        SCOPED_TRACE(int(language));
        VoiceCommandPartialDateEditor editor(hint, language, [](QString) -> QCoro::Task<bool> { co_return true; });
        editor.show();
        editor.openMenu();
        QPointer<MenuRowPopup> menu = editor.openMenuPopup();
        ASSERT_TRUE(menu);
        EXPECT_EQ(testing::cutTexts(*menu), QStringList()) << editor.menuTitles().join(u'|').toStdString();
        menu->close();
    }
}

// The picker's words stand whole in every language: its "Use date" as the panel's button paints
// it, inside its bevel's padding ("Datum verwenden", "日付を使用").
TEST(VoiceCommandPartialDateEditor, ThePickersWordsStandWholeInEveryLanguage)
{
    VoiceCommandTemporalClarification hint = hintOf(std::nullopt, std::nullopt, Clock { 18, 0, "Asia/Tokyo", {} });
    for (const InterfaceLanguage language : { InterfaceLanguage::english, InterfaceLanguage::spanish, InterfaceLanguage::german,
             InterfaceLanguage::french, InterfaceLanguage::portuguese, InterfaceLanguage::chinese, InterfaceLanguage::japanese,
             InterfaceLanguage::korean }) {
        SCOPED_TRACE(int(language));
        VoiceCommandPartialDateEditor editor(hint, language, [](QString) -> QCoro::Task<bool> { co_return true; });
        editor.show();
        editor.openCustom();
        ASSERT_TRUE(editor.popover() && editor.popover()->isVisible());
        EXPECT_EQ(testing::cutTexts(*editor.popover()), QStringList());
        // The day names over the columns are drawn by the toolkit's table, not the view kit: each
        // measured as its cell draws it (in the cell's font, inside the item's text margins).
        auto* days = editor.popover()->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_TRUE(days);
        const int margins = 2 * (days->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, days) + 1);
        for (int column = 0; column < days->model()->columnCount(); ++column) {
            if (days->isColumnHidden(column))
                continue;
            const QModelIndex cell = days->model()->index(0, column);
            const QString name = cell.data(Qt::DisplayRole).toString();
            const QVariant font = cell.data(Qt::FontRole);
            // In fractions of a pixel, as the cell lays its line out: "Mo." at 21.3 in 21 was elided.
            const QFontMetricsF metrics(font.isValid() ? font.value<QFont>() : days->font(), days);
            EXPECT_LE(metrics.horizontalAdvance(name), days->columnWidth(column) - margins) << "cut day name: " << name.toStdString();
        }
        editor.popover()->hide();
    }
}

// The menu button and the picker take the dark appearance's colours, with text that reads on the
// panel and on the highlight; the menu of the days is the kit's rows, drawn in the appearance it
// opens in: nothing of the desktop's style and no text under the contrast floor.
TEST(VoiceCommandPartialDateEditor, TheMenuAndThePickerTakeTheDarkAppearance)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
    VoiceCommandTemporalClarification hint = hintOf(std::nullopt, std::nullopt, Clock { 18, 0, "UTC", {} });
    hint.dateChoices = { QStringLiteral("2026-03-20") };
    VoiceCommandPartialDateEditor editor(hint, InterfaceLanguage::english, [](QString) -> QCoro::Task<bool> { co_return true; });
    editor.openCustom();
    editor.popover()->hide();
    // Switched once the controls exist: they follow the change, not only their first look.
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    const TarvoPaletteValues& dark = TarvoPalette::shared().current();
    editor.show();
    editor.openMenu();
    QPointer<MenuRowPopup> menu = editor.openMenuPopup();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), QStringLiteral("voiceCommandPartialDate.days"));
    const QList<shown_window_check::Finding> findings = shown_window_check::check(*menu, {});
    for (const shown_window_check::Finding& finding : findings)
        ADD_FAILURE() << finding.kind.toStdString() << ": " << finding.object.toStdString() << " " << finding.measured.toStdString();
    menu->close();
    for (QWidget* control : { static_cast<QWidget*>(editor.menuButton()), editor.popover() }) {
        SCOPED_TRACE(control->objectName().toStdString());
        const QPalette colours = control->palette();
        EXPECT_EQ(colours.color(QPalette::Window), dark.panel);
        EXPECT_GE(testing::contrastRatio(colours.color(QPalette::ButtonText), dark.panel), 4.5);
        EXPECT_GE(testing::contrastRatio(colours.color(QPalette::ButtonText), colours.color(QPalette::Button)), 4.5);
        EXPECT_GE(testing::contrastRatio(colours.color(QPalette::WindowText), colours.color(QPalette::Window)), 4.5);
        EXPECT_GE(testing::contrastRatio(colours.color(QPalette::Text), colours.color(QPalette::Base)), 4.5);
        EXPECT_GE(testing::contrastRatio(colours.color(QPalette::HighlightedText), colours.color(QPalette::Highlight)), 4.5);
    }
    TarvoPalette::shared().apply(before);
}

// An editor of a German clarification that offers 20 March 2026, its picker opened.
std::unique_ptr<VoiceCommandPartialDateEditor> germanEditorWithItsPickerOpen()
{
    VoiceCommandTemporalClarification hint = hintOf(std::nullopt, std::nullopt, Clock { 18, 0, "Asia/Tokyo", {} });
    hint.dateChoices = { QStringLiteral("2026-03-20") };
    auto editor = std::make_unique<VoiceCommandPartialDateEditor>(
        hint, InterfaceLanguage::german, [](QString) -> QCoro::Task<bool> { co_return true; });
    editor->show();
    editor->openCustom();
    return editor;
}

void expectNoStockLook(QWidget& window)
{
    for (const shown_window_check::Finding& finding : shown_window_check::check(window))
        EXPECT_NE(finding.kind, QLatin1String("stock look")) << finding.object.toStdString() << ": " << finding.text.toStdString();
}

// The picker is the panel's own in every appearance: no control in the desktop's style, the month
// bar on the panel and not on the desktop's highlight, weekends in the words' colour and not the
// toolkit's red, its arrows named in the language; the keyboard alone moves the day.
TEST(VoiceCommandPartialDateEditor, ThePickerIsDrawnInThePanelsLookAndAnswersTheKeyboard)
{
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative }) {
        SCOPED_TRACE(int(mode));
        TarvoPalette::shared().apply(mode);
        const std::unique_ptr<VoiceCommandPartialDateEditor> opened = germanEditorWithItsPickerOpen();
        VoiceCommandPartialDateEditor& editor = *opened;
        ASSERT_TRUE(editor.popover() && editor.popover()->isVisible());
        auto* picker = editor.popover()->findChild<QCalendarWidget*>();
        ASSERT_TRUE(picker);
        expectNoStockLook(*editor.popover());
        const TarvoPaletteValues& colours = TarvoPalette::shared().current();
        for (const Qt::DayOfWeek day : { Qt::Saturday, Qt::Sunday })
            EXPECT_EQ(picker->weekdayTextFormat(day).foreground().color(), colours.textPrimary) << int(day);
        auto* bar = picker->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->palette().color(QPalette::Highlight), colours.panel);
        auto* previous = picker->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
        auto* next = picker->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
        ASSERT_TRUE(previous && next);
        EXPECT_EQ(previous->accessibleName(), QStringLiteral("Vorheriger Monat"));
        EXPECT_EQ(next->accessibleName(), QStringLiteral("Nächster Monat"));

        const QDate before = editor.customDate();
        auto* days = picker->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_TRUE(days);
        QTest::keyClick(days, Qt::Key_Right);
        EXPECT_EQ(editor.customDate(), before.addDays(1));
        QTest::keyClick(days, Qt::Key_PageDown);
        EXPECT_EQ(editor.customDate(), before.addDays(1).addMonths(1));
        editor.popover()->hide();
    }
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
}

// The month bar's menu and year are the kit's too, named and worked by the keyboard alone: the
// month button opens the kit's rows with the month shown marked, the year button a number field
// in its place (Up a year, Return takes it, Escape keeps the year shown and the picker open).
TEST(VoiceCommandPartialDateEditor, TheMonthMenuAndTheYearFieldAreTheKitsAndAnswerTheKeyboard)
{
    const auto shownPopup = []() -> MenuRowPopup* {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<MenuRowPopup*>(window);
                menu && menu->isVisible() && menu->objectName() == QLatin1String("voiceCommandPartialDate.months"))
                return menu;
        }
        return nullptr;
    };
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative }) {
        SCOPED_TRACE(int(mode));
        TarvoPalette::shared().apply(mode);
        const std::unique_ptr<VoiceCommandPartialDateEditor> opened = germanEditorWithItsPickerOpen();
        VoiceCommandPartialDateEditor& editor = *opened;
        ASSERT_TRUE(editor.popover() && editor.popover()->isVisible());
        auto* picker = editor.popover()->findChild<QCalendarWidget*>();
        ASSERT_TRUE(picker);
        auto* month = picker->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        auto* year = picker->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
        ASSERT_TRUE(month && year);
        EXPECT_EQ(month->accessibleDescription(), QStringLiteral("Monat"));
        EXPECT_EQ(year->accessibleDescription(), QStringLiteral("Jahr"));
        // Tab reaches both from the days.
        auto* days = picker->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_TRUE(days);
        days->setFocus(Qt::OtherFocusReason);
        QSet<QWidget*> reached;
        for (int press = 0; press < 12 && QApplication::focusWidget(); ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.insert(QApplication::focusWidget());
        }
        EXPECT_TRUE(reached.contains(month) && reached.contains(year)) << "Tab does not reach the month and the year";

        // A stock menu runs a loop of its own: closed from inside it, so that its opening fails
        // the test instead of holding it.
        bool stockMenu = false;
        QTimer::singleShot(0, picker, [&stockMenu] {
            if (QWidget* popup = QApplication::activePopupWidget(); qobject_cast<QMenu*>(popup)) {
                stockMenu = true;
                popup->close();
            }
        });
        KeyboardFocus::giveFocus(*month, true);
        QTest::keyClick(month, Qt::Key_Space);
        EXPECT_FALSE(stockMenu) << "the toolkit's month menu opened";
        MenuRowPopup* months = shownPopup();
        ASSERT_TRUE(months) << "no month menu of the kit's";
        EXPECT_EQ(months->accessibleName(), QStringLiteral("Monat"));
        ASSERT_EQ(months->rows().size(), 12);
        EXPECT_EQ(months->rows()[3]->text(), QStringLiteral("April"));
        EXPECT_TRUE(months->rows()[2]->isChecked()) << "the month shown is marked";
        EXPECT_EQ(months->focusedRow(), 2);
        expectNoStockLook(*months);
        {
            // Drawn on nothing: the menu's own ground, in its margin beside the rows, hides
            // what lies under the menu's window; the row holding the keyboard is drawn apart.
            QImage drawn(months->size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            months->render(&drawn);
            EXPECT_EQ(drawn.pixelColor(2, months->height() / 2).alpha(), 255) << "the calendar shows through the menu";
            const auto rowGround = [&](int row) {
                return drawn.pixelColor(months->rows()[row]->geometry().left() + 2, months->rows()[row]->geometry().center().y());
            };
            EXPECT_GE(std::abs(qGray(rowGround(2).rgb()) - qGray(rowGround(5).rgb())), 12)
                << "the row holding the keyboard looks like the others";
        }
        QTest::keyClick(months->rows()[2], Qt::Key_Down);
        QTest::keyClick(months->rows()[3], Qt::Key_Return);
        EXPECT_FALSE(shownPopup());
        EXPECT_EQ(editor.customDate(), QDate(2026, 4, 20));
        EXPECT_EQ(picker->monthShown(), 4);

        KeyboardFocus::giveFocus(*year, true);
        QTest::keyClick(year, Qt::Key_Space);
        auto* field = picker->findChild<QLineEdit*>(QStringLiteral("voiceCommandPartialDate.year"));
        ASSERT_TRUE(field && field->isVisible()) << "no year field of the kit's";
        EXPECT_FALSE(year->isVisible());
        auto* stockYear = picker->findChild<QWidget*>(QStringLiteral("qt_calendar_yearedit"));
        EXPECT_FALSE(stockYear && stockYear->isVisible()) << "the toolkit's year box opened";
        EXPECT_EQ(field->accessibleName(), QStringLiteral("Jahr"));
        EXPECT_TRUE(field->hasFocus());
        EXPECT_TRUE(KeyboardFocus::showsRing(*field));
        EXPECT_EQ(field->text(), QStringLiteral("2026"));
        expectNoStockLook(*editor.popover());
        QTest::keyClick(field, Qt::Key_Up);
        EXPECT_EQ(field->text(), QStringLiteral("2027"));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(field->isVisible());
        EXPECT_TRUE(year->isVisible() && year->hasFocus());
        EXPECT_EQ(editor.customDate(), QDate(2027, 4, 20));

        QTest::keyClick(year, Qt::Key_Space);
        ASSERT_TRUE(field->isVisible());
        QTest::keyClicks(field, QStringLiteral("2031"));
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(field->isVisible());
        EXPECT_TRUE(editor.popover()->isVisible()) << "Escape in the year closed the picker";
        EXPECT_EQ(editor.customDate(), QDate(2027, 4, 20)) << "an escaped year was taken";
        editor.popover()->hide();
    }
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
}

} // namespace
} // namespace venkal
