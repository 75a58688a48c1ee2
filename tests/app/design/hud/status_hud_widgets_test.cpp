#include "app/design/hud/hud_input_field_widget.h"
#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/processing_hud_bar_widget.h"
#include "app/design/hud/status_hud_panel.h"
#include "app/design/hud/status_hud_view_widget.h"
#include "app/design/hud/voice_insert_fallback_hud_view_widget.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/status_hud_panel_host.h"
#include "insertion/writer/internal_editor_insertion_manager.h"
#include "platform/fake/scripted_compositor_presence.h"
#include "app/localization/interface_language.h"
#include "app/shell/tarvo_palette.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QWindow>

#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/colour_contrast.h"
#include "ui-kit/surfaces/colour_contrast.h"

#include <gtest/gtest.h>

#include <cmath>

namespace venkal {
namespace {

QImage hudWidgetImage(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

StatusHUDViewModel hudWidgetModel(StatusHUDController::Kind kind, QSize size, int base)
{
    StatusHUDViewModel model;
    model.presentation.kind = kind;
    model.presentation.title = QStringLiteral("<b>x</b>");
    model.panelSize = size;
    model.basePanelHeight = base;
    return model;
}

} // namespace

TEST(StatusHUDWidgetsTest, CardsLeaveTheirCornersSeeThrough)
{
    StatusHUDRecordingLevel level;
    for (const auto kind : { StatusHUDController::Kind::success, StatusHUDController::Kind::uploading,
             StatusHUDController::Kind::recording }) {
        StatusHUDViewWidget view(hudWidgetModel(kind, QSize(206, 44), 44), level, nullptr);
        const QImage image = hudWidgetImage(view);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << int(kind);
        EXPECT_EQ(qAlpha(image.pixel(205, 43)), 0) << int(kind);
        EXPECT_GT(qAlpha(image.pixel(103, 22)), 0) << int(kind) << ": the card itself is drawn";
    }
    VoiceInsertFallbackHUDController::Presentation fallback;
    fallback.title = QStringLiteral("Couldn’t enter text");
    fallback.text = QStringLiteral("hello");
    VoiceInsertFallbackHUDViewWidget panel(fallback);
    const QImage image = hudWidgetImage(panel);
    EXPECT_EQ(image.size(), QSize(312, 128));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(14, 1)), 0) << "the card's rounded corner";
}

