// The hub's voice-workflow service fills the panel state with the saved lists at start-up.

#include "app/hub/hub_panel_state.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(LiveVoiceWorkflowHubService, LoadsTheConnectorsAndPreferencesIntoThePanelState)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = VoiceWorkflowConnectorKind::notionAPI;
    connector.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    connector.updatedAt = connector.createdAt;
    VoiceWorkflowConnectorStore(defaults, QStringLiteral("global")).save({ connector });
    MCPIntentPreferenceStore(defaults).record(VoiceWorkflowIntentCategory::note, std::nullopt,
        connector.id.toString(QUuid::WithoutBraces).toLower(), QStringLiteral("notion.create_page"));

    // The start-up loads before the service is attached; the lists wait for the panel state.
    LiveVoiceWorkflowHubService service(defaults);
    service.loadConnectorsAndPreferences();
    HubPanelState panels;
    service.attach(panels);
    ASSERT_EQ(panels.voiceWorkflowConnectors().size(), 1);
    EXPECT_EQ(panels.voiceWorkflowConnectors().first(), connector);
    ASSERT_EQ(panels.voiceWorkflowIntentPreferences().size(), 1);
    EXPECT_EQ(panels.voiceWorkflowIntentPreferences().first().toolName, QStringLiteral("notion.create_page"));

    // A later load goes straight to the panel state.
    VoiceWorkflowConnectorStore(defaults, QStringLiteral("global")).save({});
    service.loadConnectorsAndPreferences();
    EXPECT_TRUE(panels.voiceWorkflowConnectors().isEmpty());
}

} // namespace
} // namespace venkal
