// The preview's size estimates from the plan, its layout on a screen and the fingerprint text
// that tells the view when to take its snapshot again.
#include "voice-command-panel/preview/voice_command_preview_measures.h"

#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"
#include "voice-command-panel/hud/voice_command_hud_execution.h"
#include "voice-command-panel/preview/voice_command_preview_hud_layout.h"
#include "voice-commands/effects/voice_command_effect_result_store.h"

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using namespace voice_command_panel_test;
using voice_command_test::appCandidate;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using Layout = VoiceCommandPreviewHUDLayout;
namespace Measures = VoiceCommandPreviewMeasures;

VoiceCommandPreviewOutcome changed(VoiceCommandPreviewOutcome outcome, const std::function<void(VoiceCommandPreviewOutcome&)>& change)
{
    change(outcome);
    return outcome;
}

TEST(VoiceCommandPreviewHUDLayout, ACardIsEstimatedByItsRowsAndTheStatusItReserves)
{
    const VoiceCommandPreviewOutcome note = readyOutcome("n");
    const auto tags = [](VoiceCommandPreviewOutcome& o) { o.canonicalFields.insert("tags", o.canonicalFields.value("body")); };
    const auto blocked = [](VoiceCommandPreviewOutcome& o) {
        o.availability.state = VoiceCommandCapabilityAvailability::connectRequired;
    };
    const auto needsInput = [](VoiceCommandPreviewOutcome& o) { o.validation.state = VoiceCommandValidationState::needsInput; };
    const struct {
        const char* label;
        VoiceCommandPreviewOutcome outcome;
        bool transient;
        bool reserves;
        int height;
    } cases[] = {
        { "no field", changed(note, [](auto& o) { o.canonicalFields.clear(); }), false, false, 56 },
        { "no field, status reserved", changed(note, [](auto& o) { o.canonicalFields.clear(); }), false, true, 82 },
        { "one field", note, false, false, 100 },
        { "two fields", changed(note, tags), false, false, 142 },
        { "a missing field counts", changed(note, [](auto& o) { o.validation.missingFields = { "title" }; }), false, false, 142 },
        { "a field no note has does not", changed(note, [](auto& o) { o.validation.invalidFields = { "due" }; }), false, false, 100 },
        { "blocked and not ready", changed(changed(note, blocked), needsInput), false, false, 152 },
        { "blocked but ready", changed(note, blocked), false, false, 126 },
        { "blocked, the header connects",
            changed(changed(changed(note, blocked), needsInput), [](auto& o) { o.availability.action = "connect_app"; }), false,
            false, 126 },
        { "an edit failed", changed(note, blocked), true, false, 126 },
        { "a draft to a mail account",
            changed(readyOutcome("d", VoiceCommandOutcomeKind::draft), [](auto& o) { o.selectedApp = appCandidate("apple_mail", "acct"); }),
            false, false, 142 },
        { "a draft to mail without an account",
            changed(readyOutcome("d", VoiceCommandOutcomeKind::draft),
                [](auto& o) { o.selectedApp = appCandidate("apple_mail", std::nullopt); }),
            false, false, 100 },
        { "two places of the app",
            changed(note, [](auto& o) { o.appAlternatives = { appCandidate("notes", "t2") }; }), false, false, 142 },
        { "an open date", changed(note, [](auto& o) { o.temporalClarification = VoiceCommandTemporalClarification {}; }), false,
            false, 142 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Layout::outcomeHeight(c.outcome, c.transient, c.reserves), c.height);
    }

    EXPECT_EQ(Layout::contentHeight(planOf({}), {}, true), 52);
    VoiceCommandPreviewPlan plan = planOf({ note, changed(readyOutcome("m"), tags) }, { VoiceCommandPreviewAttentionItem {} });
    EXPECT_EQ(Layout::contentHeight(plan, { "n" }, false), 52 + 126 + 142 + 2 * 8);
}

TEST(VoiceCommandPreviewHUDLayout, SeveralTargetsAreDistinctPlacesOfTheChosenApp)
{
    const VoiceCommandPreviewOutcome note = readyOutcome("n");
    const struct {
        const char* label;
        QList<VoiceCommandAppCandidate> alternatives;
        bool multiple;
    } cases[] = {
        { "the chosen place only", {}, false },
        { "the same place again", { appCandidate("notes", "t1") }, false },
        { "another app's place", { appCandidate("vault", "t2") }, false },
        { "a place without a token", { appCandidate("notes", std::nullopt) }, false },
        { "a second place", { appCandidate("notes", "t2") }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Layout::hasMultipleTargets(changed(note, [&](auto& o) { o.appAlternatives = c.alternatives; })), c.multiple);
    }
    EXPECT_FALSE(Layout::hasMultipleTargets(changed(note, [](auto& o) {
        o.selectedApp.reset();
        o.appAlternatives = { appCandidate("notes", "t1"), appCandidate("notes", "t2") };
    })));
}

