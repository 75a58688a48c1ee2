// The application state's connector settings commit over a keyring in memory: which batches it
// refuses, what it writes, and what it puts back when the keyring fails half-way.

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "app/workflows/voice_command_preview_records.h"
#include "app/workflows/voice_workflow_connector_settings_mutation.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include "app/recording/recording_session.h"

#include <QTemporaryDir>

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using Kind = VoiceWorkflowConnectorKind;
using CommitMutation = VoiceWorkflowConnectorSettingsMutation;
using CommitScope = VoiceWorkflowConnectorSettingsMutationScope;

// The flow's side: whether a request is current, and how a requalification ends.
struct FakePreviewService final : VoiceCommandPreviewHubService {
    bool current = true;
    std::optional<QString> requalificationFailure;
    int requalifications = 0;

    QCoro::Task<std::optional<RunFailure>> processVoiceCommandPreviewRecording(QString, RecordingSession, CancellationToken) override
    {
        co_return std::nullopt;
    }
    bool isConnectionRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest&) const override { return current; }
    QCoro::Task<std::optional<QString>> requalifyActivePreviewsAfterConnectorChange() override
    {
        ++requalifications;
        co_return requalificationFailure;
    }
};

VoiceWorkflowConnectorConfig connector(Kind kind, const QString& name, qint64 created = 100)
{
    VoiceWorkflowConnectorConfig made;
    made.id = QUuid::createUuid();
    made.kind = kind;
    made.displayName = name;
    made.createdAt = QDateTime::fromSecsSinceEpoch(created, QTimeZone::utc());
    made.updatedAt = made.createdAt;
    return made;
}

CommitMutation change(VoiceWorkflowConnectorConfig config, std::optional<QString> secret = std::nullopt, bool validate = false)
{
    return CommitMutation { std::move(config), std::move(secret), validate };
}

CommitScope replacement()
{
    return CommitScope { CommitScope::ProductReplacement {} };
}

CommitScope selected(QSet<QUuid> ids)
{
    return CommitScope { CommitScope::SelectedInstances { std::move(ids) } };
}

struct CommitRig {
    QTemporaryDir store;
    LifecycleNotices lifecycle;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    FakePreviewService* preview = nullptr;
    std::unique_ptr<AppState> state;

    explicit CommitRig(QList<VoiceWorkflowConnectorConfig> saved = {})
    {
        HubServices services;
        services.voiceWorkflows
            = std::make_unique<LiveVoiceWorkflowHubService>(defaults, std::make_shared<VoiceWorkflowCredentialStore>(secrets));
        auto previewService = std::make_unique<FakePreviewService>();
        preview = previewService.get();
        services.voiceCommandPreview = std::move(previewService);
        state = std::make_unique<AppState>(testing::hubTestEnvironment(defaults, store.path(), lifecycle, secrets), std::move(services));
        state->panels().setVoiceWorkflowConnectors(std::move(saved));
    }

    bool commit(QList<CommitMutation> mutations, QSet<QUuid> deleted, CommitScope scope,
        std::optional<VozudiRidiConnectionRecoveryRequest> request = std::nullopt, bool showsErrorHUD = false)
    {
        return resultOf(state->commitVoiceWorkflowConnectorSettings(
            std::move(mutations), std::move(deleted), std::move(scope), std::move(request), showsErrorHUD));
    }
    QList<VoiceWorkflowConnectorConfig> saved() const { return state->panels().voiceWorkflowConnectors(); }
    QList<VoiceWorkflowConnectorConfig> stored() const { return VoiceWorkflowConnectorStore(defaults, QStringLiteral("global")).load(); }
    std::optional<QByteArray> secret(const VoiceWorkflowConnectorConfig& config) const
    {
        return secrets->item(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(config.id));
    }
    void setSecret(const VoiceWorkflowConnectorConfig& config, const char* secret)
    {
        secrets->setItem(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(config.id), secret);
    }
    QString status() const { return state->voiceWorkflowStatusMessage(); }
};

