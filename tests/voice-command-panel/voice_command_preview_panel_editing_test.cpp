// The panel's editors and its request correction: the text fields an outcome offers in the
// user's language, an edit that reaches the store's plan (and one the field rules refuse), and
// a rewritten request the backend plans again into the preview.

#include "voice-command-panel/voice_command_preview_panel_model.h"

#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_panel_test;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using Model = VoiceCommandPreviewPanelModel;

VoiceCommandPreviewOutcome quoted(const QString& id, const QString& quote, VoiceCommandOutcomeKind kind = VoiceCommandOutcomeKind::note)
{
    VoiceCommandPreviewOutcome outcome = readyOutcome(id, kind);
    outcome.sourceRefs = { { { QStringLiteral("seg-1") }, quote, QStringLiteral("content") } };
    return outcome;
}

TEST(VoiceCommandPreviewPanelEditing, AnOutcomesTextFieldsAreEditedThroughTheStoreAndTheFieldRules)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("note"), readyOutcome("task", VoiceCommandOutcomeKind::task), readyOutcome("left") }));
    Model model(rig.store, InterfaceLanguage::german, {}, rig.callbacks());

    // Each kind's own text fields, labelled in the user's language, with what they hold now.
    const QList<Model::TextField> note = model.editableFields("note");
    ASSERT_EQ(note.size(), 2);
    EXPECT_EQ(note[0], (Model::TextField { "title", "Titel", "" }));
    EXPECT_EQ(note[1], (Model::TextField { "body", "Inhalt", "Body" }));
    const QList<Model::TextField> task = model.editableFields("task");
    ASSERT_EQ(task.size(), 2);
    EXPECT_EQ(task[0].name, QStringLiteral("item"));
    EXPECT_EQ(task[0].value, QStringLiteral("Pay rent"));
    EXPECT_EQ(task[1].label, QStringLiteral("Notizen"));

    int changes = 0;
    QObject::connect(&model, &Model::changed, [&] { ++changes; });
    ASSERT_TRUE(model.editField("note", "body", "Water the plants"));
    EXPECT_GE(changes, 1);
    EXPECT_EQ(rowOf(model, "note")->title, QStringLiteral("Water the plants"));
    EXPECT_EQ(model.editableFields("note")[1].value, QStringLiteral("Water the plants"));
    ASSERT_EQ(rig.store->localMutations().size(), 1);

    // The same text again is no edit; a field the kind has no editor for is refused.
    EXPECT_TRUE(model.editField("note", "body", "Water the plants"));
    EXPECT_FALSE(model.editField("note", "start", "2026-12-20T10:00:00Z"));
    EXPECT_FALSE(model.editField("nowhere", "body", "x"));
    EXPECT_EQ(rig.store->localMutations().size(), 1);

    // A left-out outcome offers no editor until it is taken back.
    model.toggleOutcome("left");
    ASSERT_TRUE(testing::waitUntil([&] { return rowOf(model, "left")->excluded; }, "the outcome left out"));
    EXPECT_FALSE(rowOf(model, "left")->editable);
    EXPECT_TRUE(model.editableFields("left").isEmpty());
    EXPECT_FALSE(model.editField("left", "body", "x"));
}

// A reminder's words are its "item"; the app writes them as its "title", projected from the plan
// as planned. The card's title follows the edit, not that projection.
TEST(VoiceCommandPreviewPanelEditing, AnEditedItemRetitlesItsCardOverThePlannedProjection)
{
    PanelRig rig;
    VoiceCommandPreviewOutcome reminder = readyOutcome("task", VoiceCommandOutcomeKind::task);
    reminder.projectedFields.insert(QStringLiteral("title"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("Pay rent") } });
    rig.load(planOf({ reminder }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    ASSERT_EQ(rowOf(model, "task")->title, QStringLiteral("Pay rent"));

    ASSERT_TRUE(model.editField("task", "item", "Pay the rent today"));
    EXPECT_EQ(rowOf(model, "task")->title, QStringLiteral("Pay the rent today"));
}

// The card shows a title as every store keeps it: one line, without a control that would reorder
// it (an override would show "fdp.exe" as "exe.pdf").
TEST(VoiceCommandPreviewPanelEditing, ACardsTitleIsTheOneLineTheStoresKeep)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("note") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    ASSERT_TRUE(model.editField("note", "body", "invoice \u202Efdp.exe\u202C\nsecond line"));
    EXPECT_EQ(rowOf(model, "note")->title, QStringLiteral("invoice fdp.exe second line"));
}

