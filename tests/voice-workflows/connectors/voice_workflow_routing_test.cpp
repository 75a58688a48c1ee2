// Connector matching, the frozen request context's catalog checks, and the step route resolver.

#include "platform/fake/in_memory_user_defaults.h"
#include "voice-workflows/connectors/voice_workflow_connector_match.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_plan_step_resolver.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using ConnectorKind = VoiceWorkflowConnectorKind;
using Match = VoiceWorkflowConnectorMatch;

VoiceWorkflowConnectorConfig saved(ConnectorKind kind, const QString& name = {}, bool enabled = true)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = kind;
    connector.displayName = name;
    connector.isEnabled = enabled;
    return connector;
}

VoiceWorkflowCandidate candidate(const QString& serverID, const QString& toolName, const QString& serverName = {},
    const QString& displayName = {})
{
    VoiceWorkflowCandidate c;
    c.serverID = serverID;
    c.toolName = toolName;
    c.serverName = serverName;
    c.displayName = displayName;
    return c;
}

QString text(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

TEST(VoiceWorkflowConnectorMatch, AUUIDDecidesAloneAndOnlyEnabledConnectorsAreFound)
{
    const VoiceWorkflowConnectorConfig todoist = saved(ConnectorKind::todoistAPI);
    const VoiceWorkflowConnectorConfig disabled = saved(ConnectorKind::todoistAPI, {}, false);
    const QList<VoiceWorkflowConnectorConfig> connectors { disabled, todoist };
    EXPECT_EQ(Match::exactConnector(QStringLiteral(" \n") + text(todoist.id).toLower() + QStringLiteral(" "), connectors), todoist);
    EXPECT_EQ(Match::exactConnector(text(disabled.id), connectors), std::nullopt);
    EXPECT_EQ(Match::exactConnector(QStringLiteral("todoist"), connectors), std::nullopt);
    // A UUID of no enabled connector matches nothing, whatever the tool says.
    EXPECT_EQ(Match::preferredConnector(candidate(text(disabled.id), QStringLiteral("todoist.create_task")), connectors), std::nullopt);
    EXPECT_EQ(Match::preferredConnector(candidate(text(QUuid::createUuid()), QStringLiteral("todoist.create_task")), connectors), std::nullopt);
    EXPECT_EQ(Match::preferredConnector(candidate(QStringLiteral("x"), QStringLiteral("todoist.create_task")), {}), std::nullopt);
}

TEST(VoiceWorkflowConnectorMatch, ToolNamesDecideBeforeAliasesAndSeveralFitsGiveNone)
{
    const VoiceWorkflowConnectorConfig todoist = saved(ConnectorKind::todoistAPI);
    const VoiceWorkflowConnectorConfig notion = saved(ConnectorKind::notionAPI);
    EXPECT_EQ(Match::preferredConnector(candidate(QStringLiteral("notion"), QStringLiteral("todoist.create_task")), { notion, todoist }), todoist);

    const VoiceWorkflowConnectorConfig work = saved(ConnectorKind::appleReminders, QStringLiteral("Work"));
    const VoiceWorkflowConnectorConfig unnamed = saved(ConnectorKind::appleReminders);
    const VoiceWorkflowCandidate reminders = candidate(QStringLiteral("reminders"), QStringLiteral("custom_tool"), QStringLiteral("reminders"));
    EXPECT_EQ(Match::preferredConnector(reminders, { work }), work);
    EXPECT_EQ(Match::preferredConnector(reminders, { work, unnamed }), std::nullopt) << "names do not single one out";
    EXPECT_EQ(Match::preferredConnector(candidate(QStringLiteral("reminders"), QStringLiteral("custom_tool"), QStringLiteral("work")),
                  { work, unnamed }),
        work);
    // An unnamed connector takes part under its kind's name.
    EXPECT_EQ(Match::preferredConnector(candidate(QStringLiteral("reminders"), QStringLiteral("custom_tool"), QStringLiteral("Tasks")),
                  { work, unnamed }),
        unnamed);

    const VoiceWorkflowConnectorConfig docs = saved(ConnectorKind::remoteMCP, QStringLiteral("Team Docs"));
    const VoiceWorkflowConnectorConfig wiki = saved(ConnectorKind::remoteMCP, QStringLiteral("Wiki"));
    EXPECT_EQ(Match::preferredConnector(candidate(QStringLiteral("x"), QStringLiteral("remote_mcp.create"), QStringLiteral("team-docs")), { docs, wiki }), docs);
    EXPECT_EQ(Match::preferredConnector(candidate(QStringLiteral("x"), QStringLiteral("remote_mcp.create")), { docs, wiki }), std::nullopt);
    // By name only when neither the tool nor an alias decides.
    EXPECT_TRUE(Match::matchesVoiceWorkflowCandidate(wiki, candidate(QStringLiteral("WIKI"), QStringLiteral("search"))));
    EXPECT_FALSE(Match::matchesVoiceWorkflowCandidate(wiki, candidate(QStringLiteral("WIKI"), QStringLiteral("notion.create_page"))));
}

VoiceWorkflowToolDescriptor tool(const char* server, const char* name, std::optional<QString> provider = {})
{
    VoiceWorkflowToolDescriptor d;
    d.serverID = QString::fromLatin1(server);
    d.serverName = d.serverID;
    d.providerID = provider;
    d.toolName = QString::fromLatin1(name);
    d.toolDescription = QStringLiteral("writes");
    d.safetyPolicy = VoiceWorkflowActionSafetyPolicy::personalCapture;
    return d;
}

TEST(VoiceWorkflowToolCatalog, DescriptorsEncodeOnlyWhatIsPresentAndDecodeStrictly)
{
    VoiceWorkflowToolDescriptor d = tool("s", "apple_calendar.create_event");
    EXPECT_EQ(d.encode().keys(), (QStringList { "server_id", "server_name", "tool_name", "tool_description", "safety_policy", "transport" }));
    d.targetCatalog = QList<VoiceWorkflowToolTargetDescriptor> {};
    d.localTargetBindings = { { QStringLiteral("t1"), QStringLiteral("calendar-1") } };
    EXPECT_TRUE(d.encode().toJson().contains("\"target_catalog\":[]"));
    const auto decoded = VoiceWorkflowToolDescriptor::decode(QJsonDocument::fromJson(d.encode().toJson()).object());
    ASSERT_TRUE(decoded);
    EXPECT_NE(*decoded, d) << "the local bindings never travel";
    d.localTargetBindings.clear();
    EXPECT_EQ(*decoded, d);

    const QByteArray base = R"({"server_id":"s","server_name":"n","tool_name":"t","tool_description":"d","safety_policy":"personal_capture","transport":"sse")";
    using K = JsonDecodingError::Kind;
    const std::vector<std::pair<QByteArray, std::optional<K>>> cases {
        { base + R"(,"provider_id":null})", std::nullopt },
        { base + R"(,"device_preference_rank":-3})", std::nullopt },
        { base + R"(,"device_preference_rank":2.5})", K::dataCorrupted },
        { base + R"(,"device_preference_rank":"2"})", K::typeMismatch },
        { base + R"(,"target_catalog":[{"target_token":"a","display_label":"b"}]})", K::keyNotFound },
        { R"({"server_id":null,"server_name":"n","tool_name":"t","tool_description":"d","safety_policy":"personal_capture","transport":"sse"})", K::valueNotFound },
        { R"({"server_id":"s","server_name":"n","tool_name":"t","tool_description":"d","safety_policy":"Personal_Capture","transport":"sse"})", K::dataCorrupted },
    };
    for (const auto& [json, failure] : cases) {
        const auto result = VoiceWorkflowToolDescriptor::decode(QJsonDocument::fromJson(json).object());
        EXPECT_EQ(result ? std::nullopt : std::optional<K>(result.error().kind), failure) << json.toStdString();
    }
    const VoiceWorkflowAppContext titleOnly { std::nullopt, std::nullopt, QStringLiteral("Inbox") };
    EXPECT_EQ(titleOnly.encode().keys(), QStringList { QStringLiteral("window_title") });
    EXPECT_EQ(VoiceWorkflowAppContext {}.encode().toJson(), QByteArray("{}"));
}

TEST(VoiceWorkflowToolCatalog, CatalogsMatchWhateverTheOrderAndDevicePreferences)
{
    const QList<VoiceWorkflowToolDescriptor> first { tool("b", "x"), tool("a", "y", QStringLiteral("notion")), tool("a", "y") };
    QList<VoiceWorkflowToolDescriptor> second { tool("a", "y"), tool("b", "x"), tool("a", "y", QStringLiteral("notion")) };
    second[1].devicePreferenceRank = 1;
    second[1].devicePreferredTarget = QStringLiteral("t");
    second[1].deviceDefaultTarget = QStringLiteral("t");
    using Context = VoiceWorkflowQuickCommandRequestContext;
    EXPECT_TRUE(Context::catalogsMatch(first, second));
    EXPECT_TRUE(Context::catalogsMatch(second, first));
    EXPECT_TRUE(Context::catalogsMatch({}, {}));
    EXPECT_FALSE(Context::catalogsMatch({}, first));

    QList<VoiceWorkflowToolDescriptor> withTargets = second;
    withTargets[0].targetCatalog = QList<VoiceWorkflowToolTargetDescriptor> {};
    EXPECT_FALSE(Context::catalogsMatch(second, withTargets)) << "absent and empty target lists differ";
    QList<VoiceWorkflowToolDescriptor> rebound = second;
    rebound[0].localTargetBindings = { { QStringLiteral("t"), QStringLiteral("another calendar") } };
    EXPECT_FALSE(Context::catalogsMatch(second, rebound));
    QList<VoiceWorkflowToolDescriptor> described = second;
    described[2].toolDescription = QStringLiteral("writes differently");
    EXPECT_FALSE(Context::catalogsMatch(second, described));
}

VoiceWorkflowDestinationBinding lockedBinding(const QString& server, const QString& toolName, std::optional<QString> provider = {})
{
    VoiceWorkflowDestinationBinding binding;
    binding.state = VoiceWorkflowDestinationBindingState::bound;
    binding.authority = VoiceWorkflowDestinationBindingAuthority::userSelection;
    binding.locked = true;
    binding.candidateID = QStringLiteral("c");
    binding.serverID = server;
    binding.toolName = toolName;
    binding.providerID = provider;
    binding.catalogFingerprint = QStringLiteral("fp");
    binding.bindingToken = QStringLiteral("token");
    binding.operationKind = QStringLiteral("create_task");
    return binding;
}

TEST(VoiceWorkflowToolCatalog, LockedRoutesMustHaveBeenOffered)
{
    VoiceWorkflowQuickCommandRequestContext context;
    context.toolCatalog = { tool("s", "t"), tool("s", "t", QStringLiteral("notion")) };
    EXPECT_TRUE(context.containsExactFrozenRoute(lockedBinding(QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("notion"))));
    EXPECT_TRUE(context.containsExactFrozenRoute(lockedBinding(QStringLiteral("s"), QStringLiteral("t"), QString())));
    EXPECT_FALSE(context.containsExactFrozenRoute(lockedBinding(QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("todoist"))));
    EXPECT_FALSE(context.containsExactFrozenRoute(lockedBinding(QStringLiteral("S"), QStringLiteral("t"))));
    VoiceWorkflowDestinationBinding loose = lockedBinding(QStringLiteral("s"), QStringLiteral("t"));
    loose.locked = false;
    EXPECT_FALSE(context.containsExactFrozenRoute(loose));
}

VoiceWorkflowPlanStep routedStep(const QString& serverID, const QString& toolName)
{
    VoiceWorkflowPlanStep step;
    step.id = QStringLiteral("step");
    step.kind = QStringLiteral("create_task");
    step.status = VoiceWorkflowPlanStepStatus::ready;
    step.needsClarification = false;
    step.isDispatchable = true;
    step.requiresConfirmation = false;
    step.target = { serverID, QString(), toolName, QString() };
    return step;
}

TEST(VoiceWorkflowPlanStepResolver, RememberedDestinationsSettleOnlyAnAmbiguousDestination)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    MCPIntentPreferenceStore preferences(defaults);
    const VoiceWorkflowConnectorConfig todoist = saved(ConnectorKind::todoistAPI);
    const VoiceWorkflowConnectorConfig things = saved(ConnectorKind::thingsURLScheme);
    preferences.record(VoiceWorkflowIntentCategory::task, QStringLiteral("create_task"), text(things.id).toLower(), QStringLiteral("things.add_todo"));

    VoiceWorkflowPlanStep step = routedStep(QString(), QString());
    step.requiresConfirmation = true;
    step.confirmationReasons = { QStringLiteral("ambiguous_destination") };
    step.decision = VoiceWorkflowStepDecision::clarifyDestination;
    step.routeCandidates = { candidate(text(todoist.id), QStringLiteral("todoist.create_task")),
        candidate(text(things.id).toUpper(), QStringLiteral("things.add_todo")) };
    step.routeCandidates[1].confirmationReasons = QStringList {};
    step.routeCandidates[1].arguments = { { QStringLiteral("title"), QStringLiteral("Milk") } };

    const auto resolved = VoiceWorkflowPlanStepResolver::resolve({ step }, { todoist, things }, &preferences, false);
    ASSERT_EQ(resolved.readySteps.size(), 1);
    const VoiceWorkflowPlanStep& chosen = resolved.readySteps.first();
    EXPECT_EQ(chosen.target.toolName, QStringLiteral("things.add_todo"));
    EXPECT_EQ(chosen.decisionSource, QStringLiteral("explicit_preference"));
    EXPECT_FALSE(chosen.requiresConfirmation);
    EXPECT_EQ(chosen.decision, VoiceWorkflowStepDecision::autoExecute);
    EXPECT_EQ(chosen.arguments.value(QStringLiteral("title")), QStringLiteral("Milk"));

    VoiceWorkflowPlanStep doubtful = step;
    doubtful.confirmationReasons.append(QStringLiteral("low_confidence"));
    VoiceWorkflowPlanStep single = step;
    single.routeCandidates.removeLast();
    VoiceWorkflowPlanStep unclear = step;
    unclear.status = VoiceWorkflowPlanStepStatus::needsClarification;
    const auto others = VoiceWorkflowPlanStepResolver::resolve({ doubtful, single, unclear }, { todoist, things }, &preferences, false);
    ASSERT_EQ(others.attentionSteps.size(), 3);
    EXPECT_EQ(others.attentionSteps.at(0), doubtful);
    EXPECT_EQ(others.attentionSteps.at(1), single);
    EXPECT_EQ(others.attentionSteps.at(2).target.toolName, QStringLiteral("things.add_todo")) << "the route is taken, the doubt stays";
    EXPECT_TRUE(VoiceWorkflowPlanStepResolver::resolve({}, {}, nullptr, true).readySteps.isEmpty());
}

