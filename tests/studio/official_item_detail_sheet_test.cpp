#include "studio/sheets/official_item_detail_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "app/home/discover_flow_runtime_state.h"
#include "app/shell/chrome/venkal_design_chip_widget.h"
#include "app/shell/venkal_sheet_window.h"
#include "catalog/views/official_parameter_picker_widget.h"
#include "dictation/hotkeys/hotkey_recorder_widget.h"
#include "studio/sheets/official_agent_shortcut_field_widget.h"
#include "ui-kit/text/tracked_text.h"

#include "tests/studio/official_sheets_fixture.h"
#include "tests/support/widgets/window_manager_close.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {


class OfficialItemDetailSheetTest : public testing::OfficialSheetsFixture {
protected:
    std::unique_ptr<OfficialItemDetailSheetModel> detail(const QString& id, std::optional<OfficialItemDraft> draft = std::nullopt,
        bool withDraftCallback = false)
    {
        return detail(entry(id), std::move(draft), withDraftCallback);
    }
    std::unique_ptr<OfficialItemDetailSheetModel> detail(const OfficialCatalogEntry& shown,
        std::optional<OfficialItemDraft> draft = std::nullopt, bool withDraftCallback = false)
    {
        OfficialItemDetailSheetModel::Inputs inputs;
        inputs.entry = shown;
        inputs.services = services();
        inputs.draft = std::move(draft);
        if (withDraftCallback)
            inputs.onSaveDraft = [this](const OfficialItemDraft& saved) { drafts.append(saved); };
        inputs.onAdded = [this](const QString& id) { addedIDs << id; };
        inputs.dismiss = [this] { ++dismissals; };
        return std::make_unique<OfficialItemDetailSheetModel>(std::move(inputs));
    }
    QList<OfficialItemDraft> drafts;
    QStringList addedIDs;
    int dismissals = 0;
};

// The two official assistants start at their defaults, any other at no shortcut (shown as
// "Not set", never "Off"); an existing assistant's own shortcut is preloaded and is no
// conflict with itself. The stored Option+P shows this desktop's key names.
TEST_F(OfficialItemDetailSheetTest, TheShortcutStartsFromTheAssistantElseTheDefaults)
{
    EXPECT_EQ(detail(testing::officialVoicePromptID)->shortcut(), (Hotkey { 35, Hotkey::option }));
    EXPECT_EQ(detail(testing::officialEmailWriterID)->shortcut(), (Hotkey { 46, Hotkey::option }));
    OfficialCatalogEntry other = entry(testing::officialEmailWriterID);
    other.id = QStringLiteral("official.agent.other");
    EXPECT_TRUE(detail(other)->shortcut().isOff());

    auto prompt = std::make_unique<OfficialItemDetailSheetWidget>(
        OfficialItemDetailSheetModel::Inputs { entry(testing::officialVoicePromptID), services(), {}, {}, {}, {} });
    ASSERT_TRUE(prompt->shortcutField());
    EXPECT_EQ(prompt->shortcutField()->findChild<QWidget*>("official-agent-shortcut-value")->accessibleName(), "Alt+P");
    auto none = std::make_unique<OfficialItemDetailSheetWidget>(OfficialItemDetailSheetModel::Inputs { other, services(), {}, {}, {}, {} });
    EXPECT_EQ(none->shortcutField()->findChild<QWidget*>("official-agent-shortcut-value")->accessibleName(), "Not set");
    EXPECT_FALSE(none->shortcutField()->findChild<QWidget*>("official-agent-shortcut-feedback")->isVisibleTo(none.get()));

    ASSERT_EQ(add(testing::officialEmailWriterID, {}, Hotkey { 46, Hotkey::control | Hotkey::option }), DiscoverAddResult::added);
    ExpressionWorkspace withdrawn = workspace();
    withdrawn.discover.added.remove(testing::officialEmailWriterID);
    hub->userData().setWorkspace(withdrawn);
    auto again = detail(testing::officialEmailWriterID);
    EXPECT_EQ(again->shortcut(), (Hotkey { 46, Hotkey::control | Hotkey::option }));
    EXPECT_TRUE(again->existingAgentID().has_value());
    EXPECT_FALSE(again->shortcutFeedback());
    EXPECT_TRUE(again->isPrimaryEnabled());
}

