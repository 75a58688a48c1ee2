#include "voice-commands/backend/live_voice_command_backend_clients.h"

#include "voice-commands/backend/firebase_voice_workflow_service.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(LiveVoiceCommandBackendClients, MakesTheVoiceSurfaceClientWithAConfirmationSessionOfItsOwn)
{
    QNetworkAccessManager shared;
    LiveVoiceCommandBackendClientsHubService clients;
    BackendClientsHubService::Ingredients ingredients;
    ingredients.session = &shared;
    ingredients.installationIdentifier = [] { return QStringLiteral("install-1"); };
    const auto client = clients.makeVoiceWorkflowService(ingredients);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->previewSurface(), FirebaseVoiceWorkflowService::PreviewSurface::voice);
    ASSERT_TRUE(client->confirmationTransport());
    ASSERT_TRUE(client->confirmationTransport()->session());
    EXPECT_NE(client->confirmationTransport()->session(), &shared);
    EXPECT_EQ(client->confirmationTransport()->session()->transferTimeout(), 15000);
    // A second client gets its own confirmation session.
    const auto second = clients.makeVoiceWorkflowService(ingredients);
    EXPECT_NE(second->confirmationTransport()->session(), client->confirmationTransport()->session());
}

} // namespace
} // namespace venkal
