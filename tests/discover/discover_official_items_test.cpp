#include "discover/discover_flow_host.h"

#include "app/actions/smart_panel_states.h"
#include "app/home/discover_flow_runtime_state.h"

#include "tests/discover/discover_host_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace venkal {
namespace {

class DiscoverOfficialItemsTest : public testing::DiscoverHostFixture {
protected:
    void SetUp() override
    {
        testing::DiscoverHostFixture::SetUp();
        ASSERT_TRUE(testing::waitUntil([&] { return host->cachedCatalogConfirmed(); }, "the start-up sync"));
        function.setScenario(QStringLiteral("studio"));
        ASSERT_TRUE(testing::resultOf(host->refreshDiscoverCatalog(), "the studio catalog"));
        analytics->events.clear();
    }
    // Another owner of a shortcut: a custom assistant holding it.
    void giveShortcutToAnotherAssistant(const Hotkey& shortcut)
    {
        ExpressionWorkspace changed = workspace();
        ExpressionAgent other = ExpressionAgent::newCustomDraft();
        other.name = QStringLiteral("Mine");
        other.shortcut = shortcut;
        other.sortOrder = 40;
        changed.agents.append(other);
        hub->userData().setWorkspace(changed);
    }
};

TEST_F(DiscoverOfficialItemsTest, AnExtensionAddsOnlyItsRecordWithTheExplanationFollowingSpeech)
{
    const int writes = workspaceWrites;
    const qsizetype agents = workspace().agents.size();
    ASSERT_EQ(add("official.voice_translation.learning", { { "explanation_language", QString("interface") } }),
        DiscoverAddResult::added);
    EXPECT_EQ(workspaceWrites, writes + 1);
    const AddedOfficialItem* item = workspace().discover.addedItem("official.voice_translation.learning");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled);
    EXPECT_EQ(item->parameters, (OfficialParameterSelectionMap { { "explanation_language", QString("follow_speech") },
                                    { "surface", QString("toast") } }));
    EXPECT_EQ(workspace().agents.size(), agents);
    EXPECT_FALSE(customIDs().contains("official.voice_translation.learning"));
    EXPECT_EQ(textsOf("extension_added", "item_kind"), QStringList { "official_extension" });
    EXPECT_EQ(textsOf("extension_added", "catalog_version"), QStringList { "8" });
    EXPECT_EQ(textsOf("extension_added", "official_id"), QStringList { "official.voice_translation.learning" });
    EXPECT_EQ(eventCount("content_action_configuration_changed"), 0);

    // Added already: nothing more happens.
    ASSERT_EQ(add("official.voice_translation.learning"), DiscoverAddResult::added);
    EXPECT_EQ(workspaceWrites, writes + 1);
    EXPECT_EQ(eventCount("extension_added"), 1);

    // The record reads back from the file store as it was written.
    const auto reread = DiscoverState::decode(workspace().discover.toJson(), QString());
    ASSERT_TRUE(reread);
    EXPECT_EQ(*reread->addedItem("official.voice_translation.learning"), *item);
}

