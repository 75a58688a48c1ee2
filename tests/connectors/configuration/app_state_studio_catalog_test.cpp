// The studio's preference catalog of a signed-in account: the hub asks the test backend which
// destinations it offers for the saved connectors, labels those it can name, and stores a choice
// only when the backend still offers it.

#include "app/hub/app_state.h"
#include "app/account/hub_account_state.h"
#include "app/hub/hub_panel_state.h"
#include "connectors/configuration/studio_preference_catalog.h"
#include "connectors/executor/mcp_client_manager.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/account/firebase_auth_service_fixture.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/runner/test_wait.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-commands/targets/voice_command_app_preference_store.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using CatalogCase = StudioPreferenceCatalogError::Case;

// Only the voice-workflow client, aimed at the test backend.
class StudioCatalogBackendClients final : public BackendClientsHubService {
public:
    explicit StudioCatalogBackendClients(QUrl origin)
        : m_origin(std::move(origin))
    {
    }
    Made<FirebaseSmartReplyService> makeSmartReplyService(const Ingredients&) override { return nullptr; }
    Made<FirebaseCrossLanguageAudioService> makeCrossLanguageAudioService(const Ingredients&) override { return nullptr; }
    Made<FirebaseSmartTranslateService> makeSmartTranslateService(const Ingredients&) override { return nullptr; }
    Made<FirebaseProAssistantQueryService> makeProAssistantQueryService(const Ingredients&) override { return nullptr; }
    std::shared_ptr<FirebaseVoiceWorkflowService> makeVoiceWorkflowService(const Ingredients& ingredients) override
    {
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { m_origin.toString(), QString() };
        options.internalTestMode = [] { return false; };
        return std::make_shared<FirebaseVoiceWorkflowService>(
            FirebaseVoiceWorkflowService::PreviewSurface::voice, ingredients.session, nullptr, nullptr, options);
    }

private:
    QUrl m_origin;
};

// A hub signed in as a guest of the identity fake, its tokens accepted by the test backend, with
// two vault connectors whose folders exist.
struct StudioCatalogRig {
    testing::AuthServiceFixture auth;
    testing::VenkalFakeBackend backend;
    testing::FakeVoiceWorkflowPlan plans { backend };
    QTemporaryDir store;
    QTemporaryDir vaults;
    LifecycleNotices lifecycle;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::unique_ptr<AppState> state;
    VoiceWorkflowConnectorConfig work;
    VoiceWorkflowConnectorConfig home;
    VoiceCommandCapabilityProfileScope scope;
    const QDateTime learnedAt = QDateTime(QDate(2026, 12, 15), QTime(9, 0), QTimeZone::utc());

    StudioCatalogRig()
    {
        FirebaseAuthService& service = auth.start();
        AppState::Environment environment = testing::hubTestEnvironment(defaults, store.path(), lifecycle);
        environment.auth = &service;
        HubServices services;
        services.backendClients = std::make_unique<StudioCatalogBackendClients>(backend.origin());
        state = std::make_unique<AppState>(std::move(environment), std::move(services));
        backend.idTokenVerifier = [this](const QString& token) { return auth.server.accountForIDToken(token); };
        const FirebaseAuthenticatedUser guest = auth.signInGuest();
        EXPECT_TRUE(testing::waitUntil(
            [&] { return state->account().firebaseAuthenticatedUser() == std::optional(guest); }, "the hub signed in"));
        scope = { guest.uid, QStringLiteral("live") };
        work = vault("Work");
        home = vault("Home");
        state->panels().setVoiceWorkflowConnectors({ work, home });
    }