// The fallback card tells its detail whole: a detail longer than the two lines the panel leaves
// it makes the panel taller (its sentence cut on screen told nothing), and the box shows a text
// of lines with its line breaks, as a terminal would have got them.
TEST(StatusHUDWidgetsTest, TheFallbackCardShowsItsDetailWholeAndTheTextsLines)
{
    VoiceInsertFallbackHUDController::Presentation fallback;
    fallback.title = QStringLiteral("Only part of the text went in");
    fallback.text = QStringLiteral("cd /tmp\nrm -rf build");
    fallback.showsExpandedPreview = true;
    fallback.onCopy = [] { };
    fallback.onClose = [] { };
    fallback.detail = QStringLiteral("Typing stopped.");
    const QSize shortDetail = VoiceInsertFallbackHUDViewWidget::sizeOf(fallback);
    EXPECT_EQ(shortDetail, fallback.panelSize());
    fallback.detail = QStringLiteral("Typing stopped because you pressed keys while Venkal typed: 32,761 of 107,999 characters were "
                                     "typed. The rest is below, to copy or to re-insert where the typing ended.");
    const QSize longDetail = VoiceInsertFallbackHUDViewWidget::sizeOf(fallback);
    EXPECT_EQ(longDetail.width(), fallback.panelSize().width());
    EXPECT_GT(longDetail.height(), fallback.panelSize().height()) << "the detail cut to two lines";
    VoiceInsertFallbackHUDViewWidget panel(fallback);
    EXPECT_EQ(panel.size(), longDetail);
    auto* text = panel.findChild<QPlainTextEdit*>(QStringLiteral("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("cd /tmp\nrm -rf build"));
}

TEST(StatusHUDWidgetsTest, ExpandedCardHugsWhatItHoldsOnThePanelsBottomEdge)
{
    StatusHUDRecordingLevel level;
    StatusHUDViewModel error = hudWidgetModel(StatusHUDController::Kind::error, QSize(348, 164), 164);
    error.presentation.title = QStringLiteral("Couldn’t reach the server");
    error.presentation.detail = QStringLiteral("Check the connection.");
    error.presentation.showsDetail = true;
    StatusHUDViewWidget oneLine(error, level, nullptr);
    const QRectF card = oneLine.model().cardRect();
    EXPECT_EQ(card.bottom(), 164) << "the card sits on the panel's bottom edge";
    EXPECT_EQ(card.width(), 312);
    // 9 + a one-line header of 20 + 12 + one line of detail + 9.
    EXPECT_GE(card.height(), 9 + 20 + 12 + 12 + 9);
    EXPECT_LE(card.height(), 9 + 20 + 12 + 16 + 9);
    const QImage image = hudWidgetImage(oneLine);
    EXPECT_EQ(qAlpha(image.pixel(174, int(card.top()) - 10)), 0) << "nothing is drawn above the card";
    EXPECT_GT(qAlpha(image.pixel(174, int(card.center().y()))), 0);

    // More content makes a taller card, never taller than the panel's base.
    StatusHUDViewModel busy = error;
    busy.presentation.detail = QStringLiteral("A detail long enough to wrap onto a second line and then onto a third "
                                              "line of the card, and a fourth that is cut.");
    StatusHUDController::Action retry;
    retry.title = QStringLiteral("Retry");
    retry.role = StatusHUDController::Action::Role::primary;
    busy.presentation.actions = { retry };
    StatusHUDViewWidget tall(busy, level, nullptr);
    const QRectF tallCard = tall.model().cardRect();
    EXPECT_GT(tallCard.height(), card.height() + 30 + 12);
    EXPECT_LE(tallCard.height(), 164);
    ASSERT_EQ(tall.actionRects().size(), 1);
    EXPECT_EQ(tall.actionRects().first().bottom(), tallCard.bottom() - 9);
}

// A primary action's words meet the floor of small text on its brand fill in every appearance:
// the creative one's white on its blue read at 3.4:1.
TEST(StatusHUDWidgetsTest, APrimaryActionsWordsMeetTheContrastFloorOnItsFill)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative }) {
        TarvoPalette::shared().apply(mode);
        StatusHUDRecordingLevel level;
        StatusHUDViewModel model = hudWidgetModel(StatusHUDController::Kind::recording, QSize(348, 200), 200);
        model.presentation.title = QStringLiteral("No speech detected yet.");
        StatusHUDController::Action keep;
        keep.title = QStringLiteral("Keep recording");
        keep.role = StatusHUDController::Action::Role::primary;
        keep.handler = [] { };
        model.presentation.actions = { keep };
        StatusHUDViewWidget view(model, level, nullptr);
        const QList<QRectF> rects = view.actionRects();
        ASSERT_EQ(rects.size(), 1);
        const QImage picture = testing::finePicture(view, Qt::black);
        const qreal fine = picture.devicePixelRatio();
        // Inside the button's rounded corners.
        const QRectF inner = rects[0].adjusted(4, 4, -4, -4);
        const QRect area(QPointF(inner.topLeft() * fine).toPoint(), QPointF(inner.bottomRight() * fine).toPoint());
        EXPECT_GE(testing::pictureContrast(picture, area), colour_contrast::textFloor) << int(mode);
    }
    TarvoPalette::shared().apply(before);
}