TEST_F(DiscoverOfficialItemsTest, AssistantsGetTheirDefaultShortcutsUnlessTaken)
{
    giveShortcutToAnotherAssistant(Hotkey { 35, Hotkey::option });
    qint64 highest = 0;
    for (const ExpressionAgent& agent : workspace().agents)
        highest = std::max(highest, agent.sortOrder);
    const qsizetype agents = workspace().agents.size();
    EXPECT_EQ(add("official.agent.voice_prompt"), DiscoverAddResult::failed) << "Alt+P is taken";
    EXPECT_EQ(workspace().agents.size(), agents);
    EXPECT_FALSE(workspace().discover.added.contains("official.agent.voice_prompt"));
    EXPECT_TRUE(hub->userData().discoverRuntime().inFlightKeys.isEmpty());

    setLanguage(InterfaceLanguage::chinese);
    ASSERT_EQ(add("official.agent.email_writer"), DiscoverAddResult::added);
    const std::optional<ExpressionAgent> writer = host->localOfficialAgent("official.agent.email_writer");
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->shortcut, (Hotkey { 46, Hotkey::option }));
    EXPECT_EQ(writer->shortcut.displayString(), QStringLiteral("Alt+M"));
    EXPECT_EQ(writer->name, QStringLiteral("邮件助手"));
    EXPECT_EQ(writer->sortOrder, highest + 1);
    EXPECT_EQ(writer->mode, ExpressionAgentMode::write);
    EXPECT_EQ(writer->accent, ExpressionAgentAccent::amber);
    EXPECT_EQ(writer->symbol, QStringLiteral("envelope"));
    EXPECT_EQ(writer->remoteSyncState, ExpressionAgentRemoteSyncState::synced);
    EXPECT_EQ(textsOf("extension_added", "item_kind"), QStringList { "official_agent" });

    // An assistant kept from before the record: re-added with a shortcut, it takes it after a
    // check that leaves its own shortcut out; without one it keeps its own.
    ExpressionWorkspace forgotten = workspace();
    forgotten.discover.added.remove("official.agent.email_writer");
    hub->userData().setWorkspace(forgotten);
    EXPECT_EQ(add("official.agent.email_writer", {}, Hotkey { 46, Hotkey::option | Hotkey::shift }), DiscoverAddResult::added);
    EXPECT_EQ(host->localOfficialAgent("official.agent.email_writer")->shortcut, (Hotkey { 46, Hotkey::option | Hotkey::shift }));
    EXPECT_EQ(host->localOfficialAgent("official.agent.email_writer")->id, writer->id);
    forgotten = workspace();
    forgotten.discover.added.remove("official.agent.email_writer");
    hub->userData().setWorkspace(forgotten);
    EXPECT_EQ(add("official.agent.email_writer"), DiscoverAddResult::added);
    EXPECT_EQ(host->localOfficialAgent("official.agent.email_writer")->shortcut, (Hotkey { 46, Hotkey::option | Hotkey::shift }));

    // The shortcut feedback leaves out the assistant it is asked for.
    const Hotkey own { 46, Hotkey::option | Hotkey::shift };
    EXPECT_FALSE(host->discoverShortcutFeedback(Hotkey::off(), std::nullopt));
    const std::optional<HotkeyValidationFeedback> taken = host->discoverShortcutFeedback(own, std::nullopt);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->message, QStringLiteral("已被「邮件助手」占用"));
    EXPECT_EQ(host->discoverShortcutFeedback(own, writer->id), std::nullopt);
}

TEST_F(DiscoverOfficialItemsTest, AnActionGoesIntoTheConfigurationAndGuardsAgainstASecondAdd)
{
    EXPECT_EQ(add("official.writing_check", { { "tone", QString("warm") } }), DiscoverAddResult::invalidConfiguration)
        << "a Smart Actions entry takes its values unchecked, and the typed check refuses an undeclared key";

    // Another add of the same item is under way: this one fails and leaves its record alone.
    DiscoverFlowRuntimeState busy = hub->userData().discoverRuntime();
    busy.inFlightKeys.insert("official:official.writing_check");
    const OfficialAddAttempt running { QUuid::createUuid(), false };
    busy.officialAddAttempts.insert("official.writing_check", running);
    hub->userData().setDiscoverRuntime(busy);
    EXPECT_EQ(add("official.writing_check"), DiscoverAddResult::failed);
    EXPECT_TRUE(hub->userData().discoverRuntime().inFlightKeys.contains("official:official.writing_check"));
    EXPECT_EQ(hub->userData().discoverRuntime().officialAddAttempts.value("official.writing_check"), running);

    // After the account reset the key is gone and the add starts afresh.
    host->resetDiscoverStateForAccountChange();
    EXPECT_FALSE(hub->userData().discoverCatalogError());
    EXPECT_FALSE(host->cachedCatalogConfirmed());
    ASSERT_EQ(add("official.writing_check", {}, std::nullopt, DiscoverSurface::smartActionsEditor), DiscoverAddResult::added);
    EXPECT_TRUE(customIDs().contains("official.writing_check"));
    EXPECT_EQ(textsOf("content_action_configuration_changed", "change_kind"), QStringList { "official_added" });
    EXPECT_EQ(textsOf("content_action_configuration_changed", "official_action_id"), QStringList { "official.writing_check" });
    EXPECT_EQ(textsOf("extension_added", "surface"), QStringList { "smart_actions_editor" });
    EXPECT_TRUE(hub->userData().discoverRuntime().inFlightKeys.isEmpty());
    EXPECT_TRUE(hub->userData().discoverRuntime().officialAddAttempts.isEmpty());

    // A catalog item whose id is a built-in action's cannot become an official one.
    OfficialCatalogEntry builtIn = entry("official.smart_reply");
    builtIn.id = QStringLiteral("builtin.translate");
    EXPECT_EQ(testing::resultOf(host->addOfficialItem(builtIn, {}, std::nullopt, DiscoverSurface::studioDiscover), "the add"),
        DiscoverAddResult::failed);
    EXPECT_FALSE(workspace().discover.added.contains("builtin.translate"));
    OfficialCatalogEntry custom = entry("official.smart_reply");
    custom.slotKind = QStringLiteral("custom_action");
    EXPECT_EQ(testing::resultOf(host->addOfficialItem(custom, {}, std::nullopt, DiscoverSurface::studioDiscover), "the add"),
        DiscoverAddResult::failed);
}

