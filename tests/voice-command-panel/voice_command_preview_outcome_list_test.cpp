// The preview's list around the outcomes: the parts of the request no outcome covers placed
// among the outcomes, their boxed rows and what pressing them asks of the store, the scope
// summary's counts, "Select ready items only", the request's words unfolded when nothing else is
// listed, and the retry beside a failed edit.

#include "voice-command-panel/voice_command_preview_panel_widget.h"

#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"
#include "voice-command-panel/cards/voice_command_original_input_view.h"
#include "voice-command-panel/cards/voice_command_request_row_view.h"
#include "voice-command-panel/editors/voice_command_request_editor.h"
#include "voice-command-panel/hud/voice_command_hud_execution.h"
#include "voice-command-panel/preview/voice_command_preview_outcome_list.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace venkal {
namespace {

using namespace voice_command_panel_test;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using Model = VoiceCommandPreviewPanelModel;
using Key = VoiceCommandPreviewCopy::Key;
namespace OutcomeList = VoiceCommandPreviewOutcomeList;

VoiceCommandPreviewAttentionItem attentionItem(const QString& id, const QString& code, std::optional<qint64> order,
    const QStringList& quotes = { QStringLiteral("and book a flight") })
{
    VoiceCommandPreviewAttentionItem item;
    item.attentionID = id;
    item.code = code;
    item.sourceOrder = order;
    QList<VoiceCommandSourceReference> refs;
    for (const QString& quote : quotes)
        refs.append({ { QStringLiteral("s1") }, quote, QStringLiteral("source") });
    item.sourceRefs = refs;
    return item;
}

VoiceCommandPreviewOutcome unreadyOutcome(const QString& id)
{
    VoiceCommandPreviewOutcome outcome = readyOutcome(id);
    outcome.canonicalFields.remove(QStringLiteral("body"));
    outcome.validation.state = VoiceCommandValidationState::needsInput;
    outcome.validation.missingFields = { QStringLiteral("body") };
    return outcome;
}

TEST(VoiceCommandPreviewOutcomeList, PartsOfTheRequestStandAtTheirPlacesAmongTheOutcomesWithTheirOwnWords)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2"), readyOutcome("o3") },
        { attentionItem("late", "something_else", std::nullopt, { "call mum", "call mum", "at six" }),
            attentionItem("first", "unsupported_request", 1), attentionItem("rel", "unsupported_execution_relationship", 3) }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());

    EXPECT_EQ(model.listOrder(), QStringList({ "outcome:o1", "request:first", "outcome:o2", "request:rel", "outcome:o3", "request:late" }));
    const QList<Model::RequestRow> rows = model.requestRows();
    ASSERT_EQ(rows.size(), 3);
    struct Expected {
        const char* id;
        Key status;
        const char* text;
    };
    // In plan order; a quote said twice is shown once.
    const Expected expected[] = {
        { "late", Key::unclearIntent, "call mum\nat six" },
        { "first", Key::unsupportedRequest, "and book a flight" },
        { "rel", Key::unsupportedRelationship, "and book a flight" },
    };
    for (qsizetype index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(expected[index].id);
        EXPECT_EQ(rows[index].attentionID, QLatin1String(expected[index].id));
        EXPECT_EQ(rows[index].statusKey, expected[index].status);
        EXPECT_EQ(rows[index].sourceText, QString::fromUtf8(expected[index].text));
        EXPECT_FALSE(rows[index].excluded);
        EXPECT_FALSE(rows[index].offersRestore);
        EXPECT_TRUE(rows[index].actionsEnabled);
    }
}

TEST(VoiceCommandPreviewOutcomeList, ExcludingAPartOfTheRequestAndIncludingItAgainGoThroughTheStore)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("o1") }, { attentionItem("a1", "unsupported_request", 1) }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    ASSERT_FALSE(model.requestRows().value(0).excluded);

    model.excludeRequest("a1");
    ASSERT_TRUE(testing::waitUntil([&] { return model.requestRows().value(0).excluded; }, "a1 to be left out"));
    EXPECT_EQ(rig.store->excludedAttentionItems().size(), 1);
    EXPECT_TRUE(model.requestRows().value(0).offersRestore);
    EXPECT_TRUE(model.requestRows().value(0).restoreEnabled);
    EXPECT_EQ(model.listOrder(), QStringList({ "outcome:o1", "request:a1" })) << "a left-out part keeps its place";

    // Nothing can be taken back while the store cannot be edited.
    rig.store->setIsConfirming(true);
    EXPECT_FALSE(model.requestRows().value(0).restoreEnabled);
    rig.store->setIsConfirming(false);

    model.restoreRequest("a1");
    ASSERT_TRUE(testing::waitUntil([&] { return !model.requestRows().value(0).excluded; }, "a1 to be taken back"));
    EXPECT_TRUE(rig.store->excludedAttentionItems().isEmpty());
}

