#include "smart-actions/panel/smart_translate_hud_controller.h"

#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "platform/fake/scripted_screen_environment.h"
#include "tests/smart-actions/smart_actions_test_hosts.h"

#include <gtest/gtest.h>

namespace venkal {
namespace smart_translate_hud_controller_test {

using Presentation = SmartTranslateHUDPresentation;
using Phase = SmartTranslateHUDPresentationPhase;

class SmartTranslateHUDControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setScreen({ 0, 0, 1920, 1080 }, { 0, 0, 1920, 1000 });
        controller = std::make_unique<SmartTranslateHUDController>(&screens, &arbiter);
        auto recording = std::make_unique<RecordingSmartTranslateHost>();
        host = recording.get();
        controller->setPanelHost(std::move(recording));
        controller->onPresentationPhaseChange = [this](Phase phase) { phases.push_back(phase); };
    }

    void setScreen(QRect frame, QRect visible)
    {
        screens.setScreens({ { QStringLiteral("DP-1"), frame, visible } });
        screens.setMainScreen(ScreenDescription { QStringLiteral("DP-1"), frame, visible });
    }

    static Presentation draft()
    {
        Presentation presentation;
        presentation.messageText = QStringLiteral("Selected text");
        presentation.actionOptions = { { { QStringLiteral("translate"), ContentActionKind::translate }, QStringLiteral("Translate") },
            { { QStringLiteral("summarize"), ContentActionKind::summarize }, QStringLiteral("Summarize") } };
        presentation.selectedActionID = QStringLiteral("translate");
        return presentation;
    }

    ScriptedScreenEnvironment screens;
    VenkalHUDPresentationArbiter arbiter { nullptr };
    std::unique_ptr<SmartTranslateHUDController> controller;
    RecordingSmartTranslateHost* host = nullptr;
    std::vector<Phase> phases;
};

TEST_F(SmartTranslateHUDControllerTest, FitsLimitsToTheScreenAndPlacesAboveTheBottom)
{
    controller->show(draft());
    ASSERT_EQ(host->shows.size(), 1u);
    const auto& shown = host->shows.back();
    EXPECT_EQ(shown.presentation.draftPanelMaxHeight, 1000 - 32);
    EXPECT_EQ(shown.size, QSize(632, 112));
    // Centred on the whole screen, bottom edge 80 above the visible bottom (y-down).
    EXPECT_EQ(shown.origin, QPoint((1920 - 632) / 2, 1000 - 80 - 112));
    EXPECT_FALSE(shown.takesFocus);

    setScreen({ 0, 0, 400, 1080 }, { 0, 0, 400, 20 });
    controller->show(draft());
    EXPECT_EQ(host->shows.back().presentation.draftPanelMaxHeight, 0);
    // Wider than the screen: pinned 16 inside the visible frame's left edge.
    EXPECT_EQ(host->shows.back().origin->x(), 16);

    setScreen({ 0, 0, 1920, 1080 }, { 0, 0, 1920, 1000 });
    Presentation result;
    result.mode = Presentation::Mode::result;
    result.translatedText = QStringLiteral("Done");
    controller->show(result);
    EXPECT_EQ(host->shows.back().presentation.resultPanelMaxHeight, 333);
    result.writingCheck = WritingCheckResult {};
    controller->show(result);
    EXPECT_EQ(host->shows.back().presentation.resultPanelMaxHeight, 500);

    screens.setScreens({});
    screens.setMainScreen(std::nullopt);
    EXPECT_EQ(controller->resultPanelHeightLimit(1.0 / 3.0), 300);
}

TEST_F(SmartTranslateHUDControllerTest, ReportsPhasesOnEveryShowAndHide)
{
    controller->hide();
    Presentation presentation = draft();
    controller->show(presentation);
    controller->show(presentation);
    presentation.expandedActionID = QStringLiteral("summarize");
    controller->show(presentation);
    presentation.mode = Presentation::Mode::result;
    controller->show(presentation);
    controller->hide();
    EXPECT_EQ(phases, (std::vector<Phase> { Phase::hidden, Phase::choosingAction, Phase::choosingAction,
                          Phase::choosingOptions, Phase::result, Phase::hidden }));
    EXPECT_FALSE(controller->displayedPresentation());
    EXPECT_EQ(host->hides, 2);
}