TEST(VoiceCommandPreviewPanelEditing, ARewrittenRequestIsPlannedAgainIntoThePreview)
{
    PanelRig rig;
    rig.loadCorrectable(planOf({ quoted("o1", "remind me to call Ann"), readyOutcome("silent") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    EXPECT_EQ(model.editRequestTitle(), QStringLiteral("Edit request"));
    EXPECT_EQ(model.updatePreviewTitle(), QStringLiteral("Update preview"));

    // Only an outcome with words behind it can have its request rewritten.
    EXPECT_TRUE(rowOf(model, "o1")->correctable);
    EXPECT_FALSE(rowOf(model, "silent")->correctable);
    EXPECT_EQ(model.correctionText("o1"), QStringLiteral("remind me to call Ann"));
    EXPECT_TRUE(model.correctionText("silent").isEmpty());

    // Blank words are not sent.
    model.correctRequest("o1", "   ");
    EXPECT_FALSE(model.isCorrectingRequest());

    model.correctRequest("o1", "remind me to call Bob");
    EXPECT_TRUE(model.isCorrectingRequest());
    EXPECT_FALSE(rowOf(model, "o1")->correctable) << "one correction at a time";
    EXPECT_FALSE(rowOf(model, "o1")->editable);
    ASSERT_TRUE(testing::waitUntil([&] { return rig.store->serverPlan() && rig.store->serverPlan()->version == 2; },
        "the corrected plan"));
    ASSERT_TRUE(testing::waitUntil([&] { return !model.isCorrectingRequest(); }, "the correction's end"));
    const QList<testing::FakeVoiceWorkflowPlan::Call> prepared = rig.plans.callsOf("prepare_request_correction");
    ASSERT_EQ(prepared.size(), 1);
    EXPECT_EQ(prepared.first().body.value("correction_text").toString(), QStringLiteral("remind me to call Bob"));
    EXPECT_EQ(prepared.first().body.value("correction_outcome_ids").toArray(), QJsonArray { "o1" });
    EXPECT_EQ(rig.plans.callsOf("accept_request_correction").size(), 1);
    EXPECT_TRUE(rowOf(model, "o1")->correctable);
}

TEST(VoiceCommandPreviewPanelEditing, NoRequestCorrectionWithoutTheSpokenRequestsContext)
{
    PanelRig rig;
    rig.load(planOf({ quoted("o1", "call Ann") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    EXPECT_FALSE(rowOf(model, "o1")->correctable);
    EXPECT_TRUE(model.correctionText("o1").isEmpty());
    model.correctRequest("o1", "call Bob");
    EXPECT_FALSE(model.isCorrectingRequest());
    EXPECT_TRUE(rig.plans.callsOf("prepare_request_correction").isEmpty());
}


// The test backend confirms the plan as the user left it: the edited words and the outcome left
// out reach the confirmation, not the outcomes as they were planned.
TEST(VoiceCommandPreviewPanelEditing, TheConfirmationHoldsTheEditsAndLeavesOutWhatTheUserLeftOut)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    ASSERT_TRUE(model.editField("o1", "body", "Water the plants"));
    model.toggleOutcome("o2");
    ASSERT_TRUE(testing::waitUntil([&] { return rowOf(model, "o2")->excluded; }, "the outcome left out"));
    model.confirm();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.confirmed.has_value(); }, "the confirmation"));
    const QList<testing::FakeVoiceWorkflowPlan::Call> confirming = rig.plans.callsOf("confirm_preview");
    ASSERT_EQ(confirming.size(), 1);
    EXPECT_EQ(confirming.first().body.value("mutations").toArray().size(), 2);
    ASSERT_EQ(rig.confirmed->outcomes.size(), 1);
    EXPECT_EQ(rig.confirmed->outcomes.first().outcomeID, QStringLiteral("o1"));
    EXPECT_EQ(rig.confirmed->outcomes.first().projectedFields.value("body"),
        (VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("Water the plants") } }));
}

} // namespace
} // namespace venkal