TEST(VoiceCommandPreviewOutcomeList, TheScopeSummaryCountsWhatCouldBeCreatedAsItStands)
{
    PanelRig rig;
    VoiceCommandPreviewOutcome appless = readyOutcome("appless");
    appless.selectedApp.reset();
    rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2"), appless, unreadyOutcome("o4") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());

    // Ready and valid but with no app chosen is not ready.
    EXPECT_EQ(OutcomeList::readyCount(rig.store->scopeOutcomes()), 2);
    // The store left out what cannot be created: the summary says so.
    ASSERT_TRUE(model.scopeSummary());
    EXPECT_EQ(model.scopeSummary()->ready, QStringLiteral("Ready: 2"));
    EXPECT_EQ(model.scopeSummary()->pending, QStringLiteral("Needs attention: 2"));

    // What the user leaves out still counts as ready: the summary says what the plan holds.
    model.toggleOutcome("o2");
    ASSERT_TRUE(testing::waitUntil([&] { return rig.store->excludedOutcomes().size() == 3; }, "o2 to be left out"));
    EXPECT_EQ(model.scopeSummary()->ready, QStringLiteral("Ready: 2"));

    // Nothing left out and nothing needing attention: no summary.
    PanelRig allReady;
    allReady.load(planOf({ readyOutcome("o1") }));
    EXPECT_FALSE(Model(allReady.store, InterfaceLanguage::english, {}, allReady.callbacks()).scopeSummary());
}

// The store leaves out what cannot be created as it loads the plan; taken back, it waits in the
// plan for the user to choose.
void restoreOutcome(PanelRig& rig, const QString& id)
{
    QCoro::connect(rig.store->restoreOutcome(id), rig.store.get(), [](auto&&) { });
    ASSERT_TRUE(testing::waitUntil([&] {
        const QList<VoiceCommandPreviewOutcome> excluded = rig.store->excludedOutcomes();
        return std::none_of(excluded.cbegin(), excluded.cend(), [&](const VoiceCommandPreviewOutcome& outcome) { return outcome.outcomeID == id; });
    }, "the outcome to be taken back"));
}

TEST(VoiceCommandPreviewOutcomeList, SelectReadyItemsOnlyLeavesOutWhatIsNotReady)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("o1"), unreadyOutcome("o2") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    EXPECT_FALSE(model.offersReadyOnly()) << "only ready outcomes are in the plan";
    restoreOutcome(rig, "o2");
    ASSERT_TRUE(model.offersReadyOnly());

    model.selectReadyOnly();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.store->excludedOutcomes().size() == 1; }, "o2 to be left out"));
    EXPECT_EQ(rig.store->excludedOutcomes().value(0).outcomeID, QStringLiteral("o2"));
    EXPECT_FALSE(model.offersReadyOnly());

    // Nothing to choose between: not offered.
    PanelRig allReady;
    allReady.load(planOf({ readyOutcome("o1") }));
    EXPECT_FALSE(Model(allReady.store, InterfaceLanguage::english, {}, allReady.callbacks()).offersReadyOnly());
}

TEST(VoiceCommandPreviewOutcomeList, TheRequestsWordsStartUnfoldedOnlyWhenNothingElseIsListed)
{
    struct Case {
        const char* name;
        QList<VoiceCommandPreviewOutcome> outcomes;
        QList<VoiceCommandPreviewAttentionItem> attention;
        bool expanded;
    };
    const Case cases[] = {
        { "empty plan", {}, {}, true },
        { "an outcome", { readyOutcome("o1") }, {}, false },
        { "a part of the request", {}, { attentionItem("a1", "unsupported_request", 1) }, false },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        PanelRig rig;
        rig.load(planOf(each.outcomes, each.attention));
        Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
        EXPECT_EQ(model.originalInputStartsExpanded(), each.expanded);
        VoiceCommandPreviewPanelWidget panel(&model);
        auto* input = panel.findChild<VoiceCommandOriginalInputView*>();
        ASSERT_TRUE(input);
        EXPECT_EQ(input->isExpanded(), each.expanded);
    }
}

