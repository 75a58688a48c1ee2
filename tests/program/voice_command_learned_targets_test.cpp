// The learned targets of voice commands in the program's workflow runs: a verified write to a
// target the user chose is remembered in the hub's store, and the planning request's catalog
// then ranks that tool first; a target that no longer fits is forgotten, and signed out the
// catalog is the executor's as it is.

#include "program/voice_workflow_program_runs.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/mcp_client_manager.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/account/firebase_auth_service_fixture.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/runner/test_wait.h"
#include "voice-commands/targets/voice_command_target_preference_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"
#include "voice-workflows/planning/voice_workflow_transcript_request_payload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

const QString noteTool = QStringLiteral("obsidian.create_note");

class VoiceCommandLearnedTargetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        connector.id = QUuid::createUuid();
        connector.kind = VoiceWorkflowConnectorKind::obsidianVault;
        connector.displayName = QStringLiteral("Vault");
        connector.endpointURLString = vault.path();
    }

    std::unique_ptr<AppState> makeHub(FirebaseAuthService* auth)
    {
        AppState::Environment env = testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle);
        env.auth = auth;
        auto hub = std::make_unique<AppState>(std::move(env), HubServices {});
        hub->panels().setVoiceWorkflowConnectors({ connector });
        return hub;
    }

    QList<VoiceWorkflowToolDescriptor> catalog(const VoiceWorkflowExecutionHost& host)
    {
        return testing::resultOf(host.toolCatalog({ connector }, true));
    }

    static std::optional<VoiceWorkflowToolDescriptor> toolNamed(const QList<VoiceWorkflowToolDescriptor>& tools, const QString& name)
    {
        for (const VoiceWorkflowToolDescriptor& tool : tools) {
            if (tool.toolName == name)
                return tool;
        }
        return std::nullopt;
    }

    // A created note whose vault the user picked.
    VoiceWorkflowPlanStep chosenStep() const
    {
        VoiceWorkflowPlanStep step;
        step.id = QStringLiteral("s1");
        step.kind = QStringLiteral("create_note");
        step.fieldSources.insert(QStringLiteral("target_container_id"), QStringLiteral("user_selection"));
        return step;
    }

    QTemporaryDir storeDir;
    QTemporaryDir vault;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    LiveVoiceWorkflowHubService workflows { defaults, std::make_shared<VoiceWorkflowCredentialStore>(std::make_shared<InMemorySecretStore>()) };
    VoiceWorkflowConnectorConfig connector;
};

TEST_F(VoiceCommandLearnedTargetsTest, AChosenTargetIsLearnedAndRanksItsToolFirstInThePlanningRequest)
{
    testing::AuthServiceFixture auth;
    FirebaseAuthService& service = auth.start();
    const FirebaseAuthenticatedUser guest = auth.signInGuest();
    ASSERT_FALSE(guest.uid.isEmpty());
    std::unique_ptr<AppState> hub = makeHub(&service);
    const VoiceWorkflowExecutionHost host = VoiceWorkflowProgramRuns::executionHost(*hub, workflows, nullptr, nullptr);
    ASSERT_TRUE(host.toolCatalog && host.learnTarget);

    const QList<VoiceWorkflowToolDescriptor> before = catalog(host);
    const std::optional<VoiceWorkflowToolDescriptor> tool = toolNamed(before, noteTool);
    ASSERT_TRUE(tool && tool->localDestinationRevision);
    EXPECT_FALSE(tool->devicePreferenceRank);

    // An automatic destination teaches nothing; the user's choice does.
    const VoiceWorkflowQuickCommandRequestContext context
        = TranscriptRequestPayload::requestContextNow(before, InterfaceLanguage::english, std::nullopt);
    VoiceWorkflowPlanStep automatic = chosenStep();
    automatic.fieldSources.clear();
    host.learnTarget(automatic, connector, vault.path(), context);
    EXPECT_TRUE(hub->voiceCommandTargetPreferenceStore().load().isEmpty());
    host.learnTarget(chosenStep(), connector, vault.path(), context);
    const QList<VoiceCommandTargetPreference> learned = hub->voiceCommandTargetPreferenceStore().load();
    ASSERT_EQ(learned.size(), 1);
    EXPECT_EQ(learned.first().key, (VoiceCommandTargetPreferenceKey { guest.uid, QStringLiteral("live"), QStringLiteral("create_note") }));
    EXPECT_EQ(learned.first().connectorInstanceID, connector.id.toString(QUuid::WithoutBraces).toLower());

    // The next planning request's body carries the ranked tool.
    const QList<VoiceWorkflowToolDescriptor> after = catalog(host);
    ASSERT_EQ(toolNamed(after, noteTool)->devicePreferenceRank, 1);
    const QByteArray body
        = TranscriptRequestPayload::fromRequestContext(
              TranscriptRequestPayload::requestContextNow(after, InterfaceLanguage::english, std::nullopt))
              .toJson();
    bool ranked = false;
    for (const QJsonValue& sent : QJsonDocument::fromJson(body).object().value("tool_catalog").toArray()) {
        if (sent.toObject().value("tool_name").toString() == noteTool)
            ranked = sent.toObject().value("device_preference_rank").toInt() == 1;
    }
    EXPECT_TRUE(ranked) << body.toStdString();

    // The vault moved: the learned target no longer fits and is forgotten.
    QTemporaryDir moved;
    connector.endpointURLString = moved.path();
    hub->panels().setVoiceWorkflowConnectors({ connector });
    EXPECT_FALSE(toolNamed(catalog(host), noteTool)->devicePreferenceRank);
    EXPECT_TRUE(hub->voiceCommandTargetPreferenceStore().load().isEmpty());
}

TEST_F(VoiceCommandLearnedTargetsTest, SignedOutTheCatalogIsTheExecutorsAndNothingIsLearnedOrForgotten)
{
    std::unique_ptr<AppState> hub = makeHub(nullptr);
    hub->voiceCommandTargetPreferenceStore().record({ QStringLiteral("someone"), QStringLiteral("live"), QStringLiteral("create_note") },
        QStringLiteral("stale-connector"), QStringLiteral("/nowhere"), QStringLiteral("r1"), QDateTime::currentDateTimeUtc());
    const VoiceWorkflowExecutionHost host = VoiceWorkflowProgramRuns::executionHost(*hub, workflows, nullptr, nullptr);

    const QList<VoiceWorkflowToolDescriptor> listed = catalog(host);
    EXPECT_EQ(listed, testing::resultOf(hub->mcpClientManager().toolCatalog({ connector }, true)));
    host.learnTarget(chosenStep(), connector, vault.path(),
        TranscriptRequestPayload::requestContextNow(listed, InterfaceLanguage::english, std::nullopt));
    EXPECT_EQ(hub->voiceCommandTargetPreferenceStore().load().size(), 1) << "another account's target is left alone";
}

} // namespace
} // namespace venkal