TEST_F(SmartTranslateHUDControllerTest, OnlyATypeableDraftTakesTheKeyboard)
{
    Presentation typeable = draft();
    typeable.shouldFocusInput = true;
    typeable.allowsTextEditing = true;
    controller->show(typeable);
    EXPECT_TRUE(host->shows.back().takesFocus);
    typeable.isResolvingInput = true;
    controller->show(typeable);
    EXPECT_FALSE(host->shows.back().takesFocus);
    typeable.isResolvingInput = false;
    typeable.mode = Presentation::Mode::result;
    controller->show(typeable);
    EXPECT_FALSE(host->shows.back().takesFocus);
}

TEST_F(SmartTranslateHUDControllerTest, InvalidatesOnlyAReplacedWritingCheckDelivery)
{
    Presentation presentation;
    presentation.mode = Presentation::Mode::result;
    presentation.writingCheck = WritingCheckResult { QStringLiteral("check"), QStringLiteral("Teh text"), {}, 0 };
    controller->show(presentation);
    const std::shared_ptr<WritingCheckDelivery> first = controller->displayedPresentation()->writingCheckDelivery;
    ASSERT_TRUE(first);

    // The same object shown again stays live.
    presentation.writingCheckDelivery = first;
    controller->show(presentation);
    EXPECT_FALSE(first->isInvalidated());

    // A new writing-check result gets a fresh delivery; the old one is invalidated.
    presentation.writingCheckDelivery.reset();
    controller->show(presentation);
    const std::shared_ptr<WritingCheckDelivery> second = controller->displayedPresentation()->writingCheckDelivery;
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isInvalidated());
    EXPECT_FALSE(second->isInvalidated());

    controller->hide();
    EXPECT_TRUE(second->isInvalidated());
}

TEST_F(SmartTranslateHUDControllerTest, ResultExpansionResizesThroughTheController)
{
    Presentation presentation;
    presentation.mode = Presentation::Mode::result;
    presentation.translatedText = QStringLiteral("1\n2\n3\n4\n5\n6");
    bool callerCalled = false;
    presentation.onResultExpansionChange = [&](bool) { callerCalled = true; };
    controller->show(presentation);
    const Presentation& shown = host->shows.back().presentation;
    ASSERT_TRUE(shown.onResultExpansionChange);
    shown.onResultExpansionChange(true);
    EXPECT_FALSE(callerCalled);
    ASSERT_EQ(host->resizes.size(), 1u);
    EXPECT_EQ(host->resizes.back(), QSize(560, shown.panelHeight(true)));
    EXPECT_GT(host->resizes.back().height(), host->shows.back().size.height());

    // Once the controller is gone the handler does nothing.
    const auto handler = shown.onResultExpansionChange;
    controller.reset();
    handler(false);
}

TEST_F(SmartTranslateHUDControllerTest, EachShowAsksTheArbiterFirst)
{
    // Another HUD registered with the same arbiter is hidden by every show.
    struct OtherHUD : QObject {
        int hides = 0;
    } other;
    arbiter.registerHUD<OtherHUD>(
        &other, true, [](OtherHUD& hud) { ++hud.hides; }, [](OtherHUD&) { return false; }, [](OtherHUD&) {});
    controller->show(draft());
    controller->show(draft());
    EXPECT_EQ(other.hides, 2);
    EXPECT_TRUE(arbiter.hasVisiblePresentation());
    controller->hide();
    EXPECT_FALSE(arbiter.hasVisiblePresentation());
}

TEST_F(SmartTranslateHUDControllerTest, RepositionRefitsADraftToANewScreen)
{
    controller->show(draft());
    setScreen({ 0, 0, 1280, 720 }, { 0, 0, 1280, 100 });
    controller->reposition();
    EXPECT_EQ(controller->displayedPresentation()->draftPanelMaxHeight, 68);
    EXPECT_EQ(host->shows.back().size, QSize(632, 68));
}