// A draft counts only over a missing or flagged record: an added item keeps its own
// parameters and shows no shortcut field; a flagged one takes the draft's parameters and
// shortcut. The draft form of Save hands back validated, normalized choices and closes.
TEST_F(OfficialItemDetailSheetTest, ADraftCountsOnlyOverAMissingOrFlaggedRecord)
{
    const OfficialItemDraft draft { { { "tone", QString("professional") } }, Hotkey { 40, Hotkey::control | Hotkey::option } };
    store(testing::officialEmailWriterID, { { "tone", QString("friendly") } });
    auto added = detail(testing::officialEmailWriterID, draft);
    EXPECT_EQ(added->selection().value("tone"), OfficialParameterValue(QString("friendly")));
    EXPECT_FALSE(added->showsShortcutField());
    EXPECT_EQ(added->primaryForm(), OfficialItemDetailSheetModel::PrimaryForm::saveParameters);
    EXPECT_EQ(added->primaryTitle(), "Save");

    store(testing::officialEmailWriterID, { { "tone", QString("friendly") } }, true);
    auto flagged = detail(testing::officialEmailWriterID, draft);
    EXPECT_EQ(flagged->selection().value("tone"), OfficialParameterValue(QString("professional")));
    EXPECT_EQ(flagged->shortcut(), draft.shortcut);
    EXPECT_TRUE(flagged->showsShortcutField());
    EXPECT_EQ(flagged->primaryForm(), OfficialItemDetailSheetModel::PrimaryForm::add);

    store(testing::officialLearningID, {}, true);
    auto drafting = detail(testing::officialLearningID, OfficialItemDraft { { { "explanation_language", QString("interface") } }, Hotkey::off() }, true);
    EXPECT_EQ(drafting->primaryForm(), OfficialItemDetailSheetModel::PrimaryForm::saveDraft);
    EXPECT_TRUE(drafting->showsCancel());
    drafting->primary();
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_EQ(drafts.first().parameters, (OfficialParameterSelectionMap { { "explanation_language", QString("follow_speech") },
                                             { "surface", QString("toast") } }));
    EXPECT_EQ(dismissals, 1);
}

// Choices the person made in the detail sheet and did not save are asked about before the sheet
// goes (Escape from the chip they used, the window manager's close): an added item's changed
// parameters, whose Save stores them, and a draft, whose Discard drops it. An item not added yet
// holds no draft of theirs and closes at once.
TEST_F(OfficialItemDetailSheetTest, ChangedChoicesAreAskedAboutBeforeTheDetailSheetGoes)
{
    const auto present = [&](bool withDraftCallback) {
        OfficialItemDetailSheetModel::Inputs inputs;
        inputs.entry = entry(testing::officialWritingCheckID);
        inputs.services = services();
        if (withDraftCallback)
            inputs.onSaveDraft = [this](const OfficialItemDraft& saved) { drafts.append(saved); };
        QPointer<VenkalSheetWindow> sheet = OfficialItemDetailSheetWidget::present(window.get(), std::move(inputs));
        EXPECT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet));
        return sheet;
    };
    const auto presentation = [&] {
        return workspace().discover.addedItem(testing::officialWritingCheckID)->parameters.value("presentation");
    };
    const auto asked = [](const QPointer<VenkalSheetWindow>& sheet) {
        QCoreApplication::processEvents();
        return sheet && sheet->isVisible() && sheet->unsavedDraftQuestion() && sheet->unsavedDraftQuestion()->isVisible();
    };
    const auto answer = [](VenkalSheetWindow& sheet, const char* name) {
        sheet.unsavedDraftQuestion()->findChild<QAbstractButton*>(name)->click();
    };

    // An added item's parameters: each way out asks; Save stores the choice.
    store(testing::officialWritingCheckID, { { "presentation", QString("suggestions") } });
    QPointer<VenkalSheetWindow> sheet = present(false);
    ASSERT_TRUE(sheet);
    QTest::keyClick(choosePresentation(*sheet, "full_text"), Qt::Key_Escape);
    ASSERT_TRUE(asked(sheet)) << "Escape dropped the changed parameters";
    answer(*sheet, "sheet-unsaved-cancel");
    ASSERT_TRUE(testing::waitUntil([&] { return !sheet->unsavedDraftQuestion(); }, "the question taken down"));
    testing::closeAsTheWindowManagerDoes(*sheet);
    ASSERT_TRUE(asked(sheet)) << "the window manager's close dropped the changed parameters";
    EXPECT_EQ(presentation(), OfficialParameterValue(QString("suggestions"))) << "saved by a close";
    answer(*sheet, "sheet-unsaved-save");
    EXPECT_TRUE(testing::waitUntil([&] { return !sheet; }, "the sheet gone once saved"));
    EXPECT_EQ(presentation(), OfficialParameterValue(QString("full_text")));

    // A draft: Discard drops it, and nothing is handed back.
    store(testing::officialWritingCheckID, { { "presentation", QString("suggestions") } }, true);
    sheet = present(true);
    ASSERT_TRUE(sheet);
    QTest::keyClick(choosePresentation(*sheet, "full_text"), Qt::Key_Escape);
    ASSERT_TRUE(asked(sheet)) << "Escape dropped the changed draft";
    answer(*sheet, "sheet-unsaved-discard");
    EXPECT_TRUE(testing::waitUntil([&] { return !sheet; }, "the sheet gone on Discard"));
    EXPECT_TRUE(drafts.isEmpty());

    // Not added: the choices are the add's, not a draft; the sheet closes at once.
    ExpressionWorkspace withdrawn = workspace();
    withdrawn.discover.added.remove(testing::officialWritingCheckID);
    hub->userData().setWorkspace(withdrawn);
    sheet = present(false);
    ASSERT_TRUE(sheet);
    QTest::keyClick(choosePresentation(*sheet, "full_text"), Qt::Key_Escape);
    EXPECT_TRUE(testing::waitUntil([&] { return !sheet; }, "the sheet of an item not added gone at once"));
}

