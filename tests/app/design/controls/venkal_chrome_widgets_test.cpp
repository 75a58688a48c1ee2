#include "app/design/controls/buttons/venkal_button_model.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/chrome/venkal_modal_close_button_widget.h"
#include "app/design/controls/chrome/venkal_modal_header_widget.h"
#include "app/design/controls/chrome/venkal_modal_scroll_fade.h"
#include "app/design/controls/text/venkal_selectable_text_widget.h"
#include "app/design/controls/buttons/venkal_switch_widget.h"
#include "app/design/controls/chrome/venkal_sheet_frame_widget.h"
#include "app/design/controls/text/venkal_text_field_widget.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/animation/animation_clock.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/text/tracked_text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace venkal {
namespace {

TEST(VenkalModalHeaderWidget, RowIsThirtyTwoHighAndTheSubtitleWraps) {
    VenkalModalHeaderWidget plain(VenkalModalHeaderModel{QStringLiteral("Shortcuts"), std::nullopt, QStringLiteral("Close")},
                                  [] {});
    EXPECT_EQ(plain.heightForWidth(500), 32);
    plain.resize(500, plain.heightForWidth(500));
    plain.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(plain.closeButton()->size(), QSize(30, 30));
    EXPECT_EQ(plain.closeButton()->geometry().right(), plain.width() - 1);
    EXPECT_EQ(plain.subtitleLabel(), nullptr);

    const QString subtitle = QStringLiteral(
        "The subtitle wraps over as many lines as it needs and is never truncated vertically, whatever the width.");
    VenkalModalHeaderWidget withSubtitle(
        VenkalModalHeaderModel{QStringLiteral("Shortcuts"), subtitle, QStringLiteral("Close")}, [] {});
    const int wide = withSubtitle.heightForWidth(2000);
    const int narrow = withSubtitle.heightForWidth(200);
    EXPECT_GT(wide, 32 + 4);
    EXPECT_GT(narrow, wide + 20);
}

TEST(VenkalModalHeaderWidget, LongTitleStaysOnOneLineAndTheCloseButtonKeepsItsSquare) {
    int closed = 0;
    VenkalModalHeaderWidget header(
        VenkalModalHeaderModel{QStringLiteral("A very long sheet title that cannot possibly fit into this narrow header row"),
                               std::nullopt, QStringLiteral("Close")},
        [&] { ++closed; });
    header.resize(260, 32);
    header.show();
    QCoreApplication::processEvents();
    const auto title = header.titleLabel()->currentLayout();
    EXPECT_EQ(title.lineCount, 1);
    EXPECT_TRUE(title.elided);
    EXPECT_EQ(header.closeButton()->size(), QSize(30, 30));
    // At least row spacing, spacer and row spacing between title and close button.
    EXPECT_GE(header.closeButton()->geometry().left() - header.titleLabel()->geometry().right() - 1, 36);
    EXPECT_EQ(header.closeButton()->toolTip(), QStringLiteral("Close"));
    // A click on the very corner of the square counts.
    QTest::mouseClick(header.closeButton(), Qt::LeftButton, {}, QPoint(0, 29));
    QTest::mouseClick(header.closeButton(), Qt::LeftButton, {}, QPoint(29, 29));
    EXPECT_EQ(closed, 2);
}

TEST(VenkalModalScrollFade, FadeFollowsTheScrollWithAShortEaseOut) {
    ManualAnimationClock clock;
    AnimationClock::installShared(&clock);
    {
        QScrollArea area;
        auto* content = new QLabel;
        content->setFixedSize(200, 2000);
        area.setWidget(content);
        area.resize(220, 300);
        VenkalModalScrollFade* fade = VenkalModalScrollFade::apply(&area, 24);
        EXPECT_EQ(fade->shownProgress(), 0.0);
        EXPECT_EQ(fade->maskOpacityAt(0), 1.0);
        area.verticalScrollBar()->setValue(12);
        EXPECT_DOUBLE_EQ(fade->model().progress(), 0.5);
        EXPECT_EQ(fade->shownProgress(), 0.0);
        clock.advance(0.06);
        EXPECT_GT(fade->shownProgress(), 0.25);
        EXPECT_LT(fade->shownProgress(), 0.5);
        clock.advance(0.07);
        EXPECT_DOUBLE_EQ(fade->shownProgress(), 0.5);
        EXPECT_DOUBLE_EQ(fade->maskOpacityAt(0), 0.5);
        EXPECT_DOUBLE_EQ(fade->maskOpacityAt(12), 0.75);
        EXPECT_DOUBLE_EQ(fade->maskOpacityAt(24), 1.0);
        area.verticalScrollBar()->setValue(500);
        clock.advance(0.2);
        EXPECT_DOUBLE_EQ(fade->shownProgress(), 1.0);
        EXPECT_DOUBLE_EQ(fade->maskOpacityAt(0), 0.0);
    }
    AnimationClock::installShared(nullptr);
}

TEST(VenkalTextFieldWidget, ChromeMeasures) {
    VenkalTextFieldWidget field;
    EXPECT_GE(field.sizeHint().height(), 34);
    EXPECT_GE(field.minimumSizeHint().height(), 34);
    EXPECT_EQ(field.textMargins().left(), 12);
    EXPECT_EQ(field.textMargins().right(), 12);
    EXPECT_FALSE(field.hasFrame());
}

// WCAG contrast of two opaque colours.
double textFieldContrast(const QColor& a, const QColor& b) {
    const double la = VenkalButtonStyleModel::relativeLuminance(a);
    const double lb = VenkalButtonStyleModel::relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(VenkalTextFieldWidget, PlaceholderReadsOnTheInputSurfaceOfEveryAppearance) {
    for (const TarvoAppearanceMode mode : {TarvoAppearanceMode::dark, TarvoAppearanceMode::light, TarvoAppearanceMode::creative}) {
        SCOPED_TRACE(int(mode));
        TarvoPalette::shared().apply(mode);
        VenkalTextFieldWidget field;
        field.setPlaceholderText(QStringLiteral("Search"));
        const QColor surface = composited(VenkalControlLook::inputSurface(), composited(VenkalControlLook::content(), Qt::black));
        const QColor placeholder = composited(field.palette().color(QPalette::Active, QPalette::PlaceholderText), surface);
        EXPECT_GE(textFieldContrast(placeholder, surface), 4.5);
    }
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    // The colour follows a later change of appearance too.
    VenkalTextFieldWidget field;
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
    EXPECT_EQ(field.palette().color(QPalette::Active, QPalette::PlaceholderText), VenkalControlLook::textSecondary());
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
}

TEST(VenkalSheetFrameWidget, SizesItselfAgainstThePublishedWindow) {
    VenkalSheetFrameWidget sheet(new QWidget, 720, 560, 640.0);
    EXPECT_EQ(sheet.sizeHint(), QSize(720, 600));  // no window: 1000 × 600 available
    sheet.setWindowSize(QSizeF(700, 500));
    EXPECT_EQ(sheet.sizeHint(), QSize(620, 420));
    EXPECT_EQ(sheet.minimumSize(), QSize(620, 420));
    EXPECT_EQ(sheet.maximumHeight(), 420);
    sheet.resize(900, 420);
    sheet.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.content()->geometry(), QRect(140, 0, 620, 420));
    sheet.setWindowSize(QSizeF(40, 40));
    EXPECT_EQ(sheet.sizeHint(), QSize(0, 0));
}

struct SelectableRecorder {
    std::vector<QString> events;
    VenkalSelectableTextValue value(const QString& text, std::optional<qsizetype> length) {
        VenkalSelectableTextValue v;
        v.text = text;
        if (length) {
            v.programmaticSelection = VenkalTextRange{0, *length};
        }
        v.onSelectionChange = [this](const QString& s) { events.push_back(QStringLiteral("user:") + s); };
        v.onProgrammaticSelectionChange = [this](const QString& s) { events.push_back(QStringLiteral("program:") + s); };
        v.onUserInteraction = [this] { events.push_back(QStringLiteral("interaction")); };
        return v;
    }
};

// Shows the view and drops what its first programmatic selection reported.
void showAndForget(VenkalSelectableTextWidget& view, SelectableRecorder& r) {
    view.resize(300, 80);
    view.show();
    r.events.clear();
}

void expectInteractionThenSelection(const std::vector<QString>& events) {
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], QStringLiteral("interaction"));
    EXPECT_TRUE(events[1].startsWith(QStringLiteral("user:")));
}

