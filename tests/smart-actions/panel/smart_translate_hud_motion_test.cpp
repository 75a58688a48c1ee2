// The Smart Actions panel's motion, stepped on a manual clock: each value at chosen moments.
#include "smart-actions/panel/hud_motion.h"
#include "smart-actions/panel/smart_translate_hud_controls.h"
#include "smart-actions/panel/smart_translate_hud_view_model.h"
#include "smart-actions/panel/smart_translate_hud_view_widget.h"

#include "app/shell/tarvo_palette.h"
#include "ui-kit/animation/animation_clock.h"
#include "ui-kit/text/tracked_text.h"

#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace venkal {
namespace smart_translate_hud_motion_test {

using Presentation = SmartTranslateHUDPresentation;

class SmartTranslateHUDMotionTest : public ::testing::Test {
protected:
    void SetUp() override { AnimationClock::installShared(&clock); }
    void TearDown() override { AnimationClock::installShared(nullptr); }

    static Presentation draft()
    {
        Presentation presentation;
        presentation.messageText = QStringLiteral("Hello there");
        presentation.placeholder = QStringLiteral("Type");
        presentation.actionOptions = { { { QStringLiteral("translate"), ContentActionKind::translate }, QStringLiteral("Translate") },
            { { QStringLiteral("summarize"), ContentActionKind::summarize }, QStringLiteral("Summarize") } };
        presentation.selectedActionID = QStringLiteral("translate");
        presentation.onParameterChange = [](const ContentActionParameterValues&) { };
        return presentation;
    }
    // Lays out what was built and deletes what it replaced.
    static void settleDeletes()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <typename T> static T* find(QWidget& view, const QString& name)
    {
        settleDeletes();
        for (T* child : view.findChildren<T*>(name))
            if (child->isVisibleTo(&view) || !view.isVisible())
                return child;
        return nullptr;
    }