QList<QUuid> idsOf(const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    QList<QUuid> ids;
    for (const VoiceWorkflowConnectorConfig& config : connectors)
        ids.append(config.id);
    return ids;
}

const QString conflict = QStringLiteral("Connector drafts conflict. Close Settings and try again.");

TEST(AppStateConnectorSettingsCommit, RefusesUnpairedScopesQuietlyAndConflictingBatchesWithTheConflictText)
{
    const VoiceWorkflowConnectorConfig a = connector(Kind::todoistAPI, QStringLiteral("A"));
    const VoiceWorkflowConnectorConfig b = connector(Kind::notionAPI, QStringLiteral("B"));
    const VozudiRidiConnectionRecoveryRequest request;
    const struct {
        const char* name;
        QList<CommitMutation> mutations;
        QSet<QUuid> deleted;
        CommitScope scope;
        std::optional<VozudiRidiConnectionRecoveryRequest> request;
        QString status;
    } cases[] = {
        { "instances without a request", { change(a) }, {}, selected({ a.id }), std::nullopt, QString() },
        { "a replacement with a request", { change(a) }, {}, replacement(), request, QString() },
        { "one connector twice", { change(a), change(a) }, {}, replacement(), std::nullopt, conflict },
        { "changed and deleted", { change(a) }, { a.id }, replacement(), std::nullopt, conflict },
        { "a change outside the selection", { change(b) }, {}, selected({ a.id }), request, conflict },
        { "a deletion outside the selection", {}, { b.id }, selected({ a.id }), request, conflict },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommitRig rig({ a, b });
        rig.setSecret(a, "kept");
        EXPECT_FALSE(rig.commit(c.mutations, c.deleted, c.scope, c.request));
        EXPECT_EQ(rig.status(), c.status);
        EXPECT_EQ(rig.saved(), (QList<VoiceWorkflowConnectorConfig> { a, b }));
        EXPECT_TRUE(rig.stored().isEmpty()) << "nothing written";
        EXPECT_EQ(rig.secret(a), QByteArray("kept"));
    }

    // A request that is no longer current ends the commit before anything else, quietly.
    CommitRig stale({ a });
    stale.preview->current = false;
    EXPECT_FALSE(stale.commit({ change(a) }, {}, selected({ a.id }), request));
    EXPECT_TRUE(stale.status().isEmpty());
    EXPECT_TRUE(stale.stored().isEmpty());
}

