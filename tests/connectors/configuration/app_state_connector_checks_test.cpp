// The application state's connection checks, removal and switching over an Obsidian vault of
// the test's own and a keyring in memory.

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "connectors/configuration/studio_connection_models.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/fakes/recording_analytics_service.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include <QTemporaryDir>
#include <QTimer>

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using Kind = VoiceWorkflowConnectorKind;

struct ChecksRig {
    QTemporaryDir store;
    QTemporaryDir vault;
    LifecycleNotices lifecycle;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<testing::RecordingAnalyticsService> analytics = std::make_shared<testing::RecordingAnalyticsService>();
    std::unique_ptr<AppState> state;

    explicit ChecksRig(QList<VoiceWorkflowConnectorConfig> saved = {})
    {
        HubServices services;
        services.voiceWorkflows
            = std::make_unique<LiveVoiceWorkflowHubService>(defaults, std::make_shared<VoiceWorkflowCredentialStore>(secrets));
        AppState::Environment environment = testing::hubTestEnvironment(defaults, store.path(), lifecycle, secrets);
        environment.analytics = analytics;
        state = std::make_unique<AppState>(std::move(environment), std::move(services));
        state->panels().setVoiceWorkflowConnectors(std::move(saved));
        analytics->events.clear();
    }
    QList<VoiceWorkflowConnectorConfig> saved() const { return state->panels().voiceWorkflowConnectors(); }
    QList<VoiceWorkflowConnectorConfig> stored() const { return VoiceWorkflowConnectorStore(defaults, QStringLiteral("global")).load(); }
    QString status() const { return state->voiceWorkflowStatusMessage(); }
    QStringList eventNames() const
    {
        QStringList names;
        for (const auto& event : analytics->events)
            names.append(event.name);
        return names;
    }
    QString parameter(int event, const char* key) const
    {
        const auto found = analytics->events.at(event).parameters.find(QString::fromLatin1(key));
        return found == analytics->events.at(event).parameters.end() ? QString() : found->second.text;
    }
};

VoiceWorkflowConnectorConfig vaultConnector(const QString& path)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = Kind::obsidianVault;
    connector.displayName = QStringLiteral("Vault");
    connector.endpointURLString = path;
    connector.createdAt = QDateTime::fromSecsSinceEpoch(10, QTimeZone::utc());
    connector.updatedAt = connector.createdAt;
    connector.lastKnownToolCount = 3;
    return connector;
}

TEST(AppStateConnectorChecks, AReadOnlyCheckStoresItsOutcomeOnTheConnectorItChecked)
{
    ChecksRig rig;
    const VoiceWorkflowConnectorConfig good = vaultConnector(rig.vault.path());
    VoiceWorkflowConnectorConfig gone = vaultConnector(rig.vault.path() + QStringLiteral("/gone"));
    gone.validatedAt = QDateTime::fromSecsSinceEpoch(50, QTimeZone::utc());
    rig.state->panels().setVoiceWorkflowConnectors({ good, gone });

    const std::optional<StudioConnectionTestEvidence> passed = resultOf(rig.state->checkStudioConnectionReadOnly(good, QString()));
    ASSERT_TRUE(passed);
    EXPECT_EQ(passed->health, StudioConnectionHealth::tested);
    EXPECT_FALSE(passed->failure);
    EXPECT_TRUE(passed->configuration.validatedAt);
    EXPECT_EQ(rig.saved().at(0), passed->configuration);
    EXPECT_EQ(rig.stored(), rig.saved());

    const std::optional<StudioConnectionTestEvidence> failed = resultOf(rig.state->checkStudioConnectionReadOnly(gone, QString()));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->health, StudioConnectionHealth::needsAttention);
    EXPECT_EQ(failed->failure, StudioConnectionTestFailure::configuration);
    EXPECT_EQ(failed->configuration.validationError, QStringLiteral("Check connection"));
    EXPECT_EQ(failed->configuration.validatedAt, gone.validatedAt) << "an earlier proof stays";
    EXPECT_EQ(rig.saved().at(1), failed->configuration);
    EXPECT_TRUE(rig.status().isEmpty()) << "a read-only check reports through its evidence only";
    EXPECT_TRUE(rig.analytics->events.isEmpty());
}

