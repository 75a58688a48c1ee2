// The hub host's connection of the desktop apps against a calendar registry of the test's
// own. Each test runs in its own process: the session bus is the one the process first used.

#include "app/hub/hub_panel_state.h"
#include "onboarding/flow/venkal_onboarding_hub_host.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/support/services/private_evolution_data_server.h"
#include "tests/support/test_wait.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;
using testing::resultOf;

TEST(OnboardingHubHostOwnProcess, ConnectingSavesOneValidatedConnectorPerApp)
{
    testing::PrivateEvolutionDataServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    testing::ShellTestHub hub;
    VenkalOnboardingHubHost host(*hub.state);

    EXPECT_FALSE(resultOf(host.connectAppleAppForOnboarding(Kind::todoistAPI))) << "not one of the desktop apps";
    ASSERT_TRUE(resultOf(host.connectAppleAppForOnboarding(Kind::appleCalendar)));
    ASSERT_TRUE(resultOf(host.connectAppleAppForOnboarding(Kind::appleCalendar)));
    const QList<VoiceWorkflowConnectorConfig> shown = hub.state->panels().voiceWorkflowConnectors();
    ASSERT_EQ(shown.size(), 1) << "a second connection reuses the saved connector";
    EXPECT_EQ(shown.first().kind, Kind::appleCalendar);
    EXPECT_TRUE(shown.first().isEnabled);
    EXPECT_TRUE(shown.first().validatedAt.has_value());
    EXPECT_EQ(VoiceWorkflowConnectorStore(hub.state->standardDefaults(), QStringLiteral("global")).load(), shown)
        << "the connection is stored, not only shown";

    const OnboardingAppleApps::States reading = resultOf(host.onboardingAppleConnectionStates());
    EXPECT_EQ(reading.value(Kind::appleCalendar), OnboardingAppleApps::ConnectionState::connected);
    EXPECT_EQ(reading.value(Kind::appleReminders), OnboardingAppleApps::ConnectionState::authorized);
    EXPECT_EQ(reading.value(Kind::appleNotes), OnboardingAppleApps::ConnectionState::notesAppMissing);
}

TEST(OnboardingHubHostOwnProcess, AnAppOutOfReachIsNotConnected)
{
    testing::PrivateEvolutionDataServer server({}, false);
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    testing::ShellTestHub hub;
    VenkalOnboardingHubHost host(*hub.state);
    EXPECT_FALSE(resultOf(host.connectAppleAppForOnboarding(Kind::appleReminders)));
    EXPECT_TRUE(hub.state->panels().voiceWorkflowConnectors().isEmpty());
}

} // namespace
} // namespace venkal