TEST_F(DiscoverOfficialItemsTest, RemovingTakesEverythingTheItemInstalled)
{
    ASSERT_EQ(add("official.writing_check"), DiscoverAddResult::added);
    ASSERT_EQ(add("official.agent.email_writer"), DiscoverAddResult::added);
    ASSERT_EQ(add("official.voice_translation.learning"), DiscoverAddResult::added);
    host->setLearningLevel("advanced", TranslationTargetLanguage::french);
    ExpressionWorkspace selected = workspace();
    selected.selectedAgentID = host->localOfficialAgent("official.agent.email_writer")->id;
    hub->userData().setWorkspace(selected);
    analytics->events.clear();

    EXPECT_TRUE(testing::resultOf(host->removeOfficialItem("official.writing_check", DiscoverSurface::studioMine), "removal"));
    EXPECT_FALSE(customIDs().contains("official.writing_check"));
    EXPECT_TRUE(testing::resultOf(host->removeOfficialItem("official.agent.email_writer", DiscoverSurface::studioMine), "removal"));
    EXPECT_FALSE(host->localOfficialAgent("official.agent.email_writer"));
    EXPECT_TRUE(workspace().selectedAgentID);
    EXPECT_NE(workspace().selectedAgentID, selected.selectedAgentID);
    EXPECT_TRUE(testing::resultOf(
        host->removeOfficialItem("official.voice_translation.learning", DiscoverSurface::voiceTranslationEditor), "removal"));
    EXPECT_EQ(workspace().discover.learningLevels.value("fr"), QStringLiteral("advanced")) << "levels outlive the extension";
    EXPECT_TRUE(workspace().discover.retiredItemNotices.isEmpty());
    EXPECT_EQ(textsOf("extension_removed", "item_kind"), (QStringList { "official_action", "official_agent", "official_extension" }));
    EXPECT_EQ(textsOf("extension_removed", "surface"), (QStringList { "studio_mine", "studio_mine", "voice_translation_editor" }));
    EXPECT_EQ(textsOf("content_action_configuration_changed", "change_kind"), QStringList { "official_removed" });

    // Not added: nothing changes and nothing is logged, but an add under way is cancelled.
    const int writes = workspaceWrites;
    DiscoverFlowRuntimeState adding = hub->userData().discoverRuntime();
    adding.officialAddAttempts.insert("official.smart_reply", OfficialAddAttempt { QUuid::createUuid(), false });
    hub->userData().setDiscoverRuntime(adding);
    EXPECT_FALSE(testing::resultOf(host->removeOfficialItem("official.smart_reply", DiscoverSurface::studioMine), "removal"));
    EXPECT_EQ(workspaceWrites, writes);
    EXPECT_TRUE(hub->userData().discoverRuntime().officialAddAttempts.value("official.smart_reply").isCancelled);
    EXPECT_EQ(eventCount("extension_removed"), 3);
}

