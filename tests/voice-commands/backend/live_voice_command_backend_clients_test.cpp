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

TEST(LiveVoiceCommandBackendClients, AShorterPlanningDeadlineIsTakenOnlyInInternalTestModeAndOnlyAsMilliseconds)
{
    using std::chrono::milliseconds;
    const milliseconds standard = FirebaseVoiceWorkflowTimeouts {}.ordinary;
    const struct {
        std::optional<QString> handed;
        bool internalTestMode;
        milliseconds ordinary;
    } cases[] = {
        { QStringLiteral("2500"), true, milliseconds(2500) },
        { QStringLiteral(" 2500 "), true, milliseconds(2500) },
        { QStringLiteral("2500"), false, standard },
        { std::nullopt, true, standard },
        { QStringLiteral(""), true, standard },
        { QStringLiteral("2.5s"), true, standard },
        { QStringLiteral("0"), true, standard },
        { QStringLiteral("-1"), true, standard },
        // Never longer than the program's own deadline.
        { QString::number(standard.count() + 1), true, standard },
    };
    for (const auto& c : cases) {
        const FirebaseVoiceWorkflowTimeouts timeouts = FirebaseVoiceWorkflowTimeouts::effective(c.handed, c.internalTestMode);
        EXPECT_EQ(timeouts.ordinary, c.ordinary) << c.handed.value_or(QStringLiteral("(unset)")).toStdString() << " " << c.internalTestMode;
        EXPECT_EQ(timeouts.confirmation, FirebaseVoiceWorkflowTimeouts {}.confirmation);
    }
}

} // namespace
} // namespace venkal
