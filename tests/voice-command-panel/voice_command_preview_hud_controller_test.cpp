// The panel controller's presentations on a clock the test moves: the countdown of a finished
// result, retired runs, the flow's second result of the same run, another run's result, the
// arbiter's hide, and where the panel goes on a screen.
#include "voice-command-panel/hud/voice_command_preview_panel_controller.h"

#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "platform/fake/scripted_screen_environment.h"
#include "tests/support/fakes/manual_recording_clock.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"
#include "voice-command-panel/hud/voice_command_hud_execution.h"
#include "voice-command-panel/preview/voice_command_preview_hud_layout.h"
#include "voice-command-panel/result/voice_command_effect_result_presentation.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"
#include "voice-commands/effects/voice_command_effect_result_store.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace venkal {
namespace {

using namespace voice_command_panel_test;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using Controller = VoiceCommandPreviewPanelController;
using Handlers = VoiceCommandPreviewHUDController::ResultHandlers;
using testing::ManualRecordingClock;

VoiceCommandEffectResult withStates(VoiceCommandEffectResult result, VoiceCommandEffectState state)
{
    for (VoiceCommandEffectReceipt& receipt : result.receipts) {
        receipt.state = state;
        receipt.adapterFact = state == VoiceCommandEffectState::created ? VoiceCommandAdapterFactCode::verified
                                                                         : receipt.adapterFact;
        receipt.evidenceKind = QStringLiteral("provider_read_back");
        receipt.updatedAt = QStringLiteral("2026-12-28T10:00:00Z");
    }
    result.aggregateState = voiceCommandAggregateEffectState(result.receipts);
    return result;
}

// One controller over its own arbiter, screens and clock, with a preview of two notes confirmed
// into the panel's own result, as the flow leaves it before the first progress.
struct ConfirmedPanel {
    PanelRig rig;
    ScriptedScreenEnvironment screens;
    VenkalHUDPresentationArbiter arbiter { &screens };
    std::shared_ptr<ManualRecordingClock> clock = std::make_shared<ManualRecordingClock>();
    Controller controller;
    QStringList events;

    explicit ConfirmedPanel(bool showsWindow = false)
        : controller(Controller::Dependencies { .showsWindow = showsWindow, .screens = &screens, .arbiter = &arbiter, .clock = clock })
    {
        screens.setScreens({ { QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040) } });
    }