TEST_F(DiscoverOfficialItemsTest, ParameterEditsWriteOnlyChangesAndReportThemByKey)
{
    ASSERT_EQ(add("official.agent.email_writer"), DiscoverAddResult::added);
    ASSERT_EQ(add("official.voice_translation.learning"), DiscoverAddResult::added);
    ASSERT_EQ(add("official.writing_check"), DiscoverAddResult::added);
    analytics->events.clear();
    const int writes = workspaceWrites;
    EXPECT_TRUE(host->updateOfficialItemParameters("official.agent.email_writer", { { "tone", QString("friendly") } },
        DiscoverSurface::studioMine)) << "the stored values: accepted, nothing written";
    EXPECT_EQ(workspaceWrites, writes);
    EXPECT_TRUE(host->updateOfficialItemParameters("official.agent.email_writer", { { "tone", QString("professional") } },
        DiscoverSurface::studioMine));
    EXPECT_EQ(textsOf("extension_parameter_changed", "parameter_value"), QStringList { "professional" });
    EXPECT_EQ(eventCount("content_action_configuration_changed"), 0) << "an assistant's edit is no configuration change";
    EXPECT_TRUE(host->updateOfficialItemParameters("official.voice_translation.learning",
        { { "explanation_language", QString("interface") }, { "surface", QString("history_only") } }, DiscoverSurface::studioMine));
    EXPECT_EQ(workspace().discover.addedItem("official.voice_translation.learning")->parameters.value("explanation_language"),
        OfficialParameterValue(QString("follow_speech")));
    EXPECT_EQ(textsOf("extension_parameter_changed", "parameter_key"),
        (QStringList { "tone", "explanation_language", "surface" }));
    EXPECT_FALSE(host->updateOfficialItemParameters("official.writing_check",
        { { "check_spelling", false }, { "check_grammar", false }, { "check_punctuation", false } }, DiscoverSurface::studioMine))
        << "every check switched off does not type";
    EXPECT_FALSE(host->updateOfficialItemParameters("official.smart_reply", {}, DiscoverSurface::studioMine)) << "not added";
    EXPECT_TRUE(host->updateOfficialItemParameters("official.writing_check", { { "presentation", QString("full_text") } },
        DiscoverSurface::smartActionsEditor));
    EXPECT_EQ(textsOf("content_action_configuration_changed", "change_kind"), QStringList { "parameter_changed" });
}