TEST(VenkalSelectableTextWidget, ProgrammaticSelectionNeverReachesTheUserCallback) {
    SelectableRecorder r;
    VenkalSelectableTextWidget view(r.value(QStringLiteral("Hello world"), 3));
    view.resize(300, 80);
    view.show();
    view.update(r.value(QStringLiteral("Hello world"), 5));
    view.update(r.value(QStringLiteral("Hello world"), 50));
    EXPECT_EQ(r.events, (std::vector<QString>{QStringLiteral("program:Hel"), QStringLiteral("program:Hello"),
                                              QStringLiteral("program:Hello world")}));
    EXPECT_EQ(view.textView()->toPlainText(), QStringLiteral("Hello world"));
    EXPECT_TRUE(view.textView()->isReadOnly());
    EXPECT_FALSE(view.textView()->acceptRichText());
}

TEST(VenkalSelectableTextWidget, FirstInteractionIsRecordedBeforeTheSelectionItCauses) {
    SelectableRecorder r;
    VenkalSelectableTextWidget view(r.value(QStringLiteral("Hello world"), 2));
    showAndForget(view, r);
    view.textView()->setFocus();
    // One key press that extends the selection (QTest would press Shift on its own first,
    // which is an interaction already).
    QKeyEvent extend(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    QCoreApplication::sendEvent(view.textView(), &extend);
    expectInteractionThenSelection(r.events);
    QTest::keyClick(view.textView(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::mouseClick(view.textView()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(view.textView()->viewport(), Qt::LeftButton, {}, QPoint(40, 5));
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), QStringLiteral("interaction")), 1);
    // From now on the application's selections are ignored.
    const auto before = r.events.size();
    view.update(r.value(QStringLiteral("Hello world"), 8));
    EXPECT_EQ(r.events.size(), before);
    EXPECT_TRUE(view.coordinator().hasUserInteracted());
}

TEST(VenkalSelectableTextWidget, AClickIsRecordedBeforeTheSelectionItMoves) {
    SelectableRecorder r;
    VenkalSelectableTextWidget view(r.value(QStringLiteral("Hello world"), 4));
    showAndForget(view, r);
    QTest::mousePress(view.textView()->viewport(), Qt::LeftButton, {}, QPoint(60, 8));
    expectInteractionThenSelection(r.events);
    QTest::mouseRelease(view.textView()->viewport(), Qt::LeftButton, {}, QPoint(60, 8));
}

TEST(VenkalSelectableTextWidget, MarkupInTheTextIsShownAsWritten) {
    SelectableRecorder r;
    const QString text = QStringLiteral("<b>not bold</b> &amp; <a href='x'>y</a>");
    VenkalSelectableTextWidget view(r.value(text, std::nullopt));
    EXPECT_EQ(view.textView()->toPlainText(), text);
}

// A question whose choice cannot be undone opens with the keyboard on its cancel choice: Return
// there cancels, and a second Return still does not destroy. A question without one keeps its
// first button focused.
TEST(VenkalChoiceDialogWidget, ADestructiveQuestionOpensOnItsCancelChoice) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QStringList chosen;
    using Role = VenkalChoiceDialogWidget::Role;
    VenkalChoiceDialogWidget destructive(QStringLiteral("Delete this assistant?"), QStringLiteral("This action cannot be undone."),
        {{QStringLiteral("Cancel"), Role::cancel, [&] { chosen << QStringLiteral("cancel"); }, QStringLiteral("cancel")},
         {QStringLiteral("Delete"), Role::destructive, [&] { chosen << QStringLiteral("delete"); }, QStringLiteral("delete")}},
        &window);
    destructive.present();
    ASSERT_EQ(QApplication::focusWidget(), destructive.buttons().at(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(chosen, QStringList({QStringLiteral("cancel"), QStringLiteral("cancel")}));
    // Its Delete is drawn in the danger colour, its words legible on it.
    auto* remove = qobject_cast<VenkalButtonWidget*>(destructive.buttons().at(1));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->chrome()->colours().fill, VenkalControlLook::danger());
    EXPECT_GE(colour_contrast::ratio(remove->chrome()->colours().label, remove->chrome()->colours().fill), 3.0);
    destructive.hide();

    // Listed first or last, the cancel choice takes the keyboard; otherwise the first button does.
    VenkalChoiceDialogWidget deleteFirst(QStringLiteral("Delete?"), QString(),
        {{QStringLiteral("Delete"), Role::destructive, [] {}, QStringLiteral("delete")},
         {QStringLiteral("Cancel"), Role::cancel, [] {}, QStringLiteral("cancel")}},
        &window);
    deleteFirst.present();
    EXPECT_EQ(QApplication::focusWidget(), deleteFirst.buttons().at(1));
    deleteFirst.hide();
    VenkalChoiceDialogWidget save(QStringLiteral("Save changes?"), QString(),
        {{QStringLiteral("Save"), Role::primary, [] {}, QStringLiteral("save")},
         {QStringLiteral("Cancel"), Role::cancel, [] {}, QStringLiteral("cancel")}},
        &window);
    save.present();
    EXPECT_EQ(QApplication::focusWidget(), save.buttons().at(0));
}

// The off switch shows where it is: its track's edge stands out from the card it sits on as a
// control's boundary must (3:1), in every appearance; the light look's own outline did not.
TEST(VenkalSwitchWidget, TheOffTracksEdgeStandsOutFromTheCardInEveryAppearance) {
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (const TarvoAppearanceMode mode : {TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative}) {
        TarvoPalette::shared().apply(mode);
        const QColor card = colour_contrast::composedOver(VenkalControlLook::card(), VenkalControlLook::content());
        EXPECT_GE(colour_contrast::ratio(VenkalSwitchWidget::offTrackOutline(), card), colour_contrast::shapeFloor) << int(mode);
    }
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
    const QColor lightCard = colour_contrast::composedOver(VenkalControlLook::card(), VenkalControlLook::content());
    EXPECT_LT(colour_contrast::ratio(VenkalControlLook::outline(), lightCard), colour_contrast::shapeFloor)
        << "the plain outline is what vanished";
    TarvoPalette::shared().apply(before);
}

}  // namespace
}  // namespace venkal