TEST(VoiceCommandPreviewOutcomeList, AFailedEditsRetryRunsTheSaveAgainAndIsDisabledWithNothingToRun)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    EXPECT_EQ(OutcomeList::editRetry(*rig.store), OutcomeList::EditRetry::none);

    rig.store->addMutationFailure({ "o1", "set_field", QStringLiteral("body") });
    emit rig.store->changed();
    EXPECT_TRUE(rowOf(model, "o1")->editFailed);
    EXPECT_FALSE(rowOf(model, "o1")->editRetryEnabled) << "no requalification or save to run again";
    EXPECT_FALSE(rowOf(model, "o2")->editFailed);

    rig.store->setHasDraftPersistenceFailure(true);
    EXPECT_EQ(OutcomeList::editRetry(*rig.store), OutcomeList::EditRetry::draftSave);
    EXPECT_TRUE(rowOf(model, "o1")->editRetryEnabled);

    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();
    QWidget* line = panel.findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.o1"));
    ASSERT_TRUE(line);
    auto* retry = line->findChild<QPushButton*>(QStringLiteral("voiceCommandPreview.outcomeEditRetry"));
    auto* failed = line->findChild<QLabel*>(QStringLiteral("voiceCommandPreview.outcomeEditFailed"));
    ASSERT_TRUE(retry && failed);
    EXPECT_TRUE(retry->isVisible());
    EXPECT_EQ(failed->text(), QStringLiteral("Not created"));
    retry->click();
    // The save is run again and goes through: the failure is gone.
    ASSERT_TRUE(testing::waitUntil([&] { return !rig.store->hasDraftPersistenceFailure(); }, "the draft save to be run again"));
}

QLayout* listLayout(QWidget& panel)
{
    QWidget* list = panel.findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcomeList"));
    return list ? list->layout() : nullptr;
}

TEST(VoiceCommandPreviewOutcomeList, TheListShowsTheSummaryTheReadyOnlyButtonAndTheRequestRowsInOrder)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("o1"), unreadyOutcome("o2") }, { attentionItem("a1", "unsupported_request", 1) }));
    restoreOutcome(rig, "o2");
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();
    QLayout* layout = listLayout(panel);
    ASSERT_TRUE(layout);
    QStringList names;
    for (int index = 0; index < layout->count(); ++index) {
        if (QWidget* widget = layout->itemAt(index)->widget(); widget && widget->isVisible())
            names.append(widget->objectName());
    }
    EXPECT_EQ(names.mid(0, 5), QStringList({ "voiceCommandPreview.scopeSummary", "vozudi-ridi-select-ready-only",
        "voiceCommandPreview.outcome.o1", "voiceCommandPreview.request.a1", "voiceCommandPreview.outcome.o2" }));
    auto* ready = panel.findChild<QLabel*>(QStringLiteral("voiceCommandPreview.readyCount"));
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->text(), QStringLiteral("Ready: 1"));

    auto* request = panel.findChild<VoiceCommandRequestRowView*>(QStringLiteral("voiceCommandPreview.request.a1"));
    ASSERT_TRUE(request);
    auto* status = request->findChild<QLabel*>(QStringLiteral("voiceCommandPreview.requestStatus"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text(), QStringLiteral("This request cannot be automated. Copy the complete content."));
    auto* skip = request->findChild<QPushButton*>(QStringLiteral("voiceCommandPreview.requestSkip"));
    ASSERT_TRUE(skip);
    EXPECT_EQ(skip->text(), QStringLiteral("Exclude"));
    skip->click();
    auto* restore = request->findChild<QPushButton*>(QStringLiteral("voiceCommandPreview.requestRestore"));
    ASSERT_TRUE(restore);
    ASSERT_TRUE(testing::waitUntil([&] { return restore->isVisible(); }, "Include again to be offered"));
    EXPECT_EQ(restore->text(), QStringLiteral("Include again"));
    EXPECT_FALSE(skip->isVisible());
    EXPECT_EQ(panel.findChild<VoiceCommandRequestRowView*>(QStringLiteral("voiceCommandPreview.request.a1")), request)
        << "the row is kept, not made again";

    // "Select ready items only" leaves o2 out; the button goes once nothing is left to choose.
    auto* readyOnly = panel.findChild<QPushButton*>(QStringLiteral("vozudi-ridi-select-ready-only"));
    ASSERT_TRUE(readyOnly && readyOnly->isVisible());
    EXPECT_EQ(readyOnly->text(), QStringLiteral("Select ready items only"));
    readyOnly->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !readyOnly->isVisible(); }, "the ready-only button to go"));
    EXPECT_EQ(rig.store->excludedOutcomes().value(0).outcomeID, QStringLiteral("o2"));
}