// Two quick presses add once (the sheet closed by the first takes no more); the add names the detail surface, hands the id to `onAdded` and
// closes. A failed add leaves the sheet open with its text and Add enabled again.
TEST_F(OfficialItemDetailSheetTest, TwoQuickPressesAddOnceAndAFailureStaysOpen)
{
    auto sheet = detail(testing::officialLearningID);
    sheet->primary();
    sheet->primary();
    ASSERT_TRUE(testing::waitUntil([&] { return !sheet->isAdding() && dismissals == 1; }, "the add"));
    EXPECT_EQ(eventCount("extension_added"), 1);
    EXPECT_EQ(textsOf("extension_added", "surface"), QStringList { "extension_detail" });
    EXPECT_EQ(addedIDs, QStringList { testing::officialLearningID });
    EXPECT_EQ(dismissals, 1);

    DiscoverFlowRuntimeState running = hub->userData().discoverRuntime();
    running.inFlightKeys.insert(QStringLiteral("official:") + testing::officialVoicePromptID);
    hub->userData().setDiscoverRuntime(running);
    auto failing = detail(testing::officialVoicePromptID);
    failing->primary();
    ASSERT_TRUE(testing::waitUntil([&] { return !failing->isAdding(); }, "the refused add"));
    EXPECT_EQ(failing->feedback(), std::optional(DiscoverAddFeedback::retry));
    EXPECT_FALSE(failing->failureText().isEmpty());
    EXPECT_TRUE(failing->isPrimaryEnabled());
    EXPECT_EQ(dismissals, 1);
}

// The sheet logs its view as it shows, with the item's kind and whether it is added; an entry
// without copy shows its id and no examples.
TEST_F(OfficialItemDetailSheetTest, TheViewEventAndAnEntryWithoutCopy)
{
    store(testing::officialLearningID, {});
    OfficialItemDetailSheetWidget widget(OfficialItemDetailSheetModel::Inputs { entry(testing::officialLearningID), services(), {}, {}, {}, {} });
    widget.show();
    EXPECT_EQ(textsOf("extension_detail_viewed", "item_kind"), QStringList { "official_extension" });
    EXPECT_EQ(textsOf("extension_detail_viewed", "added"), QStringList { "true" });
    EXPECT_EQ(textsOf("extension_detail_viewed", "catalog_version"), QStringList { "8" });
    EXPECT_EQ(textsOf("extension_detail_viewed", "surface"), QStringList { "extension_detail" });

    OfficialCatalogEntry bare = entry(testing::officialVoicePromptID);
    bare.copy.clear();
    auto sheet = detail(bare);
    EXPECT_EQ(sheet->title(), testing::officialVoicePromptID);
    EXPECT_TRUE(sheet->summary().isEmpty());
    OfficialItemDetailSheetWidget bareWidget(OfficialItemDetailSheetModel::Inputs { bare, services(), {}, {}, {}, {} });
    EXPECT_FALSE(bareWidget.findChild<QWidget*>("official-detail-example-input"));
    EXPECT_TRUE(bareWidget.findChild<QWidget*>("official-detail-beta"));
    EXPECT_TRUE(bareWidget.findChild<QWidget*>("official-detail-notes"));
}

