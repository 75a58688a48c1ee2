#include "voice-workflows/hub/voice_command_target_identity.h"

#include "platform/fake/in_memory_user_defaults.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using ConnectorKind = VoiceWorkflowConnectorKind;

VoiceWorkflowConnectorConfig connectorOf(ConnectorKind kind, const QString& endpoint = {})
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = kind;
    connector.endpointURLString = endpoint;
    return connector;
}

QString idOf(const VoiceWorkflowConnectorConfig& connector)
{
    return connector.id.toString(QUuid::WithoutBraces).toLower();
}

VoiceWorkflowToolDescriptor toolOf(const QString& serverID, const QString& name, QList<VoiceWorkflowLocalTargetBinding> bindings = {},
    std::optional<QString> revision = QStringLiteral("rev-1"))
{
    VoiceWorkflowToolDescriptor tool;
    tool.serverID = serverID;
    tool.toolName = name;
    tool.localTargetBindings = std::move(bindings);
    tool.localDestinationRevision = std::move(revision);
    return tool;
}

TEST(VoiceCommandTargetIdentity, ActionFamilies)
{
    const std::pair<const char*, const char*> cases[] = {
        { "apple_calendar.create_event", "create_calendar_event" }, { "google_calendar.create_event", "create_calendar_event" },
        { "obsidian.create_note", "create_note" }, { "obsidian.append_note", "create_note" },
        { "notion.create_page", "create_note" }, { "apple_notes.create_note", "create_note" },
        { "memo_create", "create_memo" }, { "Memo_Create", "Memo_Create" }, { "todoist.create_task", "todoist.create_task" },
    };
    for (const auto& [tool, family] : cases)
        EXPECT_EQ(voiceCommandActionFamily(QLatin1String(tool)), QLatin1String(family)) << tool;
}

TEST(VoiceCommandTargetIdentity, AvailableIdentities)
{
    const auto calendar = connectorOf(ConnectorKind::appleCalendar);
    const auto tool = toolOf(idOf(calendar), "apple_calendar.create_event", { { "t1", "cal-A" }, { "t2", "cal-B" } });
    EXPECT_EQ(voiceCommandAvailableTargetIdentities(tool, calendar),
        (QSet<QString> { idOf(calendar) + QChar(0x1F) + "cal-A", idOf(calendar) + QChar(0x1F) + "cal-B" }));
    EXPECT_TRUE(voiceCommandAvailableTargetIdentities(tool, connectorOf(ConnectorKind::todoistAPI, "  ")).isEmpty());
    auto notion = connectorOf(ConnectorKind::notionAPI, "https://api.notion.com");
    notion.notionInbox = VoiceWorkflowNotionInbox { "page", " page-9 ", "Inbox", std::nullopt };
    EXPECT_EQ(voiceCommandAvailableTargetIdentities(tool, notion), (QSet<QString> { idOf(notion) + QChar(0x1F) + "page-9" }));
}

TEST(VoiceCommandTargetIdentity, EffectTargetContainer)
{
    const auto calendar = connectorOf(ConnectorKind::appleCalendar, "endpoint");
    VoiceWorkflowQuickCommandRequestContext context;
    context.toolCatalog = { toolOf(idOf(calendar).toUpper(), "apple_calendar.create_event", { { "t1", "cal-A" } }),
        toolOf("two", "apple_calendar.create_event", { { "t1", "cal-A" }, { "t2", "cal-B" } }) };
    VoiceWorkflowCandidate candidate;
    candidate.serverID = idOf(calendar);
    candidate.toolName = "apple_calendar.create_event";
    candidate.arguments = { { "calendar_target_token", "unknown" } };
    // A token no binding has: the tool's one binding.
    EXPECT_EQ(voiceCommandEffectTargetContainerID(candidate, &calendar, &context), "cal-A");
    // Two bindings and no token: the argument keys, in their order, blanks skipped.
    VoiceWorkflowCandidate two = candidate;
    two.serverID = "two";
    two.arguments = { { "parent_id", "  " }, { "database_id", " db-1 " } };
    EXPECT_EQ(voiceCommandEffectTargetContainerID(two, &calendar, &context), "db-1");
    two.arguments = { { "calendar_target_token", " t2 " } };
    EXPECT_EQ(voiceCommandEffectTargetContainerID(two, &calendar, &context), "cal-B");
    // Then the connector's inbox, then nothing without a connector.
    VoiceWorkflowCandidate bare;
    auto notion = connectorOf(ConnectorKind::notionAPI, "https://api.notion.com");
    notion.notionInbox = VoiceWorkflowNotionInbox { "page", "page-9", "Inbox", std::nullopt };
    EXPECT_EQ(voiceCommandEffectTargetContainerID(bare, &notion, nullptr), "page-9");
    EXPECT_EQ(voiceCommandEffectTargetContainerID(bare, nullptr, nullptr), std::nullopt);
    EXPECT_EQ(voiceCommandEffectTargetContainerID(bare, &calendar, nullptr), "endpoint");
}