TEST_F(DiscoverOfficialItemsTest, ThePanelEditsOnlyTheExpandedActionWhileIdle)
{
    ASSERT_EQ(add("official.writing_check"), DiscoverAddResult::added);
    SmartTranslateDraftState draft;
    draft.expandedActionID = QStringLiteral("official.writing_check");
    const OfficialParameterSelectionMap fullText { { "presentation", QString("full_text") } };
    using Pending = QMap<QString, std::map<QString, OfficialParameterValue>>;
    const struct {
        const char* name;
        std::function<void(SmartTranslateDraftState&)> change;
        OfficialParameterSelectionMap parameters;
        bool busy;
        bool staged;
    } cases[] = {
        { "recording an instruction", [](SmartTranslateDraftState& d) { d.isRecordingCommand = true; }, fullText, false, false },
        { "another action expanded", [](SmartTranslateDraftState& d) { d.expandedActionID = QStringLiteral("builtin.translate"); },
            fullText, false, false },
        { "busy", [](SmartTranslateDraftState&) { }, fullText, true, false },
        { "an undeclared key", [](SmartTranslateDraftState&) { }, { { "tone", QString("warm") } }, false, false },
        { "a value not listed", [](SmartTranslateDraftState&) { }, { { "presentation", QString("inline") } }, false, false },
        { "a declared value", [](SmartTranslateDraftState&) { }, fullText, false, true },
    };
    for (const auto& c : cases) {
        SmartTranslateDraftState tried = draft;
        c.change(tried);
        const SmartTranslateDraftState before = tried;
        EXPECT_EQ(host->stageOfficialHUDParameterEdit("official.writing_check", c.parameters, tried, c.busy), c.staged) << c.name;
        if (!c.staged)
            EXPECT_EQ(tried, before) << c.name << ": the draft stays untouched";
        else
            EXPECT_EQ(tried.pendingOfficialParameters.value<Pending>().value("official.writing_check"),
                (std::map<QString, OfficialParameterValue> { { "presentation", QString("full_text") } }));
    }
    EXPECT_EQ(workspace().discover.addedItem("official.writing_check")->parameters.value("presentation"),
        OfficialParameterValue(QString("full_text"))) << "the staged values typed, so they were saved";
    EXPECT_EQ(textsOf("extension_parameter_changed", "surface"), QStringList { "hud_settings" });

    // Values that pass the panel's checks but switch every check off are staged, not saved.
    SmartTranslateDraftState off = draft;
    EXPECT_TRUE(host->stageOfficialHUDParameterEdit("official.writing_check",
        { { "check_spelling", false }, { "check_grammar", false }, { "check_punctuation", false } }, off, false));
    EXPECT_EQ(workspace().discover.addedItem("official.writing_check")->parameters.value("check_spelling"), OfficialParameterValue(true));
}

TEST_F(DiscoverOfficialItemsTest, TheLearningSwitchAndLevelsWriteOnlyChanges)
{
    ASSERT_EQ(add("official.voice_translation.learning"), DiscoverAddResult::added);
    const int writes = workspaceWrites;
    host->setOfficialItemEnabled("official.voice_translation.learning", true, DiscoverSurface::studioMine);
    host->setLearningLevel("Advanced", TranslationTargetLanguage::german);
    EXPECT_EQ(workspaceWrites, writes);
    EXPECT_EQ(eventCount("extension_toggled"), 0);
    host->setOfficialItemEnabled("official.voice_translation.learning", false, DiscoverSurface::voiceTranslationEditor);
    host->setLearningLevel("intermediate", TranslationTargetLanguage::german);
    EXPECT_EQ(workspaceWrites, writes + 2);
    EXPECT_FALSE(workspace().discover.addedItem("official.voice_translation.learning")->isEnabled);
    EXPECT_EQ(workspace().discover.learningLevels.value("de"), QStringLiteral("intermediate"));
    EXPECT_EQ(textsOf("extension_toggled", "enabled"), QStringList { "false" });
    EXPECT_EQ(textsOf("extension_toggled", "item_kind"), QStringList { "official_extension" });
    EXPECT_EQ(textsOf("extension_toggled", "surface"), QStringList { "voice_translation_editor" });
}

TEST_F(DiscoverOfficialItemsTest, TheAccountScopeNamesTheGenerationAndTheNamespace)
{
    hub->setFirebaseDataNamespace(std::nullopt);
    const QString bare = host->discoverAccountScope();
    EXPECT_TRUE(bare.endsWith(QLatin1Char('|')));
    EXPECT_EQ(bare.size(), 37);
    EXPECT_EQ(bare.left(36), bare.left(36).toUpper());
    hub->setFirebaseDataNamespace(QStringLiteral("firebase.a"));
    const QString a = host->discoverAccountScope();
    hub->account().renewAgentAccountGeneration();
    hub->setFirebaseDataNamespace(QStringLiteral("firebase.b"));
    const QString b = host->discoverAccountScope();
    hub->account().renewAgentAccountGeneration();
    hub->setFirebaseDataNamespace(QStringLiteral("firebase.a"));
    const QString again = host->discoverAccountScope();
    EXPECT_TRUE(a.endsWith("|firebase.a"));
    EXPECT_NE(a, b);
    EXPECT_NE(a, again);
    EXPECT_NE(b, again);
}

} // namespace
} // namespace venkal