TEST(StatusHUDWidgetsTest, ExpandedFallbackScrollsWithAThinBarOfThePanelsColours)
{
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    VoiceInsertFallbackHUDController::Presentation fallback;
    fallback.title = QStringLiteral("Text may not have been entered");
    QStringList words;
    for (int i = 0; i < 300; ++i)
        words << QStringLiteral("word%1").arg(i);
    fallback.text = words.join(QLatin1Char(' '));
    fallback.showsExpandedPreview = true;
    fallback.onCopy = [] { };
    VoiceInsertFallbackHUDViewWidget panel(fallback);
    panel.show();
    auto* text = panel.findChild<QPlainTextEdit*>(QStringLiteral("text"));
    ASSERT_NE(text, nullptr);
    QScrollBar* bar = text->verticalScrollBar();
    ASSERT_TRUE(testing::waitUntil([&] { return bar->isVisible(); }, "the box's scroll bar: the whole text does not fit"));
    EXPECT_LE(bar->width(), 8);
    EXPECT_FALSE(text->horizontalScrollBar()->isVisible()) << "the text wraps";
    // Below the thumb the bar shows the box, which is dark in the dark appearance.
    const QImage image = hudWidgetImage(panel);
    const QPoint below = bar->mapTo(&panel, QPoint(bar->width() / 2, bar->height() - 3));
    EXPECT_LT(image.pixelColor(below).lightnessF(), 0.4);
    bar->setValue(bar->maximum());
    EXPECT_EQ(bar->value(), bar->maximum());
}

// The painted controls are there for the keyboard and screen readers: a button over each, named
// as it reads (the Escape mark left out), reached by Tab in reading order and pressed by Return.
TEST(StatusHUDWidgetsTest, PaintedControlsAreButtonsForTheKeyboardAndScreenReaders)
{
    StatusHUDRecordingLevel level;
    StatusHUDViewModel model = hudWidgetModel(StatusHUDController::Kind::error, QSize(348, 200), 200);
    model.presentation.title = QStringLiteral("Partly completed");
    model.presentation.detail = QStringLiteral("2 actions completed.");
    model.presentation.showsDetail = true;
    QStringList pressed;
    StatusHUDController::Action close;
    close.title = QStringLiteral("Finish ⎋");
    close.handler = [&] { pressed << QStringLiteral("finish"); };
    StatusHUDController::Action retry;
    retry.title = QStringLiteral("Retry");
    retry.handler = [&] { pressed << QStringLiteral("retry"); };
    model.presentation.actions = { close, retry };
    StatusHUDViewWidget view(model, level, nullptr);
    const QList<QRectF> rects = view.actionRects();
    ASSERT_EQ(rects.size(), 2);
    const QStringList names { QStringLiteral("Finish"), QStringLiteral("Retry") };
    for (int i = 0; i < 2; ++i) {
        auto* control = view.findChild<QAbstractButton*>(QStringLiteral("action-%1").arg(i));
        ASSERT_TRUE(control) << i;
        EXPECT_EQ(control->accessibleName(), names[i]);
        EXPECT_EQ(control->geometry(), rects[i].toAlignedRect());
        EXPECT_EQ(control->focusPolicy(), Qt::TabFocus);
        EXPECT_TRUE(control->testAttribute(Qt::WA_TransparentForMouseEvents)) << "the click stays the painting's";
    }
    auto* second = view.findChild<QAbstractButton*>(QStringLiteral("action-1"));
    EXPECT_EQ(view.findChild<QAbstractButton*>(QStringLiteral("action-0"))->nextInFocusChain(), second);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(second, &press);
    ASSERT_TRUE(testing::waitUntil([&] { return !pressed.isEmpty(); }, "the press"));
    EXPECT_EQ(pressed, QStringList { QStringLiteral("retry") });

    // The insertion-fallback panel: its buttons by Tab, primary first, and its painted close.
    for (const auto& [language, closeName] : { std::pair { InterfaceLanguage::english, "Close" },
             std::pair { InterfaceLanguage::german, "Schließen" } }) {
        VoiceInsertFallbackHUDController::Presentation fallback;
        fallback.interfaceLanguage = language;
        fallback.title = QStringLiteral("Couldn’t enter text");
        fallback.text = QStringLiteral("hello");
        fallback.onReinsert = [] { };
        fallback.onCopy = [] { };
        fallback.onClose = [] { };
        VoiceInsertFallbackHUDViewWidget panel(fallback);
        auto* copy = panel.findChild<QAbstractButton*>(QStringLiteral("copy"));
        auto* reinsert = panel.findChild<QAbstractButton*>(QStringLiteral("reinsert"));
        auto* closeControl = panel.findChild<QAbstractButton*>(QStringLiteral("close"));
        ASSERT_TRUE(copy && reinsert && closeControl);
        EXPECT_EQ(closeControl->accessibleName(), QString::fromUtf8(closeName));
        EXPECT_EQ(closeControl->geometry(), panel.closeButtonRect().toAlignedRect());
        for (QAbstractButton* button : { copy, reinsert, closeControl })
            EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << button->objectName().toStdString();
        EXPECT_EQ(copy->nextInFocusChain(), reinsert);
        EXPECT_EQ(reinsert->nextInFocusChain(), closeControl);
    }
}

