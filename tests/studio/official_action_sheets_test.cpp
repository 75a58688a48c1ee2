#include "studio/sheets/official_action_sheets_widget.h"
#include "studio/sheets/official_sheet_makers.h"
#include "studio/sheets/learning_extension_settings_view_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/home/discover_flow_runtime_state.h"

#include "tests/studio/official_sheets_fixture.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

class OfficialActionSheetsTest : public testing::OfficialSheetsFixture {
protected:
    QStringList listed(const OfficialActionPickerSheetModel& picker) const
    {
        QStringList ids;
        for (const OfficialCatalogEntry& shown : picker.entries())
            ids << shown.id;
        return ids;
    }
    void setDiscoverEnabled(bool enabled)
    {
        ExpressionWorkspace changed = workspace();
        OfficialCatalog catalog = *changed.discover.cachedCatalog;
        catalog.discoverEnabled = enabled;
        changed.discover.cachedCatalog = std::make_shared<const OfficialCatalog>(catalog);
        hub->userData().setWorkspace(changed);
    }
    int dismissals = 0;
};

// The parameter sheet validates a saved choice for another host than the Smart Actions'; its
// Save names the settings' surface, closes on success and stays silently open on a refusal.
TEST_F(OfficialActionSheetsTest, TheParameterSheetSavesThroughTheHostAndARefusalStaysOpen)
{
    store(testing::officialWritingCheckID, { { "check_spelling", true }, { "check_grammar", false }, { "check_punctuation", false } });
    OfficialItemEditSheetModel sheet(entry(testing::officialWritingCheckID), services(), [this] { ++dismissals; },
        DiscoverAnalytics::Surface::smartActionsEditor);
    ASSERT_TRUE(sheet.canSave());
    OfficialParameterSelectionMap all = sheet.selection();
    all.insert("check_spelling", false);
    sheet.setSelection(all);
    EXPECT_FALSE(sheet.canSave()) << "no writing check left on";
    all.insert("check_grammar", true);
    sheet.setSelection(all);
    ASSERT_TRUE(sheet.save());
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(workspace().discover.addedItem(testing::officialWritingCheckID)->parameters.value("check_grammar"),
        OfficialParameterValue(true));
    EXPECT_EQ(textsOf("extension_parameter_changed", "surface").count("smart_actions_editor"),
        textsOf("extension_parameter_changed", "surface").size());

    OfficialItemEditSheetModel gone(
        entry("official.draft_email"), services(), [this] { ++dismissals; }, DiscoverAnalytics::Surface::smartActionsEditor);
    EXPECT_FALSE(gone.save());
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(gone.editParametersTitle(), "Edit parameters");
}

// The picker lists the Smart Actions' entries only (while Discover is paused, only those added
// here); an add passes the entry's defaults with the settings' surface; an added row shows
// "Added ✓" in every language; a failed add leaves its line, which the next press clears.
TEST_F(OfficialActionSheetsTest, ThePickerListsAddsAndRemembersAFailure)
{
    OfficialActionPickerSheetModel picker(services(), [this] { ++dismissals; });
    EXPECT_EQ(listed(picker), (QStringList { "official.writing_check", "official.smart_reply", "official.draft_email",
                                  "official.convert_to_markdown" }));
    const OfficialCatalogEntry draft = entry("official.draft_email");
    EXPECT_EQ(picker.button(draft), (OfficialActionPickerSheetModel::Button { "Add", "plus", true, true }));
    picker.add(draft);
    ASSERT_TRUE(testing::waitUntil([&] { return !picker.isAdding(draft.id); }, "the add"));
    EXPECT_EQ(picker.button(draft).title, QStringLiteral("Added \u2713"));
    EXPECT_FALSE(picker.button(draft).isEnabled);
    EXPECT_EQ(textsOf("extension_added", "surface"), QStringList { "smart_actions_editor" });
    EXPECT_EQ(workspace().discover.addedItem(draft.id)->parameters.value("include_subject"), OfficialParameterValue(true));
    setLanguage(InterfaceLanguage::japanese);
    EXPECT_TRUE(picker.button(draft).title.endsWith(QStringLiteral(" \u2713")));
    setLanguage(InterfaceLanguage::english);

    const OfficialCatalogEntry reply = entry("official.smart_reply");
    DiscoverFlowRuntimeState running = hub->userData().discoverRuntime();
    running.inFlightKeys.insert(QStringLiteral("official:") + reply.id);
    hub->userData().setDiscoverRuntime(running);
    picker.add(reply);
    ASSERT_TRUE(testing::waitUntil([&] { return !picker.isAdding(reply.id); }, "the refused add"));
    ASSERT_TRUE(picker.failureLine(reply));
    EXPECT_FALSE(picker.failureLine(draft));
    running.inFlightKeys.clear();
    hub->userData().setDiscoverRuntime(running);
    picker.add(reply);
    ASSERT_TRUE(testing::waitUntil([&] { return !picker.isAdding(reply.id); }, "the second add"));
    EXPECT_FALSE(picker.failureLine(reply));

    setDiscoverEnabled(false);
    EXPECT_EQ(listed(picker), (QStringList { "official.smart_reply", "official.draft_email" }));
    OfficialActionPickerSheetWidget fresh(services(), {});
    EXPECT_FALSE(fresh.findChild<QWidget*>("official-picker-failure-official.smart_reply"));
}