TEST(AppStateConnectorSettingsCommit, AReplacementDropsTheOtherConnectorsOfTheProductAndTheirSecretsAfterTheListIsSaved)
{
    const VoiceWorkflowConnectorConfig todoist = connector(Kind::todoistAPI, QStringLiteral("Todoist"), 10);
    const VoiceWorkflowConnectorConfig server = connector(Kind::remoteMCP, QStringLiteral("  My   Server "), 20);
    const VoiceWorkflowConnectorConfig otherServer = connector(Kind::remoteMCP, QStringLiteral("Other"), 30);
    VoiceWorkflowConnectorConfig webhook = connector(Kind::flomoMCP, QStringLiteral("Flomo"), 40);
    webhook.connectedAppTransport = ConnectedAppTransportKind::webhook;
    const VoiceWorkflowConnectorConfig vault = connector(Kind::obsidianVault, QStringLiteral("Vault"), 50);
    CommitRig rig({ todoist, server, otherServer, webhook, vault });
    rig.setSecret(todoist, "old-todoist");
    rig.setSecret(server, "old-server");
    rig.setSecret(webhook, "https://flomoapp.com/iwh/x");

    const VoiceWorkflowConnectorConfig newTodoist = connector(Kind::todoistAPI, QStringLiteral("Todoist 2"), 60);
    const VoiceWorkflowConnectorConfig sameServer = connector(Kind::remoteMCP, QStringLiteral("my server"), 70);
    const VoiceWorkflowConnectorConfig flomoMCP = connector(Kind::flomoMCP, QStringLiteral("Flomo MCP"), 80);
    const VoiceWorkflowConnectorConfig things = connector(Kind::thingsURLScheme, QStringLiteral("Things"), 90);
    ASSERT_TRUE(rig.commit({ change(newTodoist, QStringLiteral(" new-token\n")), change(sameServer), change(flomoMCP, QString()),
                               change(things, QStringLiteral("ignored")) },
        { vault.id }, replacement()));

    EXPECT_EQ(idsOf(rig.saved()), (QList<QUuid> { otherServer.id, webhook.id, newTodoist.id, sameServer.id, flomoMCP.id, things.id }))
        << "same product replaced (names folded, Flomo by transport), the deletion gone, sorted by creation";
    EXPECT_EQ(rig.stored(), rig.saved());
    EXPECT_EQ(rig.secret(newTodoist), QByteArray("new-token")) << "trimmed";
    EXPECT_FALSE(rig.secret(todoist)) << "the replaced connector's secret is deleted";
    EXPECT_FALSE(rig.secret(server));
    EXPECT_EQ(rig.secret(webhook), QByteArray("https://flomoapp.com/iwh/x"));
    EXPECT_FALSE(rig.secret(sameServer)) << "an absent secret writes nothing";
    EXPECT_FALSE(rig.secrets->operations().contains(QStringLiteral("write ") + VoiceWorkflowCredentialStore::account(sameServer.id)));
    EXPECT_TRUE(rig.secrets->operations().contains(QStringLiteral("remove ") + VoiceWorkflowCredentialStore::account(flomoMCP.id)))
        << "an empty text removes the secret";
    EXPECT_FALSE(rig.secret(things)) << "kinds without a secret never touch the keyring";
    EXPECT_FALSE(rig.secrets->operations().contains(QStringLiteral("write ") + VoiceWorkflowCredentialStore::account(things.id)));
    EXPECT_EQ(rig.status(), QStringLiteral("Connector settings saved."));
    EXPECT_EQ(rig.state->voiceWorkflowStatusKind(), ToastKind::success);
    EXPECT_EQ(rig.preview->requalifications, 1);
    const QDateTime now = rig.state->currentTime();
    for (const VoiceWorkflowConnectorConfig& saved : rig.saved())
        EXPECT_EQ(saved.updatedAt == now, saved.createdAt.toSecsSinceEpoch() >= 60) << "only the changes are stamped";

    // The same change under the instances of a recovery keeps the other connector of the product.
    CommitRig recovery({ todoist });
    const VoiceWorkflowConnectorConfig second = connector(Kind::todoistAPI, QStringLiteral("Todoist"), 20);
    ASSERT_TRUE(recovery.commit({ change(second) }, {}, selected({ second.id }), VozudiRidiConnectionRecoveryRequest {}));
    EXPECT_EQ(idsOf(recovery.saved()), (QList<QUuid> { todoist.id, second.id }));
    EXPECT_EQ(recovery.preview->requalifications, 0) << "the recovery requalifies its own preview";
}