    bool confirm()
    {
        rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2") }));
        controller.show(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
        controller.model()->confirm();
        return testing::waitUntil([&] { return rig.confirmed.has_value(); }, "the confirmation");
    }

    Handlers handlers(const QString& name)
    {
        Handlers given;
        given.onStop = [this, name] { events.append(QStringLiteral("stop ") + name + (controller.model() ? " shown" : " closed")); };
        return given;
    }

    // The flow's result for the confirmed run.
    bool flowShows(const QString& name)
    {
        return controller.showResult(*rig.confirmed, VoiceCommandPreviewHUDController::pendingResult(*rig.confirmed),
            InterfaceLanguage::english, {}, handlers(name));
    }

    VoiceCommandEffectResult created() const
    {
        return withStates(VoiceCommandPreviewHUDController::pendingResult(*rig.confirmed), VoiceCommandEffectState::created);
    }

    std::optional<int> remaining() const { return controller.execution().remainingSeconds(); }
};

TEST(VoiceCommandPreviewHUDController, ConfirmingShowsTheResultInTheSamePanelAndTheFlowsResultOnlyBringsItsHandlers)
{
    ConfirmedPanel panel;
    ASSERT_TRUE(panel.confirm());
    VoiceCommandPreviewPanelModel* shown = panel.controller.model();
    ASSERT_TRUE(panel.controller.resultStore());
    EXPECT_TRUE(panel.controller.showsResultInline());
    EXPECT_EQ(panel.controller.execution().confirmedPlan, panel.rig.confirmed);
    ASSERT_TRUE(panel.controller.execution().previewPlan);
    EXPECT_EQ(panel.controller.execution().scopeOutcomes.size(), 2);
    EXPECT_EQ(panel.controller.execution().store(), panel.controller.resultStore());

    VoiceCommandEffectResultStore* store = panel.controller.resultStore();
    ASSERT_TRUE(panel.flowShows("first"));
    ASSERT_TRUE(panel.flowShows("second"));
    EXPECT_EQ(panel.controller.model(), shown) << "the same presentation";
    EXPECT_EQ(panel.controller.resultStore(), store) << "the same result store";
    EXPECT_TRUE(panel.events.isEmpty()) << "a replaced stop is never called";

    panel.controller.dismiss();
    EXPECT_EQ(panel.events, QStringList { "stop second closed" }) << "the last stop, after the reset";
}

TEST(VoiceCommandPreviewHUDController, ARetiredRunOrAResultOfAnotherVersionIsNeverShown)
{
    ConfirmedPanel panel;
    ASSERT_TRUE(panel.confirm());
    ASSERT_TRUE(panel.flowShows("run"));
    panel.controller.dismiss();

    EXPECT_FALSE(panel.flowShows("again")) << "a dismissed run is retired";
    EXPECT_FALSE(panel.controller.resultStore());
    EXPECT_FALSE(panel.controller.model());

    VoiceCommandConfirmedPlan other = *panel.rig.confirmed;
    other.runID = QStringLiteral("run-other");
    VoiceCommandEffectResult stale = VoiceCommandPreviewHUDController::pendingResult(other);
    stale.previewVersion += 1;
    EXPECT_FALSE(panel.controller.showResult(other, stale, InterfaceLanguage::english, {}, {}));
    EXPECT_FALSE(panel.controller.resultStore());
}

// A run closed while items waited behind one in doubt is parked; the person resuming it asks for
// a new presentation of the same run, which its earlier dismissal must not refuse. Another
// dismissed run stays retired.
TEST(VoiceCommandPreviewHUDController, ADismissedRunThePersonResumesIsShownAgainAndNoOtherIs)
{
    ConfirmedPanel panel;
    ASSERT_TRUE(panel.confirm());
    ASSERT_TRUE(panel.flowShows("run"));
    panel.controller.dismiss();
    ASSERT_FALSE(panel.flowShows("late"));

    panel.controller.reopenRun(QStringLiteral("run-other"));
    EXPECT_FALSE(panel.flowShows("still retired"));
    panel.controller.reopenRun(panel.rig.confirmed->runID);
    ASSERT_TRUE(panel.flowShows("resumed"));
    EXPECT_TRUE(panel.controller.resultStore());
    EXPECT_TRUE(panel.controller.model());

    // Closed once more, it is retired again until the next pick.
    panel.controller.dismiss();
    EXPECT_FALSE(panel.flowShows("late again"));
}

TEST(VoiceCommandPreviewHUDController, AnotherRunsResultStopsTheShownRunFirstAndShowsOnItsOwn)
{
    ConfirmedPanel panel;
    ASSERT_TRUE(panel.confirm());
    ASSERT_TRUE(panel.flowShows("first"));
    VoiceCommandPreviewPanelModel* preview = panel.controller.model();

    VoiceCommandConfirmedPlan other = *panel.rig.confirmed;
    other.runID = QStringLiteral("run-other");
    Handlers handlers = panel.handlers("other");
    ASSERT_TRUE(panel.controller.showResult(
        other, VoiceCommandPreviewHUDController::pendingResult(other), InterfaceLanguage::english, {}, handlers));
    EXPECT_EQ(panel.events, QStringList { "stop first closed" });
    EXPECT_FALSE(panel.controller.showsResultInline());
    ASSERT_TRUE(panel.controller.model());
    EXPECT_NE(panel.controller.model(), preview);
    EXPECT_EQ(panel.controller.model()->phase(), VoiceCommandPreviewPanelModel::Phase::result);
    EXPECT_EQ(panel.controller.model()->confirmedPlan(), other);
    // Without a view the panel takes the result rule's height: two rows and the footer of a run
    // still under way is 52 * 2 + 8 + 76 = 188.
    EXPECT_EQ(panel.controller.panelHeight(), 188);
}

// 2 at once, 1 at half the lifetime, 0 at its end, closed 0.2 s later; the stop last.
TEST(VoiceCommandPreviewHUDController, AResultWhoseItemsWereAllCreatedCountsDownAndClosesItself)
{
    ConfirmedPanel panel;
    ASSERT_TRUE(panel.confirm());
    ASSERT_TRUE(panel.flowShows("run"));
    EXPECT_EQ(panel.remaining(), std::nullopt);
    panel.controller.applyResult(panel.created(), *panel.rig.confirmed);

    const struct {
        double advance;
        std::optional<int> remaining;
        bool shown;
    } steps[] = {
        { 0.0, 2, true },
        { 0.999, 2, true },
        { 0.001, 1, true },
        { 0.999, 1, true },
        { 0.001, 0, true },
        { 0.199, 0, true },
        { 0.001, std::nullopt, false },
    };
    double at = 0;
    for (const auto& step : steps) {
        at += step.advance;
        SCOPED_TRACE(at);
        panel.clock->advance(step.advance);
        EXPECT_EQ(panel.remaining(), step.remaining);
        EXPECT_EQ(panel.controller.model() != nullptr, step.shown);
    }
    EXPECT_EQ(panel.events, QStringList { "stop run closed" });
}

TEST(VoiceCommandPreviewHUDController, AnUpdateThatIsNotCompleteStopsTheCountdownAndACompleteOneKeepsItsTiming)
{
    ConfirmedPanel panel;
    ASSERT_TRUE(panel.confirm());
    ASSERT_TRUE(panel.flowShows("run"));
    panel.controller.applyResult(panel.created(), *panel.rig.confirmed);
    panel.clock->advance(1.5);
    ASSERT_EQ(panel.remaining(), 1);
    EXPECT_EQ(panel.controller.model()->confirmTitle(), QStringLiteral("Created (1s)"));

    // The same complete result again: the countdown goes on from where it was.
    panel.controller.applyResult(panel.created(), *panel.rig.confirmed);
    panel.clock->advance(0.5);
    EXPECT_EQ(panel.remaining(), 0);
    panel.clock->advance(0.3);
    EXPECT_FALSE(panel.controller.model()) << "closed 2.2 s after the first complete result";

    // A result that stops being complete (a not-created outcome is listed) ends the countdown.
    ConfirmedPanel second;
    ASSERT_TRUE(second.confirm());
    VoiceCommandPreviewHUDController::ResultContent content;
    content.notCreatedOutcomes = { readyOutcome("left-out") };
    ASSERT_TRUE(second.controller.showResult(*second.rig.confirmed, second.created(), InterfaceLanguage::english, content, {}));
    EXPECT_EQ(second.remaining(), std::nullopt);
    second.clock->advance(5);
    EXPECT_TRUE(second.controller.model()) << "a result beside a not-created outcome stays";
}

TEST(VoiceCommandPreviewHUDController, ACountdownCancelledByAnIncompleteUpdateClearsTheSeconds)
{
    ConfirmedPanel panel;
    ASSERT_TRUE(panel.confirm());
    ASSERT_TRUE(panel.flowShows("run"));
    VoiceCommandPreviewPanelController& controller = panel.controller;
    controller.applyResult(panel.created(), *panel.rig.confirmed);
    ASSERT_EQ(panel.remaining(), 2);
    // The flow's result of the same run now lists an attention item it did not create.
    VoiceCommandPreviewHUDController::ResultContent content;
    content.notCreatedAttentionItems = { VoiceCommandPreviewAttentionItem {} };
    ASSERT_TRUE(controller.showResult(*panel.rig.confirmed, panel.created(), InterfaceLanguage::english, content, {}));
    EXPECT_EQ(panel.remaining(), std::nullopt);
    panel.clock->advance(3);
    EXPECT_TRUE(controller.model());
}

TEST(VoiceCommandPreviewHUDController, AnotherHUDTakesTheScreenAndTheOwnerHearsOfItOnlyWhenThePanelWasShown)
{
    ConfirmedPanel panel(true);
    int yields = 0;
    panel.controller.setOnYield([&] { ++yields; });
    panel.rig.load(planOf({ readyOutcome("o1") }));
    panel.controller.show(panel.rig.store, InterfaceLanguage::english, {}, panel.rig.callbacks());
    ASSERT_TRUE(panel.controller.isVisible());

    QObject other;
    panel.arbiter.registerHUD<QObject>(
        &other, true, [](QObject&) { }, [](QObject&) { return false; }, [](QObject&) { });
    panel.arbiter.willPresent(&other);
    EXPECT_FALSE(panel.controller.isVisible());
    EXPECT_FALSE(panel.controller.model());
    EXPECT_EQ(yields, 1);

    panel.arbiter.willPresent(&other);
    EXPECT_EQ(yields, 1) << "a hidden panel yields nothing";
}

// Centred on the whole screen, 80 px above the bottom of the free area, 16 px inside it; a free
// area too low for the panel shrinks it to the area's maximum.
TEST(VoiceCommandPreviewHUDController, ThePanelIsPlacedOnTheHUDScreenAboveTheBottomOfItsFreeArea)
{
    ConfirmedPanel panel(true);
    // The free area leaves a 300 px side panel on the left and a 40 px dock at the bottom.
    panel.screens.setScreens({ { QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), QRect(300, 0, 1620, 1040) } });
    panel.rig.load(planOf({ readyOutcome("o1") }));
    panel.controller.show(panel.rig.store, InterfaceLanguage::english, {}, panel.rig.callbacks());
    QWidget* window = panel.controller.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width(), 632);
    const int height = window->height();
    EXPECT_EQ(window->x(), (1920 - 632) / 2);
    EXPECT_EQ(window->y(), 1040 - 80 - height);

    // A free area narrower and lower than the panel: held 16 px inside from the left, its top
    // 16 px inside (80 px above the bottom would leave the area), its height the area's
    // maximum (176).
    panel.screens.setScreens({ { QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), QRect(1500, 800, 420, 220) } });
    ASSERT_TRUE(testing::waitUntil([&] { return window->x() == 1516; }, "the panel to follow the screen"));
    EXPECT_EQ(window->height(), std::min(height, 176));
    EXPECT_EQ(window->y(), 816);
}

