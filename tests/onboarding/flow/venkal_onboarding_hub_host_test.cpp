// The hub host's connection of the desktop apps against a calendar registry of the test's
// own. Each test runs in its own process: the session bus is the one the process first used.

#include "app/hub/hub_panel_state.h"
#include "onboarding/flow/venkal_onboarding_hub_host.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/support/services/private_evolution_data_server.h"
#include "tests/support/runner/test_wait.h"
#include "app/hub/hub_services.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;
using testing::resultOf;

// The connectors' commit as the onboarding sees it: what it was asked, and a connected
// connector of the kind afterwards.
struct RecordingConnectorConfiguration final : ConnectorConfigurationHubService {
    QList<Kind> asked;
    QCoro::Task<bool> connectAppleAppForOnboarding(AppState& state, Kind kind) override
    {
        asked.append(kind);
        VoiceWorkflowConnectorConfig connector;
        connector.id = QUuid::createUuid();
        connector.kind = kind;
        connector.isEnabled = true;
        connector.validatedAt = QDateTime::currentDateTimeUtc();
        state.panels().setVoiceWorkflowConnectors({ connector });
        co_return true;
    }
};

TEST(OnboardingHubHostOwnProcess, ConnectingGoesThroughTheConnectorsCommitAndShowsInTheAppStates)
{
    testing::PrivateEvolutionDataServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    testing::ShellTestHub hub;
    VenkalOnboardingHubHost host(*hub.state);
    EXPECT_FALSE(resultOf(host.connectAppleAppForOnboarding(Kind::appleCalendar))) << "no connectors: nothing connects";

    auto configuration = std::make_unique<RecordingConnectorConfiguration>();
    RecordingConnectorConfiguration* recorded = configuration.get();
    hub.state->services().connectorConfiguration = std::move(configuration);
    ASSERT_TRUE(resultOf(host.connectAppleAppForOnboarding(Kind::appleCalendar)));
    EXPECT_EQ(recorded->asked, QList<Kind> { Kind::appleCalendar });

    const OnboardingAppleApps::States reading = resultOf(host.onboardingAppleConnectionStates());
    EXPECT_EQ(reading.value(Kind::appleCalendar), OnboardingAppleApps::ConnectionState::connected);
    EXPECT_EQ(reading.value(Kind::appleReminders), OnboardingAppleApps::ConnectionState::authorized);
    EXPECT_EQ(reading.value(Kind::appleNotes), OnboardingAppleApps::ConnectionState::notesAppMissing);
}

} // namespace
} // namespace venkal
