// The onboarding's connection of the desktop's own applications through the settings commit,
// against a calendar registry of the test's own. Each test runs in its own process: the session
// bus is the one the process first used.

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "connectors/configuration/connector_configuration_hub_service.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/services/private_evolution_data_server.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include <QTemporaryDir>

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;
using testing::resultOf;

struct OnboardingRig {
    QTemporaryDir store;
    LifecycleNotices lifecycle;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::unique_ptr<AppState> state;

    OnboardingRig()
    {
        auto secrets = std::make_shared<InMemorySecretStore>();
        HubServices services;
        services.voiceWorkflows
            = std::make_unique<LiveVoiceWorkflowHubService>(defaults, std::make_shared<VoiceWorkflowCredentialStore>(secrets));
        services.connectorConfiguration = std::make_unique<AppStateConnectorConfiguration>();
        state = std::make_unique<AppState>(testing::hubTestEnvironment(defaults, store.path(), lifecycle, secrets), std::move(services));
    }
    bool connect(Kind kind)
    {
        return resultOf(state->services().connectorConfiguration->connectAppleAppForOnboarding(*state, kind));
    }
    QList<VoiceWorkflowConnectorConfig> saved() const { return state->panels().voiceWorkflowConnectors(); }
};

VoiceWorkflowConnectorConfig reminders(const char* name, qint64 created)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = Kind::appleReminders;
    connector.displayName = QString::fromLatin1(name);
    connector.isEnabled = false;
    connector.createdAt = QDateTime::fromSecsSinceEpoch(created, QTimeZone::utc());
    return connector;
}

TEST(AppStateOnboardingAppleAppsOwnProcess, ConnectingCommitsTheFirstConnectorOfTheAppAsTheOnlyOne)
{
    testing::PrivateEvolutionDataServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    OnboardingRig rig;
    const VoiceWorkflowConnectorConfig first = reminders("First", 10);
    const VoiceWorkflowConnectorConfig second = reminders("Second", 20);
    rig.state->panels().setVoiceWorkflowConnectors({ first, second });

    EXPECT_FALSE(rig.connect(Kind::gmailAPI)) << "not one of the desktop apps";
    EXPECT_EQ(rig.saved().size(), 2) << "and nothing changed";

    ASSERT_TRUE(rig.connect(Kind::appleReminders)) << rig.state->voiceWorkflowStatusMessage().toStdString();
    ASSERT_EQ(rig.saved().size(), 1) << "the product's other connector is replaced";
    const VoiceWorkflowConnectorConfig connected = rig.saved().front();
    EXPECT_EQ(connected.id, first.id);
    EXPECT_TRUE(connected.isEnabled);
    EXPECT_TRUE(connected.validatedAt);
    EXPECT_EQ(VoiceWorkflowConnectorStore(rig.defaults, QStringLiteral("global")).load(), rig.saved());

    ASSERT_TRUE(rig.connect(Kind::appleCalendar));
    ASSERT_EQ(rig.saved().size(), 2);
    EXPECT_EQ(rig.saved().at(1).kind, Kind::appleCalendar) << "a new connector when none was saved";
    EXPECT_EQ(rig.saved().at(1).displayName, voiceWorkflowTitle(Kind::appleCalendar, InterfaceLanguage::english));
}

TEST(AppStateOnboardingAppleAppsOwnProcess, AnAppOutOfReachIsNotConnected)
{
    testing::PrivateEvolutionDataServer server({}, false);
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    OnboardingRig rig;
    EXPECT_FALSE(rig.connect(Kind::appleReminders));
    EXPECT_TRUE(rig.saved().isEmpty());
    EXPECT_FALSE(rig.state->voiceWorkflowStatusMessage().isEmpty()) << "the status line says why";
}

} // namespace
} // namespace venkal