// Dragged by its header past any edge of the free area, the panel is held 16 px inside it, and
// the held place is the one kept: dragging back starts from where the panel stands.
TEST(VoiceCommandPreviewHUDController, APanelDraggedPastAnEdgeIsHeldSixteenPixelsInsideTheFreeArea)
{
    ConfirmedPanel panel(true);
    const QRect free(300, 0, 1620, 1040);
    panel.screens.setScreens({ { QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), free } });
    panel.rig.load(planOf({ readyOutcome("o1") }));
    panel.controller.show(panel.rig.store, InterfaceLanguage::english, {}, panel.rig.callbacks());
    QWidget* window = panel.controller.window();
    ASSERT_TRUE(window);
    window->show();
    auto* handle = window->findChild<QWidget*>(QStringLiteral("vozudi-ridi-hud-drag"));
    ASSERT_TRUE(handle);
    const int width = window->width();
    const int height = window->height();
    const auto drag = [&](QPoint travel) {
        const QPoint start = handle->mapToGlobal(handle->rect().center());
        const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(handle->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, start + travel, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + travel, Qt::LeftButton, Qt::NoButton);
    };
    struct Case {
        const char* name;
        QPoint travel;
        std::optional<int> x;
        std::optional<int> y;
    };
    const Case cases[] = {
        { "2000 px to the left", QPoint(-2000, 0), free.x() + 16, std::nullopt },
        { "3000 px to the right", QPoint(3000, 0), free.x() + free.width() - 16 - width, std::nullopt },
        { "far up", QPoint(0, -2000), std::nullopt, free.y() + 16 },
        { "far down and left", QPoint(-2000, 3000), free.x() + 16, free.y() + free.height() - 16 - height },
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        const QPoint before = window->pos();
        drag(step.travel);
        EXPECT_EQ(window->x(), step.x.value_or(before.x()));
        EXPECT_EQ(window->y(), step.y.value_or(before.y()));
    }
    // Inside the area a drag moves the panel by the pointer's travel, from the held place.
    const QPoint held = window->pos();
    drag(QPoint(40, -30));
    EXPECT_EQ(window->pos(), held + QPoint(40, -30));
}