TEST(VoiceCommandPreviewMeasures, TheLayoutFollowsThePlanTheViewAndTheScreen)
{
    PanelRig rig;
    EXPECT_EQ(Measures::layoutFingerprint(*rig.store, {}), QStringLiteral("empty:false"));
    const VoiceCommandPreviewHUDLayout empty = Measures::layout(*rig.store, nullptr, {}, std::nullopt);
    EXPECT_EQ(empty, (VoiceCommandPreviewHUDLayout { 176, 60, false }));

    rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2") }));
    // Two cards of one field with a reserved status line: 126 each, 8 between; 124 around.
    EXPECT_EQ(Measures::layout(*rig.store, nullptr, {}, std::nullopt), (VoiceCommandPreviewHUDLayout { 384, 260, false }));
    // A screen 300 high allows 204: the list scrolls in what is left.
    EXPECT_EQ(Measures::layout(*rig.store, nullptr, {}, QRect(0, 0, 800, 300)), (VoiceCommandPreviewHUDLayout { 204, 80, true }));
    EXPECT_EQ(Measures::layoutFingerprint(*rig.store, {}),
        QStringLiteral("::0.0:0.0:0:1:o1:1:ready:ready:false|o2:1:ready:ready:false:0:::0"));

    VoiceCommandPreviewViewState state;
    state.measuredContentHeight = 12.5;
    state.statusMessage = QStringLiteral("Changes not saved");
    state.expandedPickerID = QStringLiteral("o1.app");
    state.expandedChoiceCount = 3;
    // A measured list replaces the estimate (and the open choices it counts); the status line
    // adds its 30.
    EXPECT_EQ(Measures::layout(*rig.store, nullptr, state, std::nullopt), (VoiceCommandPreviewHUDLayout { 176, 22, false }));
    EXPECT_EQ(Measures::layoutFingerprint(*rig.store, state),
        QStringLiteral("::0.0:12.5:0:1:o1:1:ready:ready:false|o2:1:ready:ready:false:0:Changes not saved:o1.app:3"));

    // The request editor asks for 340 at least, the cast source editor for 440, both within
    // the screen.
    VoiceCommandPreviewViewState editing;
    editing.measuredContentHeight = 10;
    editing.requestScopeID = QUuid::fromString(QStringLiteral("{6f1c2a9e-0b5d-4c51-9a8e-2d3f4b5c6d7e}"));
    EXPECT_EQ(Measures::panelHeight(*rig.store, nullptr, editing, std::nullopt), 340);
    EXPECT_EQ(Measures::panelHeight(*rig.store, nullptr, editing, QRect(0, 0, 800, 300)), 204);
    EXPECT_TRUE(Measures::layoutFingerprint(*rig.store, editing).startsWith(QStringLiteral("6F1C2A9E-0B5D-4C51-9A8E-2D3F4B5C6D7E::0.0:10.0:")));
    editing.editingCastSource = true;
    EXPECT_EQ(Measures::panelHeight(*rig.store, nullptr, editing, std::nullopt), 440);
}

TEST(VoiceCommandPreviewMeasures, AnActiveExecutionKeepsTheConfirmedGeometryShortenedOnlyByTheScreen)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("o1") }));
    VoiceCommandHUDExecution execution;
    execution.layout = VoiceCommandPreviewHUDLayout { 400, 276, false };
    execution.showedScopeSummary = true;
    execution.targetLabels = { { QStringLiteral("t1"), QStringLiteral("Inbox") } };
    // Not yet executing: the snapshot is not read.
    EXPECT_FALSE(Measures::showsScopeSummary(*rig.store, &execution));
    EXPECT_EQ(Measures::displayedTargetLabels(*rig.store, &execution, { { QStringLiteral("t1"), QStringLiteral("Given") } }),
        (QMap<QString, QString> { { QStringLiteral("t1"), QStringLiteral("Given") } }));

    VoiceCommandConfirmedPlan plan;
    VoiceCommandEffectResultStore store(
        VoiceCommandEffectResult {}, [](QString) -> QCoro::Task<VoiceCommandEffectReceipt> { co_return {}; },
        [](QString) -> QCoro::Task<VoiceCommandEffectReceipt> { co_return {}; }, std::nullopt, std::nullopt);
    execution.begin(plan, &store, {});
    EXPECT_TRUE(Measures::showsScopeSummary(*rig.store, &execution));
    EXPECT_EQ(Measures::displayedTargetLabels(*rig.store, &execution, {}), execution.targetLabels);
    EXPECT_EQ(Measures::layout(*rig.store, &execution, {}, std::nullopt), (VoiceCommandPreviewHUDLayout { 400, 276, false }));
    EXPECT_EQ(Measures::layout(*rig.store, &execution, {}, QRect(0, 0, 800, 300)), (VoiceCommandPreviewHUDLayout { 204, 80, true }));
}

TEST(VoiceCommandPreviewMeasures, HeightsAreWrittenInTheShortestTextWithAFraction)
{
    const std::pair<double, const char*> cases[] = { { 0, "0.0" }, { 12.5, "12.5" }, { 176, "176.0" }, { 0.1, "0.1" },
        { 1.0 / 3, "0.3333333333333333" } };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(Measures::decimal(value), QString::fromLatin1(text));
}

} // namespace
} // namespace venkal