TEST(VoiceCommandTargetIdentity, OnlyATargetTheUserChoseIsLearned)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    VoiceCommandTargetPreferenceStore store(defaults);
    const auto notes = connectorOf(ConnectorKind::appleNotes);
    VoiceWorkflowQuickCommandRequestContext context;
    context.toolCatalog = { toolOf(idOf(notes), "apple_notes.create_note") };
    const QDateTime now(QDate(2026, 12, 19), QTime(12, 0), QTimeZone::utc());
    const VoiceCommandTargetLearning learning { QStringLiteral("uid-1"), QStringLiteral("test"), &store, now };
    VoiceWorkflowPlanStep step;
    step.kind = "create_note";

    recordVoiceCommandTargetPreferenceAfterCreatedEvidence(step, notes, "folder-1", context, learning);
    EXPECT_TRUE(store.load().isEmpty()) << "chosen automatically";

    step.fieldSources = { { "target_container_id", "user_selection" } };
    VoiceWorkflowQuickCommandRequestContext withoutRevision;
    withoutRevision.toolCatalog = { toolOf(idOf(notes), "apple_notes.create_note", {}, std::nullopt),
        toolOf(idOf(notes), "apple_notes.create_note") };
    recordVoiceCommandTargetPreferenceAfterCreatedEvidence(step, notes, "folder-1", withoutRevision, learning);
    EXPECT_TRUE(store.load().isEmpty()) << "the first tool has no revision";
    recordVoiceCommandTargetPreferenceAfterCreatedEvidence(step, notes, "folder-1", context, { std::nullopt, "test", &store, now });
    EXPECT_TRUE(store.load().isEmpty()) << "signed out";

    recordVoiceCommandTargetPreferenceAfterCreatedEvidence(step, notes, "folder-1", context, learning);
    const auto learned = store.load();
    ASSERT_EQ(learned.size(), 1);
    EXPECT_EQ(learned.first().key, (VoiceCommandTargetPreferenceKey { "uid-1", "test", "create_note" }));
    EXPECT_EQ(learned.first().connectorInstanceID, idOf(notes));
    EXPECT_EQ(learned.first().targetContainerID, "folder-1");
    EXPECT_EQ(learned.first().capabilityRevision, "rev-1");
    EXPECT_EQ(learned.first().updatedAt, now);
}

TEST(VoiceCommandTargetIdentity, CandidatesTheConnectorsServe)
{
    const auto notes = connectorOf(ConnectorKind::appleNotes);
    VoiceWorkflowCandidate served;
    served.serverID = idOf(notes);
    served.toolName = "apple_notes.create_note";
    VoiceWorkflowCandidate other;
    other.serverID = "ffffffff-0000-4000-8000-000000000000";
    other.serverName = "Nowhere";
    other.toolName = "nowhere.create";
    EXPECT_EQ(voiceWorkflowAvailableCandidates({ other, served, served }, { notes }), (QList<VoiceWorkflowCandidate> { served }));
}

} // namespace
} // namespace venkal