TEST(VoiceCommandPreviewHUDLayout, TheTallestPanelAndTheResultsHeightFollowTheirRules)
{
    const struct {
        int screenHeight;
        int maximum;
    } screens[] = { { 1040, 560 }, { 656, 560 }, { 600, 504 }, { 272, 176 }, { 271, 176 }, { 209, 176 }, { 208, 176 },
        { 200, 168 }, { 20, 0 } };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.screenHeight);
        EXPECT_EQ(VoiceCommandPreviewHUDLayout::maximumHeight(QRect(0, 0, 800, screen.screenHeight)), screen.maximum);
    }

    const struct {
        int rows;
        int maximum;
        bool footer;
        int height;
    } results[] = {
        { 0, 560, false, 128 },
        { 1, 560, false, 128 },
        { 1, 560, true, 176 },
        { 2, 560, false, 188 },
        { 3, 560, true, 296 },
        { 10, 560, true, 560 },
        { 10, 400, false, 400 },
        { 10, 900, false, 560 },
        { 1, -5, true, 0 },
    };
    for (const auto& result : results) {
        SCOPED_TRACE(std::to_string(result.rows) + (result.footer ? " with footer" : ""));
        EXPECT_EQ(VoiceCommandPreviewHUDLayout::resultHeight(result.rows, result.maximum, result.footer), result.height);
    }
}