// Without a cached catalog the picker says so; a tap on a row opens the entry's detail sheet.
TEST_F(OfficialActionSheetsTest, AnEmptyPickerAndTheDetailFromARow)
{
    OfficialActionPickerSheetWidget picker(services(), {});
    picker.setParent(window.get(), Qt::Window);
    picker.show();
    ASSERT_TRUE(picker.findChild<QWidget*>("official-picker-row-official.writing_check"));
    QWidget* row = picker.findChild<QWidget*>("official-picker-row-official.writing_check");
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(row, &press);
    ASSERT_TRUE(picker.detailSheet());
    picker.detailSheet()->close();

    ExpressionWorkspace empty = workspace();
    empty.discover.cachedCatalog.reset();
    hub->userData().setWorkspace(empty);
    ASSERT_TRUE(picker.findChild<QWidget*>("official-picker-empty"));
}

// The makers the program hands the hosts below the Studio read the services when called:
// without a hub they make nothing; with one, the picker and the parameter sheet come up over
// the window and say when they go, and the learning settings view is made to embed.
TEST_F(OfficialActionSheetsTest, TheMakersPresentTheSheetsOverTheHostsWindow)
{
    OfficialSheetServices given;
    const official_sheet_makers::Services read = [&] { return given; };
    int closed = 0;
    EXPECT_FALSE(official_sheet_makers::catalogPicker(read)(window.get(), [&] { ++closed; }));
    given = services();
    QPointer<QWidget> picker = official_sheet_makers::catalogPicker(read)(window.get(), [&] { ++closed; });
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->findChild<OfficialActionPickerSheetWidget*>());
    picker->close();
    ASSERT_TRUE(testing::waitUntil([&] { return closed == 1; }, "the picker to say it went"));
    store(testing::officialWritingCheckID, {});
    QPointer<QWidget> parameters
        = official_sheet_makers::parameters(read)(entry(testing::officialWritingCheckID), window.get(), [&] { ++closed; });
    ASSERT_TRUE(parameters);
    EXPECT_TRUE(parameters->findChild<QWidget*>("official.settings.parameters"));
    parameters->close();
    ASSERT_TRUE(testing::waitUntil([&] { return closed == 2; }, "the parameter sheet to say it went"));
    std::unique_ptr<QWidget> settings(official_sheet_makers::learningExtensionSettings(read)(
        TranslationTargetLanguage::german, DiscoverAnalytics::Surface::voiceTranslationEditor, true, nullptr));
    ASSERT_TRUE(settings);
    EXPECT_EQ(static_cast<LearningExtensionSettingsView*>(settings.get())->model().inputs().currentTargetLanguage,
        TranslationTargetLanguage::german);
}

} // namespace
} // namespace venkal