    ManualAnimationClock clock;
};

// Every control of the panel eases to 0.965 scale and 0.82 opacity while pressed and back on
// release, 0.12 s each way.
TEST_F(SmartTranslateHUDMotionTest, PressEasesToTheSmallerDimmerLookAndBack)
{
    HUDTileButton::Look tileLook;
    HUDChipButton::Look chipLook;
    chipLook.title = QStringLiteral("Formal");
    const std::function<std::unique_ptr<QAbstractButton>()> makers[] = {
        [&] { return std::make_unique<HUDTileButton>(tileLook); },
        [&] { return std::make_unique<HUDChipButton>(chipLook); },
    };
    for (const auto& make : makers) {
        std::unique_ptr<QAbstractButton> button = make();
        const auto motion = [&button]() -> const HUDPressMotion& {
            if (auto* tile = dynamic_cast<HUDTileButton*>(button.get()))
                return tile->pressMotion();
            return static_cast<HUDChipButton*>(button.get())->pressMotion();
        };
        QTest::mousePress(button.get(), Qt::LeftButton);
        EXPECT_DOUBLE_EQ(motion().scale(), 1.0);
        clock.advance(0.06);
        EXPECT_LT(motion().scale(), 1.0);
        EXPECT_GT(motion().scale(), 0.965);
        EXPECT_GT(motion().opacity(), 0.82);
        clock.advance(0.06);
        EXPECT_DOUBLE_EQ(motion().scale(), 0.965);
        EXPECT_DOUBLE_EQ(motion().opacity(), 0.82);
        QTest::mouseRelease(button.get(), Qt::LeftButton);
        clock.advance(0.03);
        EXPECT_LT(motion().scale(), 1.0);
        clock.advance(0.09);
        EXPECT_DOUBLE_EQ(motion().scale(), 1.0);
        EXPECT_DOUBLE_EQ(motion().opacity(), 1.0);
    }
}

// The pointer over a strip chip eases its fill over 0.14 s, also with reduce motion on; a
// selected chip keeps its fill.
TEST_F(SmartTranslateHUDMotionTest, StripHoverEasesOverFourteenHundredths)
{
    for (const bool reduces : { false, true }) {
        SmartTranslateHUDViewWidget view;
        view.setReducesMotion(reduces);
        view.setPresentation(draft());
        settleDeletes();
        HUDActionChipFrame* summarize = nullptr;
        HUDActionChipFrame* translate = nullptr;
        for (HUDActionChipFrame* frame : view.findChildren<HUDActionChipFrame*>(QStringLiteral("smart-actions-chip-frame"))) {
            if (frame->property("actionID") == QStringLiteral("summarize"))
                summarize = frame;
            if (frame->property("actionID") == QStringLiteral("translate"))
                translate = frame;
        }
        ASSERT_TRUE(summarize && translate);
        const SmartTranslateHUDViewModel look(draft(), TarvoPalette::shared().mode());
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(summarize, &enter);
        EXPECT_EQ(view.viewState().hoveredActionID, QStringLiteral("summarize"));
        EXPECT_EQ(summarize->currentFill(), look.actionFill(false, false));
        clock.advance(0.07);
        EXPECT_GT(summarize->hoverProgress(), 0.0);
        EXPECT_LT(summarize->hoverProgress(), 1.0);
        clock.advance(0.07);
        EXPECT_EQ(summarize->currentFill(), look.actionFill(false, true)) << reduces;
        QCoreApplication::sendEvent(translate, &enter);
        EXPECT_EQ(translate->currentFill(), look.actionFill(true, false));
    }
}

// Opening a chip's options: its arrow eases to the brand colour over 0.14 s; the place of the
// options springs open from 0 while the area fades in after 0.06 s; closing fades the area's
// picture out in 0.10 s while the place springs shut. With reduce motion all of it is at once.
TEST_F(SmartTranslateHUDMotionTest, OptionsSpringOpenFadeInAndFadeOut)
{
    SmartTranslateHUDViewWidget view;
    view.setReducesMotion(false);
    Presentation presentation = draft();
    view.setPresentation(presentation);
    view.show();
    settleDeletes();
    presentation.expandedActionID = QStringLiteral("translate");
    view.setPresentation(presentation);
    const SmartTranslateHUDViewModel look(presentation, TarvoPalette::shared().mode());

    auto* arrow = find<HUDTileButton>(view, QStringLiteral("official.action.translate.options"));
    auto* slot = find<HUDExpansionSlot>(view, QStringLiteral("smart-actions-expansion-slot"));
    ASSERT_TRUE(arrow && slot && slot->content());
    EXPECT_EQ(arrow->currentGlyphColour(), look.selectedActionForeground());
    EXPECT_DOUBLE_EQ(slot->shownHeight(), 0.0);
    EXPECT_DOUBLE_EQ(slot->contentOpacity(), 0.0);
    clock.advance(0.05);
    EXPECT_GT(slot->shownHeight(), 0.0) << "the spring moves at once";
    EXPECT_DOUBLE_EQ(slot->contentOpacity(), 0.0) << "the fade waits 0.06 s";
    clock.advance(0.07);
    EXPECT_GT(slot->contentOpacity(), 0.0);
    EXPECT_LT(slot->contentOpacity(), 1.0);
    clock.advance(0.02);
    EXPECT_EQ(arrow->currentGlyphColour(), look.palette().brand);
    clock.advance(0.06);
    EXPECT_DOUBLE_EQ(slot->contentOpacity(), 1.0);
    clock.advance(1.0);
    // The place's ticker (every 16 ms) takes the finished motion in: waited for, not slept on,
    // since a loaded machine can let a fixed sleep pass before its timer fires.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return slot->content()->graphicsEffect() == nullptr; }, "the finished fade to leave no effect behind"));
    const int openHeight = slot->content()->height();
    EXPECT_GT(openHeight, 100);
    EXPECT_DOUBLE_EQ(slot->shownHeight(), openHeight);
    EXPECT_EQ(slot->height(), openHeight);

    // The same options shown again stand still.
    view.setPresentation(presentation);
    slot = find<HUDExpansionSlot>(view, QStringLiteral("smart-actions-expansion-slot"));
    ASSERT_TRUE(slot);
    EXPECT_DOUBLE_EQ(slot->contentOpacity(), 1.0);
    settleDeletes();
    EXPECT_EQ(slot->height(), openHeight);

    presentation.expandedActionID.reset();
    view.setPresentation(presentation);
    settleDeletes();
    HUDExpansionSlot* leaving = nullptr;
    for (HUDExpansionSlot* candidate : view.findChildren<HUDExpansionSlot*>())
        if (candidate->isLeaving())
            leaving = candidate;
    ASSERT_TRUE(leaving);
    EXPECT_DOUBLE_EQ(leaving->contentOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(leaving->shownHeight(), openHeight);
    clock.advance(0.05);
    EXPECT_GT(leaving->contentOpacity(), 0.0);
    EXPECT_LT(leaving->contentOpacity(), 1.0);
    EXPECT_LT(leaving->shownHeight(), openHeight);
    clock.advance(0.05);
    EXPECT_DOUBLE_EQ(leaving->contentOpacity(), 0.0);
    clock.advance(1.0);
    EXPECT_DOUBLE_EQ(leaving->shownHeight(), 0.0);
    EXPECT_TRUE(testing::waitUntil([&] { return !leaving->isVisibleTo(&view); }, "the closed place to take no room"));

    // Reduce motion: open and close at once, no picture left behind.
    view.setReducesMotion(true);
    presentation.expandedActionID = QStringLiteral("translate");
    view.setPresentation(presentation);
    slot = find<HUDExpansionSlot>(view, QStringLiteral("smart-actions-expansion-slot"));
    arrow = find<HUDTileButton>(view, QStringLiteral("official.action.translate.options"));
    ASSERT_TRUE(slot && arrow);
    EXPECT_DOUBLE_EQ(slot->contentOpacity(), 1.0);
    EXPECT_EQ(slot->height(), openHeight);
    EXPECT_EQ(arrow->currentGlyphColour(), look.palette().brand);
    presentation.expandedActionID.reset();
    view.setPresentation(presentation);
    settleDeletes();
    for (HUDExpansionSlot* candidate : view.findChildren<HUDExpansionSlot*>())
        EXPECT_FALSE(candidate->isLeaving());
}

// An option chip that takes or loses the selection eases its colours over 0.12 s; with
// reduce motion it changes at once; chips that keep their state do not move.
TEST_F(SmartTranslateHUDMotionTest, OptionChipsEaseIntoTheirSelection)
{
    for (const bool reduces : { false, true }) {
        SmartTranslateHUDViewWidget view;
        view.setReducesMotion(reduces);
        Presentation presentation = draft();
        presentation.expandedActionID = QStringLiteral("translate");
        presentation.expandedParameters.register_ = ContentActionRegister::formal;
        view.setPresentation(presentation);
        presentation.expandedParameters.register_ = ContentActionRegister::casual;
        view.setPresentation(presentation);
        const SmartTranslateHUDViewModel look(presentation, TarvoPalette::shared().mode());
        const QString prefix = QStringLiteral("content-action-register-");
        auto* formal = find<HUDChipButton>(view, prefix + QString::number(int(ContentActionRegister::formal)));
        auto* neutral = find<HUDChipButton>(view, prefix + QString::number(int(ContentActionRegister::neutral)));
        auto* casual = find<HUDChipButton>(view, prefix + QString::number(int(ContentActionRegister::casual)));
        ASSERT_TRUE(formal && neutral && casual);
        const QColor selected = look.parameterOptionFill(true);
        const QColor resting = look.parameterOptionFill(false);
        EXPECT_EQ(casual->currentFill(), reduces ? selected : resting) << reduces;
        EXPECT_EQ(formal->currentFill(), reduces ? resting : selected) << reduces;
        clock.advance(0.06);
        if (!reduces) {
            EXPECT_NE(casual->currentFill(), selected);
        }
        EXPECT_EQ(neutral->currentFill(), resting);
        clock.advance(0.06);
        EXPECT_EQ(casual->currentFill(), selected);
        EXPECT_EQ(formal->currentFill(), resting);
        EXPECT_EQ(casual->currentStroke(), look.palette().brand);
    }
}

// The language popover points at the middle of the More control's bottom edge; the row under
// the pointer is the hovered language, which colours that row alone and clears when the
// pointer leaves it or the popover closes.
TEST_F(SmartTranslateHUDMotionTest, LanguagePopoverPointsAtItsControlAndTracksTheHoveredRow)
{
    SmartTranslateHUDViewWidget view;
    Presentation presentation = draft();
    presentation.expandedActionID = QStringLiteral("translate");
    presentation.languageShortlist = { TranslationTargetLanguage::english };
    presentation.expandedParameters.targetLanguage = TranslationTargetLanguage::english;
    view.setPresentation(presentation);
    view.show();
    auto* more = find<QAbstractButton>(view, QStringLiteral("content-action-language-overflow"));
    ASSERT_TRUE(more);
    more->click();
    EXPECT_TRUE(view.viewState().isLanguagePickerPresented);
    QWidget* popover = find<QWidget>(view, QStringLiteral("content-action-language-picker"));
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->property("arrowTip").toPoint(), more->mapToGlobal(QPoint(more->width() / 2, more->height())));
    EXPECT_EQ(popover->height(), SmartTranslateHUDViewModel::languagePickerHeight(14) + 8);

    auto* german = popover->findChild<HUDChipButton*>(QStringLiteral("content-action-language-picker-german"));
    auto* french = popover->findChild<HUDChipButton*>(QStringLiteral("content-action-language-picker-french"));
    ASSERT_TRUE(german && french);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(german, &enter);
    EXPECT_EQ(view.viewState().hoveredLanguage, TranslationTargetLanguage::german);
    EXPECT_TRUE(german->isHighlighted());
    EXPECT_FALSE(french->isHighlighted());
    QCoreApplication::sendEvent(french, &enter);
    EXPECT_EQ(view.viewState().hoveredLanguage, TranslationTargetLanguage::french);
    EXPECT_FALSE(german->isHighlighted());
    EXPECT_TRUE(french->isHighlighted());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(french, &leave);
    EXPECT_FALSE(view.viewState().hoveredLanguage);
    EXPECT_FALSE(french->isHighlighted());

    QCoreApplication::sendEvent(german, &enter);
    popover->close();
    EXPECT_FALSE(view.viewState().isLanguagePickerPresented);
    EXPECT_FALSE(view.viewState().hoveredLanguage);
}

// An official action's options, however many, stand whole in the area opened for them once it
// has opened, at once or after its spring: every group's chips and the "Kept for next time" line
// under them inside the area, the area inside the draft's column, which clips what reaches past it.
TEST_F(SmartTranslateHUDMotionTest, AnOfficialActionsOptionsStandWholeOnceTheirAreaHasOpened)
{
    const OfficialCatalogParameter tone { QStringLiteral("tone"), OfficialCatalogParameter::ValueType::enumeration,
        { QStringLiteral("professional"), QStringLiteral("friendly") }, QStringLiteral("professional") };
    const OfficialCatalogParameter subject { QStringLiteral("include_subject"), OfficialCatalogParameter::ValueType::boolean,
        { QStringLiteral("true"), QStringLiteral("false") }, true };
    const OfficialCatalogParameter length { QStringLiteral("length"), OfficialCatalogParameter::ValueType::enumeration,
        { QStringLiteral("short"), QStringLiteral("long") }, QStringLiteral("short") };
    const std::vector<std::vector<OfficialCatalogParameter>> rows { { tone }, { tone, subject }, { tone, subject, length } };
    for (const bool reduces : { true, false }) {
        for (const std::vector<OfficialCatalogParameter>& parameters : rows) {
            const std::string what = std::to_string(parameters.size()) + (reduces ? " parameters at once" : " parameters sprung open");
            SmartTranslateHUDViewWidget view;
            view.setReducesMotion(reduces);
            Presentation presentation = draft();
            presentation.actionOptions.push_back(
                { { QStringLiteral("official.email"), ContentActionKind::official }, QStringLiteral("Draft email") });
            presentation.officialParametersByActionID.insert(QStringLiteral("official.email"), parameters);
            view.setPresentation(presentation);
            view.show();
            settleDeletes();
            presentation.expandedActionID = QStringLiteral("official.email");
            view.setPresentation(presentation);
            auto* slot = find<HUDExpansionSlot>(view, QStringLiteral("smart-actions-expansion-slot"));
            ASSERT_TRUE(slot && slot->content()) << what;
            clock.advance(1.0);
            ASSERT_TRUE(testing::waitUntil(
                [&] { return slot->content()->graphicsEffect() == nullptr && slot->height() == slot->content()->height(); },
                "the area to have opened"))
                << what;
            settleDeletes();
            QWidget* area = slot->content();
            const QRect areaRect(area->mapTo(&view, QPoint(0, 0)), area->size());
            auto* column = find<QWidget>(view, QStringLiteral("smart-actions-draft"));
            ASSERT_TRUE(column) << what;
            EXPECT_LE(areaRect.bottom(), column->mapTo(&view, QPoint(0, column->height() - 1)).y())
                << what << ": the area reaches past the draft's column";
            for (const OfficialCatalogParameter& parameter : parameters) {
                for (const QString& value : parameter.values) {
                    auto* chip = area->findChild<QWidget*>(QStringLiteral("official-parameter-%1-%2").arg(parameter.key, value));
                    ASSERT_TRUE(chip) << what << ": " << value.toStdString();
                    EXPECT_TRUE(areaRect.contains(QRect(chip->mapTo(&view, QPoint(0, 0)), chip->size())))
                        << what << ": " << value.toStdString();
                }
            }
            TrackedTextLabel* kept = nullptr;
            for (TrackedTextLabel* label : area->findChildren<TrackedTextLabel*>())
                if (label->text() == QStringLiteral("Kept for next time"))
                    kept = label;
            ASSERT_TRUE(kept) << what;
            EXPECT_GE(kept->height(), kept->sizeHint().height()) << what << ": the footer is cut";
            EXPECT_TRUE(areaRect.contains(QRect(kept->mapTo(&view, QPoint(0, 0)), kept->size())))
                << what << ": the footer is past the area";
        }
    }
}

} // namespace smart_translate_hud_motion_test
} // namespace venkal