TEST(StatusHUDWidgetsTest, WithoutACompositorPanelsAreCutToTheirCards)
{
    ScriptedCompositorPresence compositor(false);
    CompositorPresence::setSharedForTesting(&compositor);
    HUDPanelWindow panel(QStringLiteral("venkal-insert-fallback-hud"));
    VoiceInsertFallbackHUDController::Presentation fallback;
    fallback.title = QStringLiteral("Couldn’t enter text");
    fallback.text = QStringLiteral("hello");
    auto* view = new VoiceInsertFallbackHUDViewWidget(fallback);
    panel.setContent(view, QSize(312, 128));
    // The 13-point margins on both sides show nothing, and no corner of the card either.
    EXPECT_FALSE(panel.mask().contains(QPoint(6, 64)));
    EXPECT_FALSE(panel.mask().contains(QPoint(305, 64)));
    EXPECT_FALSE(panel.mask().contains(QPoint(13, 0)));
    EXPECT_TRUE(panel.mask().contains(QPoint(14, 64)));
    EXPECT_TRUE(panel.mask().contains(QPoint(156, 64)));
    EXPECT_TRUE(panel.mask().contains(QPoint(297, 64)));

    // A compositor blends the margin itself: the whole window shows.
    compositor.setCompositing(true);
    EXPECT_TRUE(panel.mask().isEmpty());
    compositor.setCompositing(false);
    EXPECT_FALSE(panel.mask().isEmpty());

    // The status HUD's bar keeps its rounded corners too.
    HUDPanelWindow status(QStringLiteral("venkal-status-hud"));
    StatusHUDRecordingLevel level;
    StatusHUDViewModel polishing = hudWidgetModel(StatusHUDController::Kind::polishing, QSize(240, 44), 44);
    status.setContent(new StatusHUDViewWidget(polishing, level, nullptr), QSize(240, 44));
    EXPECT_FALSE(status.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(status.mask().contains(QPoint(239, 43)));
    EXPECT_TRUE(status.mask().contains(QPoint(120, 22)));
    CompositorPresence::setSharedForTesting(nullptr);
}

TEST(StatusHUDWidgetsTest, APanelIsReadByWhatItShowsNotByItsRole)
{
    StatusHUDPanel status(nullptr);
    StatusHUDRecordingLevel level;
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::polishing;
    presentation.title = QStringLiteral("Polishing");
    StatusHUDRenderRequest request;
    request.panelSize = QSize(240, 44);
    status.render(presentation, request, level, nullptr);
    ASSERT_NE(status.panel(), nullptr);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(status.panel());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Polishing"));
    EXPECT_EQ(status.panel()->windowRole(), QString::fromLatin1(StatusHUDPanel::windowRole)) << "tests still find it";

    // A panel whose owner gives no title is read by the application's name.
    HUDPanelWindow untitled(QStringLiteral("venkal-smart-action-hud"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&untitled)->text(QAccessible::Name),
        QGuiApplication::applicationDisplayName());
    status.hide();
}

// Which cards a screen reader hears as they show: a failure, and a processing card that holds
// the work back with a choice of its own; plain progress waits to be looked for.
TEST(StatusHUDWidgetsTest, AFailureAndAWaitWithAChoiceAreAlertsAndPlainProgressIsNot)
{
    using Kind = StatusHUDController::Kind;
    struct Case {
        const char* name;
        Kind kind;
        bool withAction;
        bool alert;
    };
    const Case cases[] = {
        { "a failure", Kind::error, false, true },
        { "a failure offering Send again", Kind::error, true, true },
        { "plain progress", Kind::polishing, false, false },
        { "a wait with Cancel", Kind::uploading, true, true },
        { "a success", Kind::success, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusHUDPanel status(nullptr);
        StatusHUDRecordingLevel level;
        StatusHUDController::Presentation presentation;
        presentation.kind = c.kind;
        presentation.title = QStringLiteral("Waiting to send");
        presentation.detail = QStringLiteral("Why it waits.");
        presentation.showsDetail = true;
        bool cancelled = false;
        if (c.withAction)
            presentation.actions = { StatusHUDController::Action {
                .title = QStringLiteral("Cancel"), .handler = [&cancelled] { cancelled = true; }, .answersEscape = true } };
        StatusHUDRenderRequest request;
        request.panelSize = QSize(348, 164);
        status.render(presentation, request, level, nullptr);
        ASSERT_NE(status.panel(), nullptr);
        auto* card = status.panel()->findChild<StatusHUDViewWidget*>();
        ASSERT_TRUE(card);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(card);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role() == QAccessible::AlertMessage, c.alert);
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Waiting to send"));
        // What the card offers is on it, and Escape in the panel does it.
        EXPECT_EQ(card->actionRects().size(), c.withAction ? 1 : 0);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(status.panel(), &escape);
        EXPECT_EQ(cancelled, c.withAction);
        status.hide();
    }
}

// A toast is painted; a screen reader hears it as an alert over it, by its words.
TEST(StatusHUDWidgetsTest, AToastIsAnAlertToScreenReaders)
{
    StatusHUDRecordingLevel level;
    StatusHUDViewModel model = hudWidgetModel(StatusHUDController::Kind::recording, QSize(240, 90), 44);
    StatusHUDViewWidget plain(model, level, nullptr);
    EXPECT_FALSE(plain.findChild<QWidget*>(QStringLiteral("toast")));
    model.presentation.toast = StatusHUDController::Toast { QStringLiteral("Recording stops in 5 s") };
    StatusHUDViewWidget view(model, level, nullptr);
    auto* toast = view.findChild<QWidget*>(QStringLiteral("toast"));
    ASSERT_TRUE(toast);
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(toast);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
    EXPECT_EQ(alert->text(QAccessible::Name), QStringLiteral("Recording stops in 5 s"));
    EXPECT_EQ(toast->geometry(), view.toastRect().toAlignedRect());
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents)) << "the click stays the painting's";
}