struct KeyCase {
    const char* name;
    SmartTranslateHUDKey key;
    std::function<void(Presentation&)> change;
    bool handled;
    int submits;
    int moves;
};

TEST_F(SmartTranslateHUDControllerTest, KeysRouteToThePresentation)
{
    using K = SmartTranslateHUDKey;
    using C = SmartProcessingHUDPhase::Case;
    const auto none = [](Presentation&) {};
    const KeyCase cases[] = {
        { "return submits", K::returnKey, none, true, 1, 0 },
        { "enter submits while listening", K::keypadEnter,
            [](Presentation& p) { p.commandPhase = C::listeningCommand; }, true, 1, 0 },
        { "return with invalid parameters passes on", K::returnKey,
            [](Presentation& p) { p.invalidOfficialParameterActionIDs.insert(p.selectedActionID); }, false, 0, 0 },
        { "return while resolving is swallowed", K::returnKey, [](Presentation& p) { p.isResolvingInput = true; },
            true, 0, 0 },
        { "return while writing is swallowed", K::returnKey,
            [](Presentation& p) { p.commandPhase = SmartProcessingHUDPhase::writingCommand(QStringLiteral("Notes")); },
            true, 0, 0 },
        { "return in a result passes on", K::returnKey, [](Presentation& p) { p.mode = Presentation::Mode::result; },
            false, 0, 0 },
        { "right moves", K::right, none, true, 0, 1 },
        { "up moves back", K::up, none, true, 0, -1 },
        { "arrows wait while recording", K::down, [](Presentation& p) { p.isRecordingCommand = true; }, false, 0, 0 },
        { "arrows wait while resolving", K::left, [](Presentation& p) { p.isResolvingInput = true; }, false, 0, 0 },
        { "other keys pass on", K::other, none, false, 0, 0 },
        { "escape without onClose passes on", K::escape, [](Presentation& p) { p.onClose = nullptr; }, false, 0, 0 },
    };
    for (const KeyCase& keyCase : cases) {
        int submits = 0;
        int moves = 0;
        int closes = 0;
        Presentation presentation = draft();
        presentation.onSubmit = [&] { ++submits; };
        presentation.onMoveActionSelection = [&](int step) { moves += step; };
        presentation.onClose = [&] { ++closes; };
        keyCase.change(presentation);
        controller->show(presentation);
        EXPECT_EQ(controller->handleKey(keyCase.key), keyCase.handled) << keyCase.name;
        EXPECT_EQ(submits, keyCase.submits) << keyCase.name;
        EXPECT_EQ(moves, keyCase.moves) << keyCase.name;
    }

    int closes = 0;
    Presentation result;
    result.mode = Presentation::Mode::result;
    result.onClose = [&] { ++closes; };
    controller->show(result);
    EXPECT_TRUE(controller->handleKey(K::escape));
    EXPECT_EQ(closes, 1);
}

TEST_F(SmartTranslateHUDControllerTest, ArrowsScrollAnOverfullParameterArea)
{
    int moves = 0;
    Presentation presentation = draft();
    presentation.onMoveActionSelection = [&](int step) { moves += step; };
    presentation.expandedActionID = QStringLiteral("summarize");
    setScreen({ 0, 0, 1920, 1080 }, { 0, 0, 1920, 332 }); // limit 300: the 256 area scrolls
    controller->show(presentation);
    ASSERT_TRUE(controller->displayedPresentation()->expansionNeedsScrolling());
    EXPECT_FALSE(controller->handleKey(SmartTranslateHUDKey::down));
    setScreen({ 0, 0, 1920, 1080 }, { 0, 0, 1920, 250 }); // limit 218: clamped
    controller->show(presentation);
    ASSERT_TRUE(controller->displayedPresentation()->isDraftClamped());
    EXPECT_FALSE(controller->handleKey(SmartTranslateHUDKey::down));
    EXPECT_EQ(moves, 0);
}

} // namespace smart_translate_hud_controller_test
} // namespace venkal