TEST(VoiceCommandEffectResultPresentation, WhatAResultLetsThePanelDoByItself)
{
    using State = VoiceCommandEffectState;
    VoiceCommandConfirmedPlan plan;
    VoiceCommandConfirmedOutcome draft;
    draft.outcomeID = QStringLiteral("mail");
    draft.effectKey = QStringLiteral("effect-mail");
    draft.kind = VoiceCommandOutcomeKind::draft;
    draft.connectorID = QStringLiteral("apple_mail");
    plan.outcomes = { draft };
    const auto receipts = [](std::initializer_list<State> states) {
        QList<VoiceCommandEffectReceipt> list;
        int index = 0;
        for (State state : states) {
            VoiceCommandEffectReceipt receipt;
            receipt.outcomeID = index == 0 ? QStringLiteral("mail") : QStringLiteral("other-%1").arg(index);
            receipt.effectKey = index == 0 ? QStringLiteral("effect-mail") : QStringLiteral("effect-%1").arg(index);
            receipt.state = state;
            list.append(receipt);
            ++index;
        }
        return list;
    };
    const struct {
        const char* label;
        QList<VoiceCommandEffectReceipt> receipts;
        bool autoDismiss;
        bool mail;
        bool executing;
    } cases[] = {
        { "nothing", {}, false, false, false },
        { "all created (a Mail draft first)", receipts({ State::created, State::created }), true, true, false },
        { "one still prepared", receipts({ State::failed, State::prepared }), false, false, true },
        { "a dispatch beside an unknown", receipts({ State::outcomeUnknown, State::dispatching }), false, true, true },
        { "prepared held back by an unknown", receipts({ State::outcomeUnknown, State::prepared }), false, true, false },
        { "the draft accepted", receipts({ State::accepted }), false, true, false },
        { "the draft failed before the write", receipts({ State::failedBeforeWrite }), false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(VoiceCommandEffectResultPresentation::canAutoDismiss(c.receipts), c.autoDismiss);
        EXPECT_EQ(VoiceCommandEffectResultPresentation::requiresMailContinuation(c.receipts, plan), c.mail);
        EXPECT_EQ(VoiceCommandEffectResultPresentation::isExecuting(c.receipts), c.executing);
    }
    // Another app's draft, or the same outcome under another effect key, is no Mail draft.
    QList<VoiceCommandEffectReceipt> foreign = receipts({ State::created });
    foreign[0].effectKey = QStringLiteral("effect-other");
    EXPECT_FALSE(VoiceCommandEffectResultPresentation::requiresMailContinuation(foreign, plan));
}

} // namespace
} // namespace venkal
