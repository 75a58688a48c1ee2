#include "studio/sheets/official_agent_edit_sheet_widget.h"

#include "app/assistants/workspace/expression_workspace.h"

#include "app/shell/venkal_sheet_window.h"
#include "tests/studio/official_sheets_fixture.h"
#include "tests/support/runner/test_wait.h"

#include <QAccessible>
#include <QPointer>

#include <gtest/gtest.h>

namespace venkal {
namespace {


class OfficialAgentEditSheetTest : public testing::OfficialSheetsFixture {
protected:
    std::unique_ptr<OfficialAgentEditSheetModel> sheet() { return sheet(entry(testing::officialEmailWriterID)); }
    std::unique_ptr<OfficialAgentEditSheetModel> sheet(const OfficialCatalogEntry& shown)
    {
        return std::make_unique<OfficialAgentEditSheetModel>(shown, services(), [this] { ++dismissals; });
    }
    ExpressionAgent writerAgent() const { return *host->localOfficialAgent(testing::officialEmailWriterID); }
    void renameWriter(const QString& name)
    {
        ExpressionWorkspace changed = workspace();
        for (ExpressionAgent& agent : changed.agents)
            if (agent.officialAgentID == testing::officialEmailWriterID)
                agent.name = name;
        hub->userData().setWorkspace(changed);
    }
    int dismissals = 0;
};

// Without the assistant the shortcut starts off and Save is disabled.
TEST_F(OfficialAgentEditSheetTest, SaveNeedsTheAssistant)
{
    store(testing::officialEmailWriterID, {});
    auto edit = sheet();
    EXPECT_FALSE(edit->agent());
    EXPECT_TRUE(edit->shortcut().isOff());
    EXPECT_FALSE(edit->shortcutFeedback());
    EXPECT_FALSE(edit->canSave());
}

// Two quick presses save once; the assistant captured at the press is the one written with
// the new shortcut (a rename made meanwhile is not kept); an unchanged shortcut writes no
// assistant (the rename stays) and the parameters still go through the host.
TEST_F(OfficialAgentEditSheetTest, TheCapturedAssistantIsSavedAndAnUnchangedShortcutIsNotWritten)
{
    ASSERT_EQ(add(testing::officialEmailWriterID, {}, Hotkey { 46, Hotkey::option }), DiscoverAddResult::added);
    const QString original = writerAgent().name;
    auto edit = sheet();
    EXPECT_EQ(edit->shortcut(), (Hotkey { 46, Hotkey::option }));
    EXPECT_TRUE(edit->canSave());
    edit->setShortcut(Hotkey { 40, Hotkey::control | Hotkey::option });
    edit->save();
    edit->save();
    EXPECT_TRUE(edit->isSaving());
    EXPECT_FALSE(edit->canSave());
    renameWriter(QStringLiteral("Renamed meanwhile"));
    ASSERT_TRUE(testing::waitUntil([&] { return !edit->isSaving(); }, "the save"));
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(writerAgent().shortcut, (Hotkey { 40, Hotkey::control | Hotkey::option }));
    EXPECT_EQ(writerAgent().name, original);

    renameWriter(QStringLiteral("Kept"));
    auto unchanged = sheet();
    OfficialParameterSelectionMap professional = unchanged->selection();
    professional.insert("tone", QString("professional"));
    unchanged->setSelection(professional);
    unchanged->save();
    ASSERT_TRUE(testing::waitUntil([&] { return !unchanged->isSaving(); }, "the second save"));
    EXPECT_EQ(dismissals, 2);
    EXPECT_EQ(writerAgent().name, QStringLiteral("Kept"));
    EXPECT_EQ(workspace().discover.addedItem(testing::officialEmailWriterID)->parameters.value("tone"), OfficialParameterValue(QString("professional")));
}

// A shortcut stored before the parameter update fails stays stored and the sheet stays open;
// an item flagged to be added again saves nothing; another owner's shortcut disables Save.
TEST_F(OfficialAgentEditSheetTest, AStoredShortcutStaysWhenTheParameterUpdateFails)
{
    ASSERT_EQ(add(testing::officialEmailWriterID, {}, Hotkey { 46, Hotkey::option }), DiscoverAddResult::added);
    const OfficialCatalogEntry writer = entry(testing::officialEmailWriterID);
    auto edit = sheet(writer);
    edit->setShortcut(Hotkey { 38, Hotkey::control | Hotkey::option });
    edit->save();
    // The entry leaves the cached catalog before the save runs: the update is refused.
    ExpressionWorkspace changed = workspace();
    OfficialCatalog catalog = *changed.discover.cachedCatalog;
    catalog.entries.removeIf([](const OfficialCatalogEntry& shown) { return shown.id == testing::officialEmailWriterID; });
    changed.discover.cachedCatalog = std::make_shared<const OfficialCatalog>(catalog);
    hub->userData().setWorkspace(changed);
    ASSERT_TRUE(testing::waitUntil([&] { return !edit->isSaving(); }, "the save"));
    EXPECT_EQ(writerAgent().shortcut, (Hotkey { 38, Hotkey::control | Hotkey::option }));
    EXPECT_EQ(dismissals, 0);

    store(testing::officialEmailWriterID, {}, true);
    auto flagged = sheet(writer);
    flagged->save();
    EXPECT_FALSE(flagged->isSaving());

    ExpressionWorkspace owned = workspace();
    ExpressionAgent other = ExpressionAgent::newCustomDraft();
    other.name = QStringLiteral("Mine");
    other.shortcut = Hotkey { 37, Hotkey::control | Hotkey::option };
    other.sortOrder = 50;
    owned.agents.append(other);
    hub->userData().setWorkspace(owned);
    auto clashing = sheet(writer);
    clashing->setShortcut(Hotkey { 37, Hotkey::control | Hotkey::option });
    ASSERT_TRUE(clashing->shortcutFeedback());
    EXPECT_TRUE(clashing->shortcutFeedback()->message.startsWith("Already used by")) << clashing->shortcutFeedback()->message.toStdString();
    EXPECT_FALSE(clashing->canSave());
    clashing->setShortcut(Hotkey::off());
    EXPECT_FALSE(clashing->shortcutFeedback());
}

// Presented over the window, an agent's sheet is a dialog a screen reader names by its agent,
// as the action's and the extension's are.
TEST_F(OfficialAgentEditSheetTest, TheSheetIsADialogNamedByItsAgent)
{
    store(testing::officialEmailWriterID, {});
    QPointer<VenkalSheetWindow> shown = OfficialAgentEditSheetWidget::present(window.get(), entry(testing::officialEmailWriterID), services());
    ASSERT_TRUE(shown);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(shown.data());
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::Dialog);
    EXPECT_FALSE(sheet()->title().isEmpty());
    EXPECT_EQ(accessible->text(QAccessible::Name), sheet()->title());
    shown->close();
    ASSERT_TRUE(testing::waitUntil([&] { return !shown; }, "the sheet to go"));
}

} // namespace
} // namespace venkal