    VoiceWorkflowConnectorConfig vault(const char* name)
    {
        const QString folder = QString::fromLatin1(name) + QStringLiteral(" notes");
        EXPECT_TRUE(QDir(vaults.path()).mkpath(folder));
        VoiceWorkflowConnectorConfig connector;
        connector.id = QUuid::createUuid();
        connector.kind = VoiceWorkflowConnectorKind::obsidianVault;
        connector.displayName = QString::fromLatin1(name);
        connector.endpointURLString = vaults.filePath(folder);
        connector.isEnabled = true;
        connector.createdAt = QDateTime::fromSecsSinceEpoch(100, QTimeZone::utc());
        connector.updatedAt = connector.createdAt;
        return connector;
    }
    static QString instanceOf(const VoiceWorkflowConnectorConfig& connector)
    {
        return connector.id.toString(QUuid::WithoutBraces);
    }
    static StudioPreferenceOption offer(const QString& instance, const QString& token,
        VoiceCommandOutcomeKind kind = VoiceCommandOutcomeKind::note, const QString& revision = QStringLiteral("rev-1"))
    {
        return { kind, QStringLiteral("obsidian.note"), QStringLiteral("obsidian"), instance, revision, token };
    }
    static StudioPreferenceOption offer(const VoiceWorkflowConnectorConfig& connector,
        VoiceCommandOutcomeKind kind = VoiceCommandOutcomeKind::note)
    {
        return offer(instanceOf(connector), MCPClientManager::obsidianTargetToken(connector), kind);
    }
    // The backend's answer, in its wire form.
    void offerOptions(const QList<StudioPreferenceOption>& offered)
    {
        QJsonArray wire;
        for (const StudioPreferenceOption& option : offered) {
            const QString kind = option.outcomeKind == VoiceCommandOutcomeKind::note ? QStringLiteral("note") : QStringLiteral("reminder");
            wire.append(QJsonObject { { "outcome_kind", kind }, { "profile_id", option.profileID }, { "connector_id", option.connectorID },
                { "connector_instance_id", option.connectorInstanceID }, { "capability_revision", option.capabilityRevision },
                { "target_token", option.targetToken } });
        }
        plans.preferenceOptions = wire;
    }
    QList<VoiceCommandStoredAppPreference> storedPreferences() const
    {
        return UserDefaultsVoiceCommandAppPreferenceStore(defaults).load();
    }
    VoiceCommandAppPreferenceKey noteKey() const
    {
        return { scope.accountScope, scope.environment, VoiceCommandOutcomeKind::note, VoiceCommandPreferenceContext::default_ };
    }
    Result<StudioPreferenceCatalog, StudioPreferenceCatalogError> choose(std::optional<StudioPreferenceOption> option)
    {
        return resultOf(state->setStudioPreference(
            std::move(option), VoiceCommandOutcomeKind::note, VoiceCommandPreferenceContext::default_, scope));
    }
};

TEST(AppStateStudioCatalog, TheBackendsOffersForTheSavedConnectorsAreLabelledByConnectorAndDestination)
{
    StudioCatalogRig rig;
    const StudioPreferenceOption work = rig.offer(rig.work);
    const StudioPreferenceOption home = rig.offer(rig.home);
    const StudioPreferenceOption unsaved = rig.offer(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("elsewhere"));
    const StudioPreferenceOption unknownTarget = rig.offer(StudioCatalogRig::instanceOf(rig.work), QStringLiteral("not-listed"));
    rig.offerOptions({ unsaved, home, unknownTarget, work });

    const auto catalog = resultOf(rig.state->loadStudioPreferenceCatalog());
    ASSERT_TRUE(catalog) << int(catalog.error().errorCase);
    EXPECT_EQ(catalog->scope, rig.scope);
    EXPECT_EQ(catalog->options, (QList<StudioPreferenceOption> { home, work })) << "in the backend's order, the unnamed left out";
    EXPECT_EQ(catalog->labels.value(home), QStringLiteral("Home · Home notes"));
    EXPECT_EQ(catalog->labels.value(work), QStringLiteral("Work · Work notes"));
    EXPECT_TRUE(catalog->saved.isEmpty());

    // The request carried both connections of the account's snapshot, under its token.
    const QList<testing::FakeVoiceWorkflowPlan::Call> calls = rig.plans.callsOf(QStringLiteral("list_preference_options"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.front().accountID, rig.scope.accountScope);
    const QJsonArray connections = calls.front().body.value("capability_snapshot").toObject().value("connections").toArray();
    QStringList instances;
    for (const QJsonValue& connection : connections)
        instances.append(connection.toObject().value("connector_instance_id").toString());
    instances.sort();
    QStringList expected { StudioCatalogRig::instanceOf(rig.work), StudioCatalogRig::instanceOf(rig.home) };
    expected.sort();
    EXPECT_EQ(instances, expected);
    EXPECT_TRUE(rig.plans.violations().isEmpty()) << rig.plans.violations().join('\n').toStdString();
}

TEST(AppStateStudioCatalog, AFailedOrStaleLoadGivesNoCatalog)
{
    struct Case {
        const char* name;
        std::function<void(StudioCatalogRig&)> arrange;
        CatalogCase expected;
    };
    const std::vector<Case> cases {
        { "another contract",
            [](StudioCatalogRig& rig) {
                rig.plans.enqueue(QStringLiteral("list_preference_options"),
                    testing::FakeVoiceWorkflowPlan::Script::edited(
                        [](QJsonObject& answer) { answer.insert("contract", "venkal.voice-command.preference-options.v2"); }));
            },
            CatalogCase::backend },
        { "an option without its target",
            [](StudioCatalogRig& rig) {
                rig.plans.enqueue(QStringLiteral("list_preference_options"),
                    testing::FakeVoiceWorkflowPlan::Script::raw(200,
                        R"({"contract":"venkal.voice-command.preference-options.v1","options":[{"outcome_kind":"note",)"
                        R"("profile_id":"p","connector_id":"c","connector_instance_id":"i","capability_revision":"r"}]})"));
            },
            CatalogCase::backend },
        { "the backend unavailable",
            [](StudioCatalogRig& rig) {
                rig.plans.enqueue(QStringLiteral("list_preference_options"),
                    testing::FakeVoiceWorkflowPlan::Script::error(503, QStringLiteral("catalog_unavailable")));
            },
            CatalogCase::backend },
        { "a connector edited while the backend answers",
            [](StudioCatalogRig& rig) {
                rig.plans.enqueue(QStringLiteral("list_preference_options"), testing::FakeVoiceWorkflowPlan::Script::held());
            },
            CatalogCase::cancelled },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        StudioCatalogRig rig;
        rig.offerOptions({ rig.offer(rig.work) });
        testCase.arrange(rig);
        auto loading = rig.state->loadStudioPreferenceCatalog();
        if (testCase.expected == CatalogCase::cancelled) {
            ASSERT_TRUE(testing::waitUntil([&] { return rig.backend.heldCount() == 1; }, "the held listing"));
            VoiceWorkflowConnectorConfig renamed = rig.work;
            renamed.displayName = QStringLiteral("Office");
            rig.state->panels().setVoiceWorkflowConnectors({ renamed, rig.home });
            rig.backend.releaseHeld();
        }
        const auto loaded = resultOf(std::move(loading));
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().errorCase, testCase.expected);
    }
}

