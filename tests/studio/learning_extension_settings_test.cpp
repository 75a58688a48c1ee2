#include "studio/sheets/learning_extension_settings_view_widget.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/home/history_model.h"
#include "app/learning/cards/learning_card_outcome.h"
#include "app/shell/venkal_sheet_window.h"

#include "tests/studio/official_sheets_fixture.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

class LearningExtensionSettingsTest : public testing::OfficialSheetsFixture {
protected:
    LearningExtensionSettingsViewModel::Inputs inputs(TranslationTargetLanguage current = TranslationTargetLanguage::japanese)
    {
        return { services(), current, DiscoverAnalytics::Surface::voiceTranslationEditor, true };
    }
    ExpressionHistoryEntry translation(const QDateTime& at)
    {
        ExpressionHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.createdAt = at;
        entry.agentID = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage);
        return entry;
    }
};

// Two quick Adds add once, with the host's surface; once added the switch, the levels and
// the removal show; a level is "Beginner (default)" until one is chosen, the current language
// first, then every language with a level of its own.
TEST_F(LearningExtensionSettingsTest, AddOnceThenLevelsWithTheCurrentLanguageFirst)
{
    LearningExtensionSettingsView view(inputs());
    LearningExtensionSettingsViewModel& model = view.model();
    ASSERT_EQ(model.areaState(), LearningExtensionAreaState::addable);
    ASSERT_TRUE(view.findChild<QWidget*>("learning-extension-add-card"));
    model.add();
    model.add();
    ASSERT_TRUE(testing::waitUntil([&] { return !model.isAdding(); }, "the add"));
    EXPECT_EQ(eventCount("extension_added"), 1);
    EXPECT_EQ(textsOf("extension_added", "surface"), QStringList { "voice_translation_editor" });
    ASSERT_EQ(model.areaState(), LearningExtensionAreaState::added);
    EXPECT_TRUE(model.isSwitchOn());
    ASSERT_TRUE(view.findChild<QWidget*>("learning-extension-level-ja"));
    EXPECT_TRUE(view.findChild<QWidget*>("official-item-remove"));

    QList<LearningExtensionSettingsViewModel::LevelChip> chips = model.levelChips(TranslationTargetLanguage::japanese);
    EXPECT_EQ(chips.at(0).title, "Beginner (default)");
    EXPECT_TRUE(chips.at(0).isSelected);
    model.chooseLevel("beginner", TranslationTargetLanguage::japanese);
    EXPECT_EQ(model.levelChips(TranslationTargetLanguage::japanese).at(0).title, "Beginner");
    model.chooseLevel("advanced", TranslationTargetLanguage::french);
    model.chooseLevel("intermediate", TranslationTargetLanguage::english);
    EXPECT_EQ(model.listedLanguages(), (QList<TranslationTargetLanguage> { TranslationTargetLanguage::japanese,
                                           TranslationTargetLanguage::english, TranslationTargetLanguage::french }));
    EXPECT_TRUE(model.levelChips(TranslationTargetLanguage::french).at(2).isSelected);

    model.setSwitch(false);
    EXPECT_FALSE(model.isSwitchOn());
    EXPECT_EQ(textsOf("extension_toggled", "surface"), QStringList { "voice_translation_editor" });
    model.setSwitch(false);
    EXPECT_EQ(eventCount("extension_toggled"), 1);
}

// The latest voice translation's tip: pending says so even when an older entry has an
// outcome; no status without a pending request or an outcome for the latest.
TEST_F(LearningExtensionSettingsTest, TheLatestVoiceTranslationsStatus)
{
    store(testing::officialLearningID, {});
    LearningExtensionSettingsViewModel model(inputs());
    EXPECT_FALSE(model.sessionStatus());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const ExpressionHistoryEntry older = translation(now.addSecs(-60));
    const ExpressionHistoryEntry latest = translation(now);
    hub->historyModel().setEntries({ older, latest });
    hub->userData().setLearningCardOutcomes({ { older.id, LearningCardOutcome { LearningCardStatus::generated } } });
    EXPECT_FALSE(model.sessionStatus());
    hub->userData().setPendingLearningCardEntryIDs({ latest.id });
    ASSERT_TRUE(model.sessionStatus());
    EXPECT_EQ(*model.sessionStatus(), "Your learning tip is being prepared.");
}

// The edit sheet: no header without the catalog's entry; Remove only while the extension is
// added and usable; the target is the built-in voice translation assistant's.
TEST_F(LearningExtensionSettingsTest, TheEditSheetFramesTheSettings)
{
    LearningExtensionEditSheetWidget notAdded(services(), {});
    EXPECT_FALSE(notAdded.findChild<QWidget*>("learning-extension-editor-footer")->findChild<QWidget*>("official-item-remove"));
    EXPECT_TRUE(notAdded.findChild<QWidget*>("official-sheet-header"));
    store(testing::officialLearningID, {});
    LearningExtensionEditSheetWidget added(services(), {});
    EXPECT_TRUE(added.findChild<QWidget*>("learning-extension-editor-footer")->findChild<QWidget*>("official-item-remove"));
    EXPECT_FALSE(added.findChild<LearningExtensionSettingsView*>()->model().inputs().showsRemoveButton);

    ExpressionWorkspace withoutCatalog = workspace();
    withoutCatalog.discover.cachedCatalog.reset();
    withoutCatalog.inputPreferences.translationTargetLanguage = TranslationTargetLanguage::korean;
    withoutCatalog.agents.removeIf([](const ExpressionAgent& agent) { return agent.isBuiltIn; });
    hub->userData().setWorkspace(withoutCatalog);
    LearningExtensionEditSheetWidget bare(services(), {});
    EXPECT_FALSE(bare.findChild<QWidget*>("official-sheet-header"));
    EXPECT_EQ(LearningExtensionEditSheetWidget::currentTargetLanguage(*hub), TranslationTargetLanguage::korean);
}

} // namespace
} // namespace venkal