TEST(VoiceWorkflowPlanStepResolver, BoundStepsGoOnlyToTheirExactConnector)
{
    const VoiceWorkflowConnectorConfig todoist = saved(ConnectorKind::todoistAPI);
    const VoiceWorkflowConnectorConfig other = saved(ConnectorKind::todoistAPI, QStringLiteral("Other"));
    const VoiceWorkflowPlanStep byName = routedStep(QStringLiteral("todoist"), QStringLiteral("todoist.create_task"));
    using R = VoiceWorkflowPlanStepResolver;
    EXPECT_EQ(R::resolve({ byName }, { todoist }, nullptr, false).readySteps.size(), 1);
    EXPECT_EQ(R::resolve({ byName }, { todoist }, nullptr, true).attentionSteps.size(), 1) << "a locked binding is required";
    EXPECT_EQ(R::resolve({ byName }, { todoist, other }, nullptr, false).attentionSteps.size(), 1) << "never a guess";

    VoiceWorkflowPlanStep bound = routedStep(text(todoist.id).toLower(), QStringLiteral("todoist.create_task"));
    bound.destinationBinding = lockedBinding(text(todoist.id).toUpper(), QStringLiteral("todoist.create_task"));
    EXPECT_EQ(R::resolve({ bound }, { todoist, other }, nullptr, true).readySteps.size(), 1);
    VoiceWorkflowPlanStep otherTool = bound;
    otherTool.destinationBinding->toolName = QStringLiteral("todoist.close_task");
    VoiceWorkflowPlanStep otherKind = bound;
    otherKind.destinationBinding->operationKind = QStringLiteral("create_note");
    VoiceWorkflowConnectorConfig disabled = todoist;
    disabled.isEnabled = false;
    EXPECT_EQ(R::resolve({ otherTool, otherKind }, { todoist }, nullptr, false).attentionSteps.size(), 2);
    EXPECT_EQ(R::resolve({ bound }, { disabled, other }, nullptr, false).attentionSteps.size(), 1);

    VoiceWorkflowPlanStep event = routedStep(text(todoist.id), QStringLiteral("google_calendar.create_event"));
    EXPECT_EQ(R::resolve({ event }, { saved(ConnectorKind::googleCalendarAPI) }, nullptr, false).attentionSteps.size(), 1) << "no start yet";
    event.arguments.insert(QStringLiteral("startDate"), QStringLiteral("2026-03-05T15:00:00+01:00"));
    event.target.serverID = QStringLiteral("google_calendar");
    EXPECT_EQ(R::resolve({ event }, { saved(ConnectorKind::googleCalendarAPI) }, nullptr, false).readySteps.size(), 1);
    EXPECT_EQ(R::resolve({ routedStep(QStringLiteral(" "), QStringLiteral("todoist.create_task")) }, { todoist }, nullptr, false).attentionSteps.size(), 1);
}

} // namespace
} // namespace venkal