TEST(AppStateStudioCatalog, OnlyAnOfferedChoiceOfTheKindIsStoredAndAClearRemovesEveryEntryOfItsKey)
{
    StudioCatalogRig rig;
    const StudioPreferenceOption work = rig.offer(rig.work);
    const StudioPreferenceOption blankRevision = rig.offer(
        StudioCatalogRig::instanceOf(rig.home), MCPClientManager::obsidianTargetToken(rig.home), VoiceCommandOutcomeKind::note, QStringLiteral(" "));
    const StudioPreferenceOption reminder = rig.offer(rig.home, VoiceCommandOutcomeKind::reminder);
    rig.offerOptions({ work, blankRevision, reminder });

    // Refused: a destination no longer offered, and one offered for another kind.
    for (const StudioPreferenceOption& refused : { rig.offer(StudioCatalogRig::instanceOf(rig.work), QStringLiteral("gone")), reminder }) {
        const auto chosen = rig.choose(refused);
        ASSERT_FALSE(chosen);
        EXPECT_EQ(chosen.error().errorCase, CatalogCase::authorizationFailed);
    }
    EXPECT_TRUE(rig.storedPreferences().isEmpty());

    // Offered but with a blank part: the catalog comes back and nothing is stored.
    const auto blank = rig.choose(blankRevision);
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->saved.isEmpty());
    EXPECT_TRUE(rig.storedPreferences().isEmpty());

    // A history entry of the same key gives way to the explicit choice.
    UserDefaultsVoiceCommandAppPreferenceStore preferences(rig.defaults);
    preferences.recordVerifiedCreated(rig.noteKey(), blankRevision.profileID, blankRevision.connectorID,
        blankRevision.connectorInstanceID, QStringLiteral("rev-0"), blankRevision.targetToken, rig.learnedAt);
    const auto chosen = rig.choose(work);
    ASSERT_TRUE(chosen) << int(chosen.error().errorCase);
    ASSERT_EQ(chosen->saved.size(), 1);
    EXPECT_EQ(chosen->saved.front().targetToken, work.targetToken);
    EXPECT_EQ(chosen->saved.front().selectionMode, VoiceCommandPreferenceSelectionMode::explicit_);
    EXPECT_EQ(chosen->options, (QList<StudioPreferenceOption> { work, blankRevision, reminder }));
    EXPECT_EQ(rig.storedPreferences(), chosen->saved);

    // A catalog of another scope is not the caller's to change.
    VoiceCommandCapabilityProfileScope other = rig.scope;
    other.environment = QStringLiteral("test");
    const auto foreign = resultOf(rig.state->setStudioPreference(
        std::nullopt, VoiceCommandOutcomeKind::note, VoiceCommandPreferenceContext::default_, other));
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error().errorCase, CatalogCase::cancelled);
    EXPECT_EQ(rig.storedPreferences().size(), 1);

    preferences.recordVerifiedCreated(rig.noteKey(), work.profileID, work.connectorID, work.connectorInstanceID,
        work.capabilityRevision, QStringLiteral("another"), rig.learnedAt);
    const int listings = int(rig.plans.callsOf(QStringLiteral("list_preference_options")).size());
    const auto cleared = rig.choose(std::nullopt);
    ASSERT_TRUE(cleared);
    EXPECT_TRUE(cleared->options.isEmpty());
    EXPECT_TRUE(cleared->saved.isEmpty());
    EXPECT_TRUE(rig.storedPreferences().isEmpty());
    EXPECT_EQ(rig.plans.callsOf(QStringLiteral("list_preference_options")).size(), listings) << "a clear asks the backend nothing";
}

} // namespace
} // namespace venkal