// A part of the request opens the request editor in the list's place; Escape closes it before it
// cancels the preview.
TEST(VoiceCommandPreviewOutcomeList, EditRequestOfAPartOpensTheRequestEditorThatEscapeClosesFirst)
{
    PanelRig rig;
    rig.loadCorrectable(planOf({ readyOutcome("o1") }, { attentionItem("a1", "unsupported_request", 1) }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();
    auto* request = panel.findChild<VoiceCommandRequestRowView*>(QStringLiteral("voiceCommandPreview.request.a1"));
    ASSERT_TRUE(request);
    auto* edit = request->findChild<QPushButton*>(QStringLiteral("voiceCommandPreview.requestEdit"));
    ASSERT_TRUE(edit && edit->isEnabled());
    edit->click();
    ASSERT_TRUE(model.requestEditor());
    EXPECT_EQ(model.requestEditor()->text, QStringLiteral("and book a flight"));
    auto* source = panel.findChild<QPlainTextEdit*>(QStringLiteral("vozudi-ridi-request-source"));
    ASSERT_TRUE(source && source->isVisible());
    EXPECT_EQ(source->toPlainText(), QStringLiteral("and book a flight"));
    EXPECT_FALSE(panel.findChild<QWidget*>(QStringLiteral("voiceCommandPreview.footer"))->isVisible());

    EXPECT_TRUE(panel.escape());
    EXPECT_FALSE(model.requestEditor());
    EXPECT_FALSE(source->isVisible());
    EXPECT_TRUE(rig.calls.isEmpty()) << "the preview is not cancelled yet";
    EXPECT_TRUE(panel.escape());
    EXPECT_EQ(rig.calls, QStringList({ "cancel" }));
}

TEST(VoiceCommandPreviewOutcomeList, TheRequestEditorSendsOnlyRealWordsOnceAndShowsAFailure)
{
    EXPECT_FALSE(VoiceCommandRequestEditor::canSubmit(QStringLiteral(" \n\t "), false, true));
    EXPECT_FALSE(VoiceCommandRequestEditor::canSubmit(QStringLiteral("x"), true, true));
    EXPECT_FALSE(VoiceCommandRequestEditor::canSubmit(QStringLiteral("x"), false, false));
    EXPECT_TRUE(VoiceCommandRequestEditor::canSubmit(QStringLiteral(" x "), false, true));
    EXPECT_EQ(VoiceCommandRequestEditor::submitKey(true), Key::retry);

    PanelRig rig;
    VoiceCommandPreviewOutcome quoted = readyOutcome("o1");
    quoted.sourceRefs = { { { QStringLiteral("seg-1") }, QStringLiteral("note the milk"), QStringLiteral("content") } };
    rig.loadCorrectable(planOf({ quoted }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    ASSERT_TRUE(model.openRequestEditor(QStringLiteral("o1"), std::nullopt));
    // Blank words are not sent.
    model.setRequestText(QStringLiteral("  \n "));
    model.submitRequestEditor();
    EXPECT_FALSE(model.requestEditor()->busy);

    // The backend refuses the correction: the editor stays with its words and says so.
    rig.plans.enqueue(QStringLiteral("prepare_request_correction"),
        testing::FakeVoiceWorkflowPlan::Script::error(400, QStringLiteral("invalid_argument")));
    model.setRequestText(QStringLiteral("note the oat milk "));
    model.submitRequestEditor();
    ASSERT_TRUE(model.requestEditor()->busy);
    model.submitRequestEditor();
    model.closeRequestEditor();
    ASSERT_TRUE(model.requestEditor()) << "not closed while its words are sent";
    ASSERT_TRUE(testing::waitUntil([&] { return model.requestEditor() && !model.requestEditor()->busy; }, "the refusal"));
    EXPECT_TRUE(model.requestEditor()->failed);
    EXPECT_EQ(model.requestEditor()->text, QStringLiteral("note the oat milk "));
    EXPECT_EQ(rig.plans.callsOf("prepare_request_correction").size(), 1) << "sent once";
}

// Once confirmed, an outcome the user left out stays listed at its place and says it is not
// created this time, with nothing to press.
TEST(VoiceCommandPreviewOutcomeList, DuringTheRunALeftOutOutcomeSaysItIsNotCreatedThisTime)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2"), readyOutcome("o3") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    VoiceCommandHUDExecution execution;
    model.setExecution(&execution);
    model.toggleOutcome("o2");
    ASSERT_TRUE(testing::waitUntil([&] { return rig.store->excludedOutcomes().size() == 1; }, "o2 to be left out"));
    model.confirm();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.confirmed.has_value(); }, "the confirmation"));
    ASSERT_EQ(model.phase(), Model::Phase::result);

    EXPECT_EQ(model.listOrder(), QStringList({ "outcome:o1", "outcome:o2", "outcome:o3" }));
    const QList<Model::Row> rows = model.rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].stateText, QStringLiteral("Waiting"));
    EXPECT_TRUE(rows[1].excluded);
    EXPECT_EQ(rows[1].stateText, QStringLiteral("Not creating this time"));
    EXPECT_FALSE(rows[1].resultAction);
    EXPECT_FALSE(rows[1].checkbox.checked);
    EXPECT_EQ(rows[2].stateText, QStringLiteral("Waiting"));
}

} // namespace
} // namespace venkal