TEST(StatusHUDWidgetsTest, AWrappedToastIsMeasuredAsDrawnAndKeepsItsCorners)
{
    StatusHUDPanel host(nullptr);
    const QString message = QStringLiteral("Request sent to the assistant; the result will follow");
    const std::optional<double> measured = host.toastHeight(message, 206);
    ASSERT_TRUE(measured);
    ASSERT_GT(*measured + StatusHUDController::toastSpacing, StatusHUDController::toastExtraHeight)
        << "a message that wraps onto two lines";
    // The panel the controller asks for with that measure.
    StatusHUDRecordingLevel level;
    StatusHUDViewModel model = hudWidgetModel(StatusHUDController::Kind::polishing, QSize(206, 44 + int(std::ceil(*measured + 8))), 44);
    model.presentation.toast = StatusHUDController::Toast { message };
    StatusHUDViewWidget view(model, level, nullptr);
    const QRectF toast = view.toastRect();
    EXPECT_EQ(toast.height(), *measured);
    EXPECT_GE(toast.top(), 0) << "the toast's top edge lies inside the panel";
    const QImage image = hudWidgetImage(view);
    EXPECT_EQ(qAlpha(image.pixel(toast.topLeft().toPoint())), 0) << "its rounded corner";
    EXPECT_GT(qAlpha(image.pixel(toast.center().toPoint())), 0);
}

TEST(StatusHUDWidgetsTest, ProgressFramesRunOnlyWhileShown)
{
    ProcessingHUDBarModel model;
    model.title = QStringLiteral("Transcribing");
    model.progressOverride = 0.001;
    ProcessingHUDBarWidget bar(model);
    bar.resize(332, 44);
    EXPECT_FALSE(bar.isTicking());
    bar.show();
    EXPECT_TRUE(bar.isTicking());
    EXPECT_EQ(bar.currentFillWidth(), 4);
    bar.hide();
    EXPECT_FALSE(bar.isTicking());
}

