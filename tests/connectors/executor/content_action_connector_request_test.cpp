#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/mcp_client_manager.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(ContentActionConnectorRequestTest, ToolNamesOfEachKind)
{
    EXPECT_EQ(MCPClientManager::contentActionToolName(VoiceWorkflowConnectorKind::flomoMCP), QStringLiteral("memo_create"));
    EXPECT_EQ(MCPClientManager::contentActionToolName(VoiceWorkflowConnectorKind::thingsURLScheme),
        QStringLiteral("things.create_todo"));
    EXPECT_EQ(MCPClientManager::contentActionToolName(VoiceWorkflowConnectorKind::remoteMCP), QStringLiteral("remote_mcp.create"));
}

TEST(ContentActionConnectorRequestTest, AReviewBecomesACandidateOfItsOwnTextOnly)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::fromString(QStringLiteral("{A1B2C3D4-0000-4000-8000-00000000ABCD}"));
    connector.kind = VoiceWorkflowConnectorKind::obsidianVault;
    connector.displayName = QStringLiteral("  Vault ");

    ContentActionPreparedReview review;
    review.payload = QStringLiteral("The text");
    review.itemTitle = QString();
    VoiceWorkflowCandidate candidate = MCPClientManager::smartActionConnectorRequest(review, connector, QStringLiteral("obsidian.create_note"));
    EXPECT_EQ(candidate.serverID, QStringLiteral("a1b2c3d4-0000-4000-8000-00000000abcd"));
    EXPECT_EQ(candidate.serverName, QStringLiteral("Vault"));
    EXPECT_EQ(candidate.safetyPolicy, VoiceWorkflowActionSafetyPolicy::personalCapture);
    EXPECT_FALSE(candidate.requiresConfirmation);
    EXPECT_EQ(candidate.reason, QStringLiteral("Immutable Smart Actions connector request."));
    EXPECT_EQ(candidate.arguments, (QMap<QString, QString> { { "content", "The text" } }));

    review.itemTitle = QStringLiteral(" Title ");
    candidate = MCPClientManager::smartActionConnectorRequest(review, connector, QStringLiteral("t"));
    EXPECT_EQ(candidate.arguments.value("title"), QStringLiteral(" Title "));
    EXPECT_EQ(candidate.contentPreview, QStringLiteral(" Title "));

    ContentActionCalendarEventPayload event;
    event.title = QStringLiteral("Review");
    event.startDate = QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone("Europe/Berlin"));
    event.endDate = event.startDate.addSecs(1800);
    event.timeZoneIdentifier = QStringLiteral("Europe/Berlin");
    event.location = QStringLiteral("Room 1");
    review.calendarEvent = event;
    candidate = MCPClientManager::smartActionConnectorRequest(review, connector, QStringLiteral("apple_calendar.create_event"));
    EXPECT_EQ(candidate.safetyPolicy, VoiceWorkflowActionSafetyPolicy::workspaceCreate);
    EXPECT_EQ(candidate.contentPreview, QStringLiteral("Review"));
    EXPECT_EQ(candidate.arguments,
        (QMap<QString, QString> { { "title", "Review" }, { "start_date", "2026-03-01T08:00:00Z" },
            { "end_date", "2026-03-01T08:30:00Z" }, { "time_zone", "Europe/Berlin" }, { "is_all_day", "false" },
            { "location", "Room 1" } }));
}

} // namespace
} // namespace venkal