// The field's feedback: the message alone when the guidance is empty.
TEST(OfficialAgentShortcutField, FeedbackLinesAndTheValue)
{
    Hotkey shortcut { 35, Hotkey::option };
    std::optional<HotkeyValidationFeedback> feedback = HotkeyValidationFeedback { "Already used by Mine", QString() };
    OfficialAgentShortcutFieldModel::Inputs inputs;
    inputs.shortcut = [&] { return shortcut; };
    inputs.setShortcut = [&](const Hotkey& chosen) { shortcut = chosen; };
    inputs.feedback = [&] { return feedback; };
    OfficialAgentShortcutFieldWidget field(inputs, nullptr);
    EXPECT_TRUE(field.model().isWarning());
    QWidget* lines = field.findChild<QWidget*>("official-agent-shortcut-feedback");
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->isVisibleTo(&field));
    EXPECT_EQ(field.findChild<TrackedTextLabel*>("official-agent-shortcut-message")->text(), "Already used by Mine");
    EXPECT_FALSE(field.findChild<QWidget*>("official-agent-shortcut-guidance")->isVisibleTo(&field));
    feedback.reset();
    shortcut = Hotkey::off();
    field.refresh();
    EXPECT_FALSE(lines->isVisibleTo(&field));
    EXPECT_EQ(field.model().valueText(), "Not set");
}

// A chord recorded into the sheet's field: one another assistant holds is refused with its
// owner's name and never reaches the sheet; a free one becomes the sheet's shortcut, shown by
// this desktop's key names, and Add stays enabled.
TEST_F(OfficialItemDetailSheetTest, ARecordedChordReachesTheSheetUnlessAnotherOwnerHoldsIt)
{
    ExpressionWorkspace changed = workspace();
    ExpressionAgent other = ExpressionAgent::newCustomDraft();
    other.name = QStringLiteral("Mine");
    other.shortcut = Hotkey { 40, Hotkey::command | Hotkey::option };
    other.sortOrder = 40;
    changed.agents.append(other);
    hub->userData().setWorkspace(changed);
    OfficialItemDetailSheetWidget sheet(
        OfficialItemDetailSheetModel::Inputs { entry(testing::officialVoicePromptID), services(), {}, {}, {}, {} });
    HotkeyRecorderViewModel& recorder = sheet.shortcutField()->recorder()->model();
    QWidget* value = sheet.shortcutField()->findChild<QWidget*>("official-agent-shortcut-value");
    recorder.recordButtonPressed();
    recorder.handleKeyDown(40, Hotkey::command | Hotkey::option);
    ASSERT_TRUE(recorder.visibleFeedback());
    EXPECT_EQ(recorder.visibleFeedback()->message, QStringLiteral("Already used by Mine"));
    EXPECT_EQ(sheet.model().shortcut(), (Hotkey { 35, Hotkey::option }));
    EXPECT_EQ(value->accessibleName(), QStringLiteral("Alt+P"));
    EXPECT_TRUE(recorder.isCapturing());
    recorder.handleKeyDown(38, Hotkey::command | Hotkey::option);
    EXPECT_FALSE(recorder.isCapturing());
    EXPECT_EQ(sheet.model().shortcut(), (Hotkey { 38, Hotkey::command | Hotkey::option }));
    EXPECT_EQ(value->accessibleName(), QStringLiteral("Ctrl+Alt+J"));
    EXPECT_TRUE(sheet.model().isPrimaryEnabled());
}

} // namespace
} // namespace venkal