// The bar on screen, driven frame by frame on a pinned clock, against a hidden twin that draws
// each moment's frame: a frame repaints exactly when what it draws differs from the frame on
// screen, and then only the track's row. Across the whole curve (its rise and its creep) and
// three widths the fill stays within half a pixel of the curve, and once the curve creeps the
// repaints are a few a second instead of thirty.
TEST(StatusHUDWidgetsTest, ProgressFramesRepaintOnlyTheTrackAndOnlyWhenItsFillMoved)
{
    class PaintCounter : public QObject {
    public:
        int paints = 0;
        QRect lastRect;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                ++paints;
                lastRect = static_cast<QPaintEvent*>(event)->rect();
            }
            return false;
        }
    };
    const QDateTime started = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
    constexpr int framesPerSecond = ProcessingHUDBarModel::framesPerSecond;
    constexpr int seconds = 20;
    for (const int width : { 206, 332, 480 }) {
        SCOPED_TRACE(width);
        ProcessingHUDBarModel model;
        model.title = QStringLiteral("Transcribing");
        model.progressStartedAt = started;
        QDateTime now = started;
        ProcessingHUDBarWidget bar(model);
        ProcessingHUDBarWidget twin(model);
        for (ProcessingHUDBarWidget* widget : { &bar, &twin }) {
            widget->setClock([&now] { return now; });
            widget->resize(width, ProcessingHUDBarModel::height);
        }
        PaintCounter counter;
        bar.installEventFilter(&counter);
        bar.show();
        ASSERT_TRUE(venkal::testing::waitUntil([&] { return counter.paints > 0; }, "the bar's first paint"));
        QImage onScreen = hudWidgetImage(twin);
        const double track = bar.trackRect().width();
        int changedFrames = 0;
        int creepingRepaints = 0;
        for (int frame = 1; frame <= seconds * framesPerSecond; ++frame) {
            now = started.addMSecs(qint64(frame) * 1000 / framesPerSecond);
            const int before = counter.paints;
            bar.showNextFrame();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            const bool repainted = counter.paints > before;
            const QImage drawn = hudWidgetImage(twin);
            const bool changed = drawn != onScreen;
            ASSERT_EQ(repainted, changed) << "frame " << frame << " fill " << bar.currentFillWidth();
            const double curve = ProcessingHUDBarModel::fillWidth(model.resolvedProgress(now), track);
            ASSERT_LE(std::abs(bar.currentFillWidth() - curve), 0.5) << "frame " << frame;
            if (repainted) {
                ++changedFrames;
                if (frame > 2 * framesPerSecond)
                    ++creepingRepaints;
                EXPECT_TRUE(bar.trackRect().adjusted(-1, -1, 1, 1).toAlignedRect().contains(counter.lastRect))
                    << "frame " << frame << " repainted " << counter.lastRect.x() << "," << counter.lastRect.y() << " "
                    << counter.lastRect.width() << "x" << counter.lastRect.height();
            }
            onScreen = drawn;
        }
        EXPECT_GT(changedFrames, 0) << "the fill moves on screen";
        // From 2 s on the fill creeps by less than a third of a pixel a frame on these tracks.
        EXPECT_LT(creepingRepaints, (seconds - 2) * framesPerSecond / 3) << creepingRepaints << " repaints";
    }
}

TEST(StatusHUDWidgetsTest, InputFieldTakesLongTextSubmitsAndMovesSelection)
{
    int submits = 0;
    QList<int> moves;
    HUDInputFieldConfiguration configuration;
    configuration.onSubmit = [&] { ++submits; };
    configuration.onMoveActionSelection = [&](int step) { moves << step; };
    configuration.usesHorizontalSelectionNavigation = true;
    const QString longText(40000, QLatin1Char('y'));
    configuration.text = longText;
    HUDInputFieldWidget field(configuration);
    EXPECT_EQ(field.text().size(), 40000) << "no length limit of its own";

    for (const int key : { Qt::Key_Up, Qt::Key_Right, Qt::Key_Return }) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&field, &press);
    }
    EXPECT_EQ(moves, (QList<int> { -1, 1 }));
    EXPECT_EQ(submits, 1);

    // During a composition Return belongs to the input method.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(&field, &composing);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&field, &enter);
    EXPECT_EQ(submits, 1);
}

