// The Smart Actions list's settings operations: removing and duplicating actions through the
// Discover host, the change record, shortcut feedback and the re-add decision of an official
// assistant.

#include "tests/smart-actions/flow/smart_actions_flow_fixture.h"

#include "app/shell/runtime_status_model.h"
#include "content-actions/content_action_configuration.h"
#include "smart-actions/panel/smart_processing_action.h"

namespace venkal::testing {
namespace {

class SmartActionsFlowConfigurationTest : public SmartActionsFlowFixture {
protected:
    ContentActionDefinition customAction(const QString& id, ContentActionOrigin origin = ContentActionOrigin::custom)
    {
        ContentActionDefinition definition;
        definition.id = id;
        definition.kind = origin == ContentActionOrigin::official ? ContentActionKind::official : ContentActionKind::customText;
        definition.origin = origin;
        definition.title = QStringLiteral("Action ") + id;
        definition.instruction = QStringLiteral("Do it.");
        return definition;
    }
    void store(const QList<ContentActionDefinition>& actions)
    {
        ContentActionConfiguration configuration = flow->contentActionConfiguration();
        for (const ContentActionDefinition& definition : actions) {
            configuration.customActions << definition;
            configuration.orderedActionIDs << definition.id;
        }
        flow->saveContentActionConfiguration(configuration.normalized());
    }
    QList<ContentActionDefinition> custom() const { return flow->contentActionConfiguration().customActions; }
    QString parameter(const RecordingAnalyticsService::Event* event, const char* key) const
    {
        if (!event || !event->parameters.contains(QString::fromLatin1(key)))
            return QStringLiteral("<none>");
        return event->parameters.at(QString::fromLatin1(key)).text;
    }
};

TEST_F(SmartActionsFlowConfigurationTest, DuplicatingABuiltInMakesAnEditableCopyOnce)
{
    const QString statusBefore = status();
    flow->duplicateBuiltInContentAction(QStringLiteral("builtin.translate"));
    ASSERT_TRUE(waitUntil([&] { return custom().size() == 1; }, "the copy"));
    const ContentActionDefinition copy = custom().first();
    EXPECT_TRUE(copy.id.startsWith(QStringLiteral("custom."))) << copy.id.toStdString();
    EXPECT_EQ(copy.id.size(), 7 + 36);
    EXPECT_EQ(copy.id, copy.id.toLower());
    EXPECT_EQ(copy.kind, ContentActionKind::customText);
    EXPECT_EQ(copy.origin, ContentActionOrigin::custom);
    EXPECT_EQ(copy.version, 1);
    EXPECT_TRUE(copy.isEnabled);
    EXPECT_EQ(copy.title, title(SmartProcessingAction::translate, InterfaceLanguage::english) + QStringLiteral(" Copy"));
    EXPECT_TRUE(copy.instruction.startsWith(QStringLiteral("Translate the source into the configured target language.")));
    EXPECT_EQ(copy.systemImageName, ContentActionDefinition::builtIns().first().systemImageName);
    EXPECT_TRUE(flow->contentActionConfiguration().orderedActionIDs.contains(copy.id));
    const auto* added = lastEvent(QStringLiteral("extension_added"));
    EXPECT_EQ(parameter(added, "item_kind"), QStringLiteral("custom_action"));
    EXPECT_EQ(parameter(added, "surface"), QStringLiteral("smart_actions_editor"));
    EXPECT_EQ(parameter(lastEvent(QStringLiteral("content_action_configuration_changed")), "change_kind"),
        QStringLiteral("custom_saved"));
    EXPECT_EQ(status(), statusBefore) << "a successful copy says nothing";

    // A second copy after a success is a new action; a custom action or the cast hand-off has
    // no copy.
    flow->duplicateBuiltInContentAction(QStringLiteral("builtin.translate"));
    ASSERT_TRUE(waitUntil([&] { return custom().size() == 2; }, "the second copy"));
    EXPECT_NE(custom().at(1).id, copy.id);
    flow->duplicateBuiltInContentAction(copy.id);
    for (const ContentActionDefinition& builtIn : ContentActionDefinition::builtIns()) {
        if (builtIn.kind == ContentActionKind::castWorkflow)
            flow->duplicateBuiltInContentAction(builtIn.id);
    }
    ManualRecordingClock::settle();
    EXPECT_EQ(custom().size(), 2);
}

TEST_F(SmartActionsFlowConfigurationTest, ACopyBeyondTheLimitIsRefusedOnTheStatusLineAndKeepsItsReservedID)
{
    QList<ContentActionDefinition> twenty;
    for (int i = 0; i < 20; ++i)
        twenty << customAction(QStringLiteral("custom.%1").arg(i));
    store(twenty);
    flow->duplicateBuiltInContentAction(QStringLiteral("builtin.summarize"));
    ASSERT_TRUE(waitUntil([&] { return !status().isEmpty(); }, "the refusal"));
    EXPECT_EQ(status(), QStringLiteral("Couldn't add it. Please try again in a moment."));
    EXPECT_EQ(custom().size(), 20);

    // A request repeated after a failure creates under the id the failed one reserved, so it
    // cannot leave two copies; after a success the next request gets a new id.
    QStringList ids;
    const auto make = [&](const QString& id) {
        ids << id;
        return customAction(id);
    };
    EXPECT_EQ(resultOf(flow->discover()->duplicateCustomContentAction(QStringLiteral("builtin.explain"), make), "refused"),
        DiscoverAddResult::failed);
    ContentActionConfiguration configuration = flow->contentActionConfiguration();
    configuration.removeCustomAction(QStringLiteral("custom.0"));
    configuration.removeCustomAction(QStringLiteral("custom.1"));
    flow->saveContentActionConfiguration(configuration);
    EXPECT_EQ(resultOf(flow->discover()->duplicateCustomContentAction(QStringLiteral("builtin.explain"), make), "retried"),
        DiscoverAddResult::added);
    EXPECT_EQ(resultOf(flow->discover()->duplicateCustomContentAction(QStringLiteral("builtin.explain"), make), "again"),
        DiscoverAddResult::added);
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ids.at(0), ids.at(1));
    EXPECT_NE(ids.at(1), ids.at(2));
    EXPECT_EQ(custom().size(), 20);
}

TEST_F(SmartActionsFlowConfigurationTest, RemovingTakesCustomActionsOnlyAndReportsIt)
{
    store({ customAction(QStringLiteral("custom.a")), customAction(QStringLiteral("official.x"), ContentActionOrigin::official) });
    ASSERT_EQ(custom().size(), 2);
    flow->removeContentAction(QStringLiteral("custom.a"));
    ASSERT_TRUE(waitUntil([&] { return custom().size() == 1; }, "the removal"));
    EXPECT_FALSE(flow->contentActionConfiguration().orderedActionIDs.contains(QStringLiteral("custom.a")));
    const auto* removed = lastEvent(QStringLiteral("extension_removed"));
    EXPECT_EQ(parameter(removed, "item_kind"), QStringLiteral("custom_action"));
    EXPECT_EQ(parameter(removed, "surface"), QStringLiteral("smart_actions_editor"));
    EXPECT_EQ(parameter(removed, "official_id"), QStringLiteral("<none>"));
    EXPECT_EQ(parameter(lastEvent(QStringLiteral("content_action_configuration_changed")), "change_kind"),
        QStringLiteral("custom_removed"));

    // An official action is not a custom one, whichever way it is asked for.
    EXPECT_FALSE(resultOf(flow->discover()->removeCustomContentAction(QStringLiteral("official.x"),
                              DiscoverSurface::smartActionsEditor),
        "the custom removal of an official id"));
    flow->removeContentAction(QStringLiteral("official.x"));
    ManualRecordingClock::settle();
    ASSERT_EQ(custom().size(), 1);
    EXPECT_EQ(custom().first().id, QStringLiteral("official.x"));

    // Hiding an official action names it in the change record; a built-in is not named.
    flow->setContentActionHidden(true, QStringLiteral("official.x"));
    EXPECT_EQ(parameter(lastEvent(QStringLiteral("content_action_configuration_changed")), "official_action_id"),
        QStringLiteral("official.x"));
    flow->setContentActionHidden(true, QStringLiteral("builtin.explain"));
    EXPECT_EQ(parameter(lastEvent(QStringLiteral("content_action_configuration_changed")), "official_action_id"),
        QStringLiteral("<none>"));
}

TEST_F(SmartActionsFlowConfigurationTest, ShortcutFeedbackAndTheReAddDecisionOfAnOfficialAssistant)
{
    const Hotkey optionP { 35, Hotkey::option };
    EXPECT_EQ(flow->shortcutValidationFeedback(Hotkey::off(), std::nullopt), std::nullopt);
    EXPECT_EQ(flow->shortcutValidationFeedback(optionP, std::nullopt), std::nullopt);
    // A letter without a modifier is refused by its own rule.
    const auto lone = flow->shortcutValidationFeedback(Hotkey { 35, 0 }, std::nullopt);
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->message, message(HotkeyValidationIssue::missingModifier, InterfaceLanguage::english));