TEST(AppStateConnectorChecks, AReadOnlyCheckWhoseConnectorOrAccountChangedMeanwhileRecordsNothing)
{
    const struct {
        const char* name;
        std::function<void(ChecksRig&)> change;
    } cases[] = {
        { "renamed", [](ChecksRig& rig) {
             QList<VoiceWorkflowConnectorConfig> connectors = rig.saved();
             connectors.front().displayName = QStringLiteral("Renamed");
             rig.state->panels().setVoiceWorkflowConnectors(connectors);
         } },
        { "another account", [](ChecksRig& rig) { rig.state->setFirebaseDataNamespace(QStringLiteral("other")); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChecksRig rig;
        const VoiceWorkflowConnectorConfig connector = vaultConnector(rig.vault.path());
        rig.state->panels().setVoiceWorkflowConnectors({ connector });
        // Within the check's minimum visible time.
        QTimer::singleShot(50, [&rig, &c] { c.change(rig); });
        EXPECT_FALSE(resultOf(rig.state->checkStudioConnectionReadOnly(connector, QString())));
        EXPECT_FALSE(rig.saved().front().validatedAt);
        EXPECT_TRUE(rig.stored().isEmpty());
    }
    ChecksRig cancelled;
    const VoiceWorkflowConnectorConfig connector = vaultConnector(cancelled.vault.path());
    cancelled.state->panels().setVoiceWorkflowConnectors({ connector });
    CancellationToken cancellation;
    QTimer::singleShot(50, [cancellation] { cancellation.cancel(); });
    EXPECT_FALSE(resultOf(cancelled.state->checkStudioConnectionReadOnly(connector, QString(), cancellation)));
    EXPECT_TRUE(cancelled.stored().isEmpty());
}

TEST(AppStateConnectorChecks, ADraftTestChangesNothingStoredAndSaysHowItWent)
{
    ChecksRig rig;
    const VoiceWorkflowConnectorConfig good = vaultConnector(rig.vault.path());
    EXPECT_TRUE(resultOf(rig.state->testVoiceWorkflowConnectorDraft(good, QString(), std::nullopt)));
    EXPECT_EQ(rig.status(), QStringLiteral("Connection test succeeded."));
    EXPECT_FALSE(resultOf(rig.state->testVoiceWorkflowConnectorDraft(
        vaultConnector(rig.vault.path() + QStringLiteral("/gone")), QString(), std::nullopt)));
    EXPECT_EQ(rig.status(), QStringLiteral("Choose a valid Obsidian vault folder."));
    ASSERT_TRUE(rig.state->statusHUD().currentPresentation());
    EXPECT_EQ(rig.state->statusHUD().currentPresentation()->title, QStringLiteral("Connection test failed"));
    EXPECT_TRUE(rig.saved().isEmpty());
    EXPECT_TRUE(rig.stored().isEmpty());
    EXPECT_TRUE(rig.analytics->events.isEmpty());
}

TEST(AppStateConnectorChecks, AFullTestReportsAndWritesItsOutcomeOnlyOntoTheConnectorItTested)
{
    ChecksRig rig;
    EXPECT_FALSE(resultOf(rig.state->testVoiceWorkflowConnector(QUuid::createUuid())));
    EXPECT_TRUE(rig.status().isEmpty());
    EXPECT_TRUE(rig.analytics->events.isEmpty());

    const VoiceWorkflowConnectorConfig good = vaultConnector(rig.vault.path());
    rig.state->panels().setVoiceWorkflowConnectors({ good });
    ASSERT_TRUE(resultOf(rig.state->testVoiceWorkflowConnector(good.id)));
    EXPECT_TRUE(rig.status().startsWith(QStringLiteral("Wrote a test entry tagged [Venkal connection test · safe to delete]")))
        << rig.status().toStdString();
    ASSERT_EQ(rig.saved().size(), 1);
    EXPECT_TRUE(rig.saved().front().validatedAt);
    EXPECT_EQ(rig.saved().front().lastKnownToolCount, 3) << "a result without a count keeps the earlier one";
    EXPECT_EQ(rig.eventNames(), (QStringList { "settings_test_connection_clicked", "settings_test_connection_completed", "app_connection_tested" }));
    EXPECT_EQ(rig.parameter(0, "connector_kind"), QStringLiteral("obsidian_vault"));
    EXPECT_EQ(rig.parameter(0, "connector_transport"), QStringLiteral("streamable_http"));
    EXPECT_EQ(rig.parameter(1, "result"), QStringLiteral("success"));
    EXPECT_EQ(rig.parameter(1, "test_outcome"), QStringLiteral("createdLeftBehind"));
    EXPECT_EQ(rig.parameter(2, "status"), QStringLiteral("succeeded"));
    ASSERT_TRUE(rig.state->statusHUD().currentPresentation());
    EXPECT_EQ(rig.state->statusHUD().currentPresentation()->title, QStringLiteral("Vault test passed"));

    // A failing test marks the connector, keeping its earlier proof; an edit saved while the
    // test ran keeps its own state.
    VoiceWorkflowConnectorConfig broken = rig.saved().front();
    broken.endpointURLString = rig.vault.path() + QStringLiteral("/gone");
    rig.state->panels().setVoiceWorkflowConnectors({ broken });
    rig.analytics->events.clear();
    EXPECT_FALSE(resultOf(rig.state->testVoiceWorkflowConnector(broken.id)));
    EXPECT_EQ(rig.saved().front().validationError, rig.status());
    EXPECT_EQ(rig.saved().front().validatedAt, broken.validatedAt);
    EXPECT_EQ(rig.parameter(1, "result"), QStringLiteral("failure"));
    EXPECT_FALSE(rig.parameter(1, "error_code").isEmpty());
    EXPECT_EQ(rig.parameter(2, "status"), QStringLiteral("failed"));
    EXPECT_EQ(rig.state->statusHUD().currentPresentation()->title, QStringLiteral("Vault test failed"));

    // An edit saved once the test has begun (its status line says so) keeps its own state.
    VoiceWorkflowConnectorConfig edited = broken;
    edited.validationError.reset();
    rig.state->panels().setVoiceWorkflowConnectors({ edited });
    const QMetaObject::Connection editing
        = QObject::connect(rig.state.get(), &AppState::voiceWorkflowStatusMessageChanged, [&rig, edited] {
              if (!rig.state->voiceWorkflowStatusMessage().startsWith(QStringLiteral("Testing")))
                  return;
              VoiceWorkflowConnectorConfig renamed = edited;
              renamed.displayName = QStringLiteral("Edited");
              rig.state->panels().setVoiceWorkflowConnectors({ renamed });
          });
    EXPECT_FALSE(resultOf(rig.state->testVoiceWorkflowConnector(edited.id)));
    QObject::disconnect(editing);
    EXPECT_EQ(rig.saved().front().displayName, QStringLiteral("Edited"));
    EXPECT_FALSE(rig.saved().front().validationError) << "the edit saved meanwhile keeps its validation";
    EXPECT_EQ(rig.state->statusHUD().currentPresentation()->title, QStringLiteral("Vault test failed")) << "still reported";
}

TEST(AppStateConnectorChecks, RemovingAndSwitchingAConnector)
{
    VoiceWorkflowConnectorConfig todoist;
    todoist.id = QUuid::createUuid();
    todoist.kind = Kind::todoistAPI;
    todoist.autoDispatchPersonalCapture = true;
    VoiceWorkflowConnectorConfig notion = todoist;
    notion.id = QUuid::createUuid();
    notion.kind = Kind::notionAPI;
    ChecksRig rig({ todoist, notion });
    const QString service = VoiceWorkflowCredentialStore::service();
    rig.secrets->setItem(service, VoiceWorkflowCredentialStore::account(todoist.id), "t");

    rig.state->setVoiceWorkflowConnectorEnabled(todoist.id, false);
    EXPECT_FALSE(rig.saved().front().isEnabled);
    EXPECT_FALSE(rig.saved().front().autoDispatchPersonalCapture) << "off ends the automatic capture";
    EXPECT_EQ(rig.status(), QStringLiteral("Vozudi Ridi connector disabled."));
    rig.state->setVoiceWorkflowConnectorEnabled(todoist.id, true);
    EXPECT_TRUE(rig.saved().front().isEnabled);
    EXPECT_FALSE(rig.saved().front().autoDispatchPersonalCapture) << "and on again does not bring it back";
    EXPECT_EQ(rig.status(), QStringLiteral("Vozudi Ridi connector enabled."));
    ASSERT_EQ(rig.stored().size(), 2);
    EXPECT_TRUE(rig.stored().front().isEnabled) << "saved, not only shown";

    resultOf(rig.state->deleteVoiceWorkflowConnector(QUuid::createUuid()));
    EXPECT_EQ(rig.saved().size(), 2) << "an unknown identifier does nothing";

    resultOf(rig.state->deleteVoiceWorkflowConnector(todoist.id));
    EXPECT_EQ(rig.saved().size(), 1);
    EXPECT_FALSE(rig.secrets->item(service, VoiceWorkflowCredentialStore::account(todoist.id)));
    EXPECT_EQ(rig.status(), QStringLiteral("Vozudi Ridi connector deleted."));

    // A secret that cannot be deleted stays behind and says so; the connector is gone.
    rig.secrets->setFailure(SecretStoreError { SecretStoreError::Kind::denied, {} }, InMemorySecretStore::Operation::remove);
    resultOf(rig.state->deleteVoiceWorkflowConnector(notion.id));
    EXPECT_TRUE(rig.saved().isEmpty());
    EXPECT_TRUE(rig.stored().isEmpty());
    ASSERT_TRUE(rig.state->statusHUD().currentPresentation());
    EXPECT_EQ(rig.state->statusHUD().currentPresentation()->title, QStringLiteral("Credential delete failed"));
}

} // namespace
} // namespace venkal