TEST(StatusHUDWidgetsTest, PasteHandsOverASourceOrReportsTheText)
{
    std::vector<ContentActionSourceRepresentation> sources;
    int formatReads = 0;
    HUDInputFieldConfiguration configuration;
    configuration.sourceCaptureOwnerID = QUuid::createUuid();
    configuration.onPasteSource = [&](const ContentActionSourceRepresentation& source) { sources.push_back(source); };
    configuration.readFormats = [&](auto) { ++formatReads; };
    HUDInputFieldWidget field(configuration);
    field.pasteSource(QStringLiteral("<b>pasted</b>"), true);
    ASSERT_EQ(sources.size(), 1U);
    EXPECT_EQ(sources[0].rawText, QStringLiteral("<b>pasted</b>"));
    EXPECT_EQ(formatReads, 1) << "a complete replacement reads the formats";
    field.setCursorPosition(field.text().size());
    field.pasteSource(QStringLiteral("!"), true);
    ASSERT_EQ(sources.size(), 2U);
    EXPECT_EQ(sources[1].rawText, QStringLiteral("<b>pasted</b>!"));
    EXPECT_EQ(formatReads, 1) << "a partial paste reads no formats";

    configuration.canAcceptPastedSource = [] { return false; };
    field.apply(configuration);
    field.pasteSource(QStringLiteral("refused"), true);
    EXPECT_EQ(sources.size(), 2U);
    EXPECT_FALSE(field.text().contains(QStringLiteral("refused")));
}

TEST(StatusHUDWidgetsTest, PanelsIgnoreTheMouseOnTheNativeWindowOnly)
{
    HUDPanelWindow panel(QStringLiteral("venkal-status-hud"));
    panel.setIgnoresMouseEvents(true);
    ASSERT_TRUE(panel.windowHandle());
    EXPECT_TRUE(panel.windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(panel.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TranslucentBackground));
    const QWindow* native = panel.windowHandle();
    panel.setIgnoresMouseEvents(false);
    EXPECT_EQ(panel.windowHandle(), native);
    EXPECT_FALSE(panel.windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
}

} // namespace venkal

namespace venkal {

TEST(StatusHUDWidgetsTest, ProcessingCancelButtonDrawsAboveTheBar)
{
    StatusHUDRecordingLevel level;
    StatusHUDViewModel model = hudWidgetModel(StatusHUDController::Kind::transcribing, QSize(206, 44), 44);
    model.presentation.progressOverride = 0.0;
    StatusHUDViewWidget plain(model, level, nullptr);
    model.presentation.onCancel = [] { };
    StatusHUDViewWidget cancellable(model, level, nullptr);
    const QRect button = cancellable.cancelButtonRect().toRect();
    ASSERT_FALSE(button.isEmpty());
    const QImage without = hudWidgetImage(plain).copy(button);
    const QImage with = hudWidgetImage(cancellable).copy(button);
    EXPECT_NE(without, with);
}

} // namespace venkal

namespace venkal {

// Text the application writes while it is in front goes into the HUD field the user was in,
// found through the own-editor registry with the field as its owner.
TEST(StatusHUDWidgetsTest, FocusedFieldBecomesTheOwnEditorThatDictationWritesInto)
{
    InternalEditorInsertionManager& editors = InternalEditorInsertionManager::shared();
    editors.resetForTesting();
    editors.applicationIsActive = [] { return true; };
    HUDPanelWindow panel(QStringLiteral("venkal-status-hud"));
    HUDInputFieldConfiguration configuration;
    configuration.text = QStringLiteral("say ");
    auto* field = new HUDInputFieldWidget(configuration);
    panel.setContent(field, QSize(300, 40));
    panel.show();
    field->setCursorPosition(4);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(field, &focusIn);

    const std::optional<InternalEditorContextSnapshot> snapshot = editors.captureActiveContext();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->editorID, reinterpret_cast<quintptr>(field));
    EXPECT_EQ(snapshot->ownerID, std::optional<quintptr>(reinterpret_cast<quintptr>(field)));
    EXPECT_TRUE(editors.insert(QStringLiteral("hello"), *snapshot));
    EXPECT_EQ(field->text(), QStringLiteral("say hello"));
    editors.resetForTesting();
}

} // namespace venkal