TEST(AppStateConnectorSettingsCommit, AKeyringThatFailsHalfWayPutsBackWhatWasWrittenAndSavesNothing)
{
    const VoiceWorkflowConnectorConfig todoist = connector(Kind::todoistAPI, QStringLiteral("Todoist"), 10);
    const VoiceWorkflowConnectorConfig notion = connector(Kind::notionAPI, QStringLiteral("Notion"), 20);
    CommitRig rig({ todoist, notion });
    rig.setSecret(todoist, "old-todoist");
    rig.setSecret(notion, "old-notion");
    rig.secrets->setFailure(SecretStoreError { SecretStoreError::Kind::denied, {} }, InMemorySecretStore::Operation::remove);

    // The first secret is written, the second (an empty text: a removal) fails.
    EXPECT_FALSE(rig.commit({ change(todoist, QStringLiteral("new-todoist")), change(notion, QString()) }, {}, replacement()));

    EXPECT_EQ(rig.secret(todoist), QByteArray("old-todoist")) << "put back";
    EXPECT_EQ(rig.secret(notion), QByteArray("old-notion"));
    EXPECT_TRUE(rig.stored().isEmpty());
    EXPECT_EQ(idsOf(rig.saved()), (QList<QUuid> { todoist.id, notion.id }));
    EXPECT_EQ(rig.state->voiceWorkflowStatusKind(), ToastKind::error);
    EXPECT_TRUE(rig.status().contains(QStringLiteral("Could not delete the connector credential"))) << rig.status().toStdString();

    // A keyring that cannot say what it holds ends the commit before any write.
    CommitRig locked({ todoist });
    locked.setSecret(todoist, "old-todoist");
    locked.secrets->setFailure(SecretStoreError { SecretStoreError::Kind::unavailable, {} }, InMemorySecretStore::Operation::read);
    EXPECT_FALSE(locked.commit({ change(todoist, QStringLiteral("new")) }, {}, replacement()));
    EXPECT_FALSE(locked.secrets->operations().contains(QStringLiteral("write ") + VoiceWorkflowCredentialStore::account(todoist.id)));
    EXPECT_EQ(locked.secret(todoist), QByteArray("old-todoist"));
    EXPECT_TRUE(locked.stored().isEmpty());

    // A removed connector's secret that cannot be deleted after the save stays behind; the
    // commit stands.
    CommitRig lingering({ todoist });
    lingering.setSecret(todoist, "old-todoist");
    lingering.secrets->setFailure(SecretStoreError { SecretStoreError::Kind::denied, {} }, InMemorySecretStore::Operation::remove);
    EXPECT_TRUE(lingering.commit({}, { todoist.id }, replacement()));
    EXPECT_TRUE(lingering.saved().isEmpty());
    EXPECT_EQ(lingering.secret(todoist), QByteArray("old-todoist"));
}

TEST(AppStateConnectorSettingsCommit, AKeyringThatDiesMidCommitMarksTheConnectionItCouldNotPutBackUntilItsSecretIsSavedAgain)
{
    const VoiceWorkflowConnectorConfig todoist = connector(Kind::todoistAPI, QStringLiteral("Todoist"), 10);
    const VoiceWorkflowConnectorConfig notion = connector(Kind::notionAPI, QStringLiteral("Notion"), 20);
    CommitRig rig({ todoist, notion });
    rig.setSecret(todoist, "old-todoist");
    rig.setSecret(notion, "old-notion");
    // Both secrets are read and the first is written; then the keyring is gone, for the second
    // write and for putting the first back.
    rig.secrets->failAfter(3, SecretStoreError { SecretStoreError::Kind::unavailable, {} });

    EXPECT_FALSE(rig.commit({ change(todoist, QStringLiteral("changed-A")), change(notion, QStringLiteral("changed-B")) }, {},
        replacement()));
    EXPECT_EQ(rig.secret(todoist), QByteArray("changed-A")) << "the keyring could not be put back";
    EXPECT_EQ(rig.secret(notion), QByteArray("old-notion"));
    const QList<VoiceWorkflowConnectorConfig> marked = rig.saved();
    ASSERT_EQ(idsOf(marked), (QList<QUuid> { todoist.id, notion.id })) << "the commit's changes are not saved";
    EXPECT_TRUE(marked.at(0).secretUnconfirmedAt);
    // The keyring died without answering the second write: it may have stored it, so that
    // connection is marked as well.
    EXPECT_TRUE(marked.at(1).secretUnconfirmedAt) << "a write the keyring never answered may have been stored";
    for (qsizetype index = 0; index < marked.size(); ++index) {
        VoiceWorkflowConnectorConfig unmarked = marked.at(index);
        unmarked.secretUnconfirmedAt.reset();
        EXPECT_EQ(unmarked, index == 0 ? todoist : notion) << "nothing but the mark changed";
    }
    EXPECT_EQ(rig.stored(), marked) << "the mark is kept with the saved list";
    EXPECT_EQ(rig.state->voiceWorkflowStatusKind(), ToastKind::error);
    EXPECT_TRUE(rig.status().contains(QStringLiteral("\u201CTodoist\u201D"))) << rig.status().toStdString();
    EXPECT_TRUE(rig.status().contains(QStringLiteral("\u201CNotion\u201D"))) << rig.status().toStdString();
    EXPECT_TRUE(rig.status().contains(QStringLiteral("could not be put back"))) << rig.status().toStdString();

    // The keyring is back: the connection's test says what is wrong rather than trying the
    // secret that was never saved.
    rig.secrets->setFailure(std::nullopt);
    EXPECT_FALSE(resultOf(rig.state->testVoiceWorkflowConnector(todoist.id)));
    EXPECT_TRUE(rig.status().startsWith(QStringLiteral("\u201CTodoist\u201D may hold a secret that was never saved")))
        << rig.status().toStdString();

    // A change that keeps the stored secret keeps the mark, whatever its draft carried; the
    // secret saved again settles it.
    VoiceWorkflowConnectorConfig disabled = todoist;
    disabled.isEnabled = false;
    ASSERT_TRUE(rig.commit({ change(disabled) }, {}, replacement()));
    EXPECT_TRUE(rig.saved().at(0).secretUnconfirmedAt);
    ASSERT_TRUE(rig.commit({ change(disabled, QStringLiteral("new-todoist")) }, {}, replacement()));
    EXPECT_FALSE(rig.saved().at(0).secretUnconfirmedAt);
    EXPECT_EQ(rig.stored(), rig.saved());
    EXPECT_EQ(rig.secret(todoist), QByteArray("new-todoist"));
}