    EXPECT_EQ(flow->officialAgentQuickAddDecision(QStringLiteral("official.agent.voice_prompt"), std::nullopt).addNowWith,
        optionP);
    EXPECT_EQ(flow->officialAgentQuickAddDecision(QStringLiteral("official.agent.other"), std::nullopt).addNowWith,
        std::nullopt);

    ExpressionWorkspace workspace = hub->userData().workspace();
    ExpressionAgent writer;
    writer.id = QUuid::createUuid();
    writer.name = QStringLiteral("Letters");
    writer.shortcut = optionP;
    workspace.agents << writer;
    hub->userData().setWorkspace(workspace);
    const auto taken = flow->shortcutValidationFeedback(optionP, std::nullopt);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->message, QStringLiteral("Already used by Letters"));
    EXPECT_EQ(taken->guidance, QStringLiteral("Choose another shortcut so each feature keeps its own trigger."));
    EXPECT_EQ(flow->shortcutValidationFeedback(optionP, ShortcutValidationScope::agent(writer.id)), std::nullopt);
    EXPECT_EQ(flow->officialAgentQuickAddDecision(QStringLiteral("official.agent.voice_prompt"), std::nullopt).addNowWith,
        std::nullopt)
        << "Option+P is taken: the user chooses";

    // The earlier copy of the same official assistant keeps its own shortcut.
    writer.origin = ExpressionAgentOrigin::officialAgent;
    writer.sourceOfficialAgentID = QStringLiteral("official.agent.voice_prompt");
    workspace.agents.last() = writer;
    hub->userData().setWorkspace(workspace);
    EXPECT_EQ(flow->officialAgentQuickAddDecision(QStringLiteral("official.agent.voice_prompt"), std::nullopt).addNowWith,
        optionP);
}

} // namespace
} // namespace venkal::testing