TEST(AppStateConnectorSettingsCommit, AFailedTestSavesNothingAndAFailedRequalificationStillCountsAsSaved)
{
    QTemporaryDir vault;
    ASSERT_TRUE(vault.isValid());
    VoiceWorkflowConnectorConfig missing = connector(Kind::obsidianVault, QStringLiteral("Vault"));
    missing.endpointURLString = vault.path() + QStringLiteral("/gone");
    CommitRig rig;
    EXPECT_FALSE(rig.commit({ change(missing, std::nullopt, true) }, {}, replacement(), std::nullopt, true));
    EXPECT_EQ(rig.status(), QStringLiteral("Choose a valid Obsidian vault folder."));
    EXPECT_EQ(rig.state->voiceWorkflowStatusKind(), ToastKind::error);
    EXPECT_TRUE(rig.saved().isEmpty());

    VoiceWorkflowConnectorConfig present = missing;
    present.endpointURLString = vault.path();
    present.validationError = QStringLiteral("stale");
    rig.preview->requalificationFailure = QStringLiteral("Connection not updated");
    EXPECT_TRUE(rig.commit({ change(present, std::nullopt, true) }, {}, replacement()));
    ASSERT_EQ(rig.saved().size(), 1);
    EXPECT_TRUE(rig.saved().front().validatedAt);
    EXPECT_FALSE(rig.saved().front().validationError);
    EXPECT_EQ(rig.status(), QStringLiteral("Connection not updated"));
    EXPECT_EQ(rig.state->voiceWorkflowStatusKind(), ToastKind::error);
}

TEST(AppStateConnectorSettingsCommit, ConnectorsCreatedTogetherAreOrderedByNameIgnoringCase)
{
    const VoiceWorkflowConnectorConfig beta = connector(Kind::remoteMCP, QStringLiteral("beta"), 5);
    const VoiceWorkflowConnectorConfig alpha = connector(Kind::remoteMCP, QStringLiteral("Alpha"), 5);
    const VoiceWorkflowConnectorConfig early = connector(Kind::remoteMCP, QStringLiteral("zeta"), 1);
    CommitRig rig({ beta, alpha });
    ASSERT_TRUE(rig.commit({ change(early) }, {}, replacement()));
    EXPECT_EQ(idsOf(rig.saved()), (QList<QUuid> { early.id, alpha.id, beta.id }));
}

} // namespace
} // namespace venkal
