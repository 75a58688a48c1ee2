// The hub put together: its account bound to the sign-in service, its lifecycle services and
// the history and onboarding answers it offers the views.

#include "app/hub/app_state.h"
#include "tests/app/hub_test_environment.h"

#include "account/signin/installation_identity_store.h"
#include "app/storage/background_file_store.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/errors/error_center_log.h"
#include "app/assistants/history/expression_history_entry.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/assistants/text/common_text_snippet.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/catalog/official_catalog.h"
#include "app/account/hub_account_state.h"
#include "app/hub/held_confirmed_runs.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/actions/official_action_states.h"
#include "app/recording/recording_session.h"
#include "app/hub/hub_recording_state.h"
#include "app/shell/runtime_status_model.h"
#include "app/settings/settings_model.h"
#include "app/workflows/voice_command_preview_records.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "dictation/routes/smart_text_clients.h"
#include "dictation/routes/voice_translation_context.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/linux/json_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "platform/system/files/bounded_file_lock.h"
#include "platform/system/files/change_record.h"
#include "platform/access/permission_probe.h"
#include "tests/account/account_log_capture.h"
#include "tests/account/firebase_auth_service_fixture.h"
#include "tests/support/services/google_oauth_fakes.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "account/admission/client/admission_backend_hosts.h"
#include "account/admission/lifecycle/runtime_admission_lifecycle.h"
#include "app/account/live_admission_hub_service.h"
#include "tests/support/fakes/fake_runtime_admission.h"
#include "tests/support/files/file_permissions.h"
#include "tests/support/runner/test_wait.h"
#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"
#include "voice-commands/effects/ledger/file_voice_command_effect_ledger.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include "insertion/hud/status_hud_controller.h"

namespace venkal {
namespace {

class SettableProbe final : public PermissionProbe {
public:
    explicit SettableProbe(bool granted)
        : granted(granted)
    {
    }
    QCoro::Task<bool> isGranted() override
    {
        ++asked;
        co_return granted;
    }
    bool granted;
    int asked = 0;
};

class RecordingPanels final : public PanelHubService {
public:
    void hideSmartTranslateHUD() override { calls << QStringLiteral("hideSmartTranslateHUD"); }
    void hideStatusHUD() override { calls << QStringLiteral("hideStatusHUD"); }
    bool officialActionWorkspaceDidChange(OfficialActionLifetime&, const ExpressionWorkspace&) override
    {
        calls << QStringLiteral("officialActionWorkspaceDidChange");
        return ownerLost;
    }
    bool ownerLost = false;
    QStringList calls;
};

// Admission made of the scripted broker, lifecycle and client; keeps what the hub made.
class ScriptedAdmission final : public AdmissionHubService {
public:
    std::unique_ptr<AgentRuntimeAdmission> makeAgentRuntimeAdmission() override
    {
        auto made = std::make_unique<testing::FakeRuntimeAdmission>(log);
        broker = made.get();
        return made;
    }
    std::unique_ptr<RuntimeAdmissionLifecycle> makeRuntimeAdmissionLifecycle(
        AgentRuntimeAdmission& owner, std::chrono::seconds validity) override
    {
        auto made = std::make_unique<testing::FakeRuntimeAdmissionLifecycle>(log, QString(), &owner, validity);
        lifecycle = made.get();
        return made;
    }
    FirebaseRuntimeAdmissionService& firebaseRuntimeAdmissionService() override { return client; }

    QStringList log;
    testing::FakeRuntimeAdmission* broker = nullptr;
    testing::FakeRuntimeAdmissionLifecycle* lifecycle = nullptr;
    testing::FakeFirebaseRuntimeAdmissionService client;
};

} // namespace

namespace {

// The text clients the dictation routes declare; the hub only holds them.
class WiringSmartReplyService final : public FirebaseSmartReplyService {
public:
    QCoro::Task<Result<FirebaseSmartReplyResult, VoiceRouteError>> generateReply(Request) override
    {
        co_return Unexpected { VoiceRouteError::emptyOutput() };
    }
};

class WiringSmartTranslateService final : public FirebaseSmartTranslateService {
public:
    QCoro::Task<Result<FirebaseSmartTranslateResult, VoiceRouteError>> performRequest(
        RequestPayload, QString, bool) override
    {
        co_return Unexpected { VoiceRouteError::emptyOutput() };
    }
};

class WiringProAssistantQueryService final : public FirebaseProAssistantQueryService {
public:
    QCoro::Task<Result<FirebaseProAssistantQueryResult, VoiceRouteError>> queryText(TextQuery) override
    {
        co_return Unexpected { VoiceRouteError::emptyOutput() };
    }
    QCoro::Task<Result<FirebaseProAssistantQueryResult, VoiceRouteError>> queryAudio(AudioQuery) override
    {
        co_return Unexpected { VoiceRouteError::emptyOutput() };
    }
};

class WiringCrossLanguageAudioService final : public FirebaseCrossLanguageAudioService {
public:
    QCoro::Task<Result<FirebaseCrossLanguageAudioResult, VoiceRouteError>> translate(Request) override
    {
        co_return Unexpected { VoiceRouteError::emptyOutput() };
    }
};

// Makes each client and keeps what it was made with, by client name.
class RecordingBackendClients final : public BackendClientsHubService {
public:
    Made<FirebaseSmartReplyService> makeSmartReplyService(const Ingredients& ingredients) override
    {
        return made<FirebaseSmartReplyService, WiringSmartReplyService>(QStringLiteral("smartReply"), ingredients);
    }
    Made<FirebaseCrossLanguageAudioService> makeCrossLanguageAudioService(
        const Ingredients& ingredients) override
    {
        return made<FirebaseCrossLanguageAudioService, WiringCrossLanguageAudioService>(
            QStringLiteral("crossLanguage"), ingredients);
    }
    Made<FirebaseSmartTranslateService> makeSmartTranslateService(const Ingredients& ingredients) override
    {
        return made<FirebaseSmartTranslateService, WiringSmartTranslateService>(
            QStringLiteral("smartTranslate"), ingredients);
    }
    Made<FirebaseProAssistantQueryService> makeProAssistantQueryService(
        const Ingredients& ingredients) override
    {
        return made<FirebaseProAssistantQueryService, WiringProAssistantQueryService>(
            QStringLiteral("proAssistantQuery"), ingredients);
    }
    std::shared_ptr<FirebaseVoiceWorkflowService> makeVoiceWorkflowService(const Ingredients& ingredients) override
    {
        makes << QStringLiteral("voiceWorkflow");
        this->ingredients.insert(QStringLiteral("voiceWorkflow"), ingredients);
        return std::make_shared<FirebaseVoiceWorkflowService>(
            FirebaseVoiceWorkflowService::PreviewSurface::voice, ingredients.session, nullptr, ingredients.admission);
    }

    QStringList makes;
    QHash<QString, Ingredients> ingredients;

private:
    template <class Client, class Made = Client>
    std::shared_ptr<Client> made(const QString& name, const Ingredients& given)
    {
        makes << name;
        ingredients.insert(name, given);
        return std::make_shared<Made>();
    }
};

class AppStateWiringTest : public ::testing::Test {
protected:
    AppState::Environment environment()
    {
        AppState::Environment env = testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle);
        env.isApplicationActive = [] { return true; };
        return env;
    }

    // The hub of a launch on the auth fixture's stored session, its sign-in service started anew.
    std::unique_ptr<AppState> hubOfTheNextLaunch(testing::AuthServiceFixture& auth)
    {
        auto env = environment();
        env.auth = &auth.start();
        return std::make_unique<AppState>(std::move(env), HubServices {});
    }

    static ExpressionHistoryEntry entry(int minute)
    {
        return ExpressionHistoryEntry { QUuid::createUuid(), QDateTime(QDate(2026, 12, 16), QTime(9, minute), Qt::UTC),
            {} };
    }

    // `delivered`'s write begun in `run` at `requestedAt` and never settled, its record kept: a run
    // killed after writing into another application and before its History.
    static WritebackEffectStartResult::Kind beginKeptWrite(
        FileWritebackEffectLedger& run, const DeliveredHistoryRecord& delivered, const QDateTime& requestedAt)
    {
        WritebackEffectFacts facts;
        facts.requestedAt = requestedAt;
        facts.keptRecord = delivered.toJson();
        return run.beginEffect({ delivered.entry.id, 1 }, facts).kind;
    }

    // The words of the notice that `kind`'s ledger found damaged shows, read and then hidden.
    QString damagedLedgerNoticeDetail(AppState& state, AppState::EffectLedgerKind kind)
    {
        const QString path = storeDir.filePath(QStringLiteral("ledgers/voice-command-preview-v1-effect-ledger.json"));
        state.effectLedgerKeptAsideReport(kind)(
            { path, QStringLiteral("damaged"), { path + QStringLiteral(".corrupt-1") }, QDateTime::currentDateTimeUtc() });
        if (!testing::waitUntil([&] { return state.statusHUD().currentPresentation().has_value(); }, "the notice"))
            return {};
        const QString detail = state.statusHUD().currentPresentation()->detail;
        state.statusHUD().hide(StatusHUDController::DismissReason::manual);
        return detail;
    }
    // What the notice of a damaged record of created items says before it names any item.
    static inline const QString createdItemsNotice = QStringLiteral(
        "The record was damaged; a copy was kept. New items can be created again. Items confirmed earlier are not created "
        "twice, but Venkal can no longer tell whether they were created: check in the connected app before asking for them "
        "again.");

    QTemporaryDir storeDir;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
};

TEST_F(AppStateWiringTest, SignedInAccountScopesTheDataAndSignOutCarriesTheOnboardingDecision)
{
    testing::AuthServiceFixture auth;
    FirebaseAuthService& service = auth.start();
    const FirebaseAuthenticatedUser guest = auth.signInGuest();
    ASSERT_FALSE(guest.uid.isEmpty());

    auto env = environment();
    env.auth = &service;
    AppState state(std::move(env), HubServices {});
    EXPECT_EQ(state.account().firebaseAuthAvailability(), FirebaseAuthAvailability::configured());
    EXPECT_EQ(state.account().firebaseAuthenticatedUser(), guest);
    EXPECT_EQ(state.firebaseDataNamespace(), QStringLiteral("firebase.") + guest.uid + QStringLiteral(".live"));

    ExpressionWorkspace completed = state.userData().workspace();
    completed.hasCompletedOnboarding = true;
    state.userData().setWorkspace(completed);
    const QUuid generation = state.account().agentAccountGeneration();

    // The identity client reports the sign-out on a later turn; the service publishes it to
    // the hub's subscriber.
    ASSERT_TRUE(service.signOut().hasValue());
    ASSERT_TRUE(testing::waitUntil([&] { return !state.account().firebaseAuthenticatedUser(); }, "the sign-out"));
    EXPECT_EQ(state.firebaseDataNamespace(), std::nullopt);
    EXPECT_NE(state.account().agentAccountGeneration(), generation);
    // The unscoped workspace records no decision of its own: the guest's completed
    // onboarding reaches it.
    EXPECT_TRUE(state.userData().workspace().hasCompletedOnboarding);
    EXPECT_FALSE(state.userData().workspace().hasDismissedOnboarding);
    EXPECT_FALSE(state.shouldShowOnboarding());
}

// The browser never tells of a tab the user closed: the hub's own cancel ends the waiting
// sign-in, and the hub is free for the next one.
TEST_F(AppStateWiringTest, TheHubEndsAGoogleSignInLeftWaitingInTheBrowser)
{
    struct ClosedTabBrowser final : UrlOpener {
        int opened = 0;
        bool open(const QUrl&) override
        {
            ++opened;
            return true;
        }
    };
    testing::AuthServiceFixture auth;
    FirebaseAuthService& service = auth.start();
    testing::GoogleEndpoints google;
    auto closedTab = std::make_shared<ClosedTabBrowser>();
    service.setGoogleSignInClient(std::make_shared<OAuthGoogleSignInClient>(google.endpoints(), closedTab));
    auto env = environment();
    env.auth = &service;
    AppState state(std::move(env), HubServices {});
    QWindow window;
    window.show();

    auto signingIn = state.signInToFirebaseWithGoogleInteractively(QStringLiteral("settings"));
    ASSERT_TRUE(testing::waitUntil([&] { return closedTab->opened == 1; }, "the browser"));
    EXPECT_TRUE(state.account().isSigningInWithGoogle());

    state.cancelFirebaseSignIn();
    ASSERT_TRUE(testing::waitUntil([&] { return !state.account().isSigningInWithGoogle(); }, "the cancelled sign-in"));
    EXPECT_FALSE(testing::resultOf(signingIn));
    EXPECT_FALSE(state.account().isSigningInToFirebase());
    EXPECT_EQ(state.runtimeStatus().statusMessage(), QStringLiteral("Sign-in was canceled."));
    // Only noted: the error center stays empty.
    EXPECT_TRUE(state.errorCenter().appErrorLogEntries().isEmpty());
    EXPECT_FALSE(service.hasProviderIdentityOperation());

    // A guest continuation is no longer kept out.
    EXPECT_TRUE(testing::resultOf(state.continueWithAnonymousFirebaseSession(QStringLiteral("onboarding"))));
}

// A stored session the identity service refuses at the next launch (a guest's, or a Google
// account's kept as the REST session, as the browser sign-in leaves it): its ID token has expired
// meanwhile and its account was deleted.
FirebaseAuthenticatedUser refusedStoredSession(testing::AuthServiceFixture& auth, bool signedIn)
{
    auth.start();
    FirebaseAuthenticatedUser dead;
    if (signedIn) {
        dead = { QStringLiteral("google-person"), QStringLiteral("person@example.test"), QStringLiteral("Person"), false };
        auth.store->save({ dead.uid, dead.email, dead.displayName, false, QStringLiteral("id-old"),
            auth.server.issueAccount(dead.uid, false), auth.clock.addSecs(3600) });
    } else {
        dead = auth.signInGuest();
    }
    auth.clock = auth.clock.addSecs(7200);
    auth.server.deleteAccount(dead.uid);
    return dead;
}

// A stored session whose account the identity service no longer knows: the refused refresh ends
// it, the next request for a token makes a new guest, and no later launch tries it again.
TEST_F(AppStateWiringTest, AStoredSessionTheServiceRefusesEndsAndTheNextTokenComesFromANewGuest)
{
    const QString expiredNotice = QStringLiteral("Your sign-in has expired. Sign in again and retry.");
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(signedIn ? "a Google account" : "a guest");
        testing::AuthServiceFixture auth;
        const FirebaseAuthenticatedUser dead = refusedStoredSession(auth, signedIn);
        const std::unique_ptr<AppState> hub = hubOfTheNextLaunch(auth);
        AppState& state = *hub;
        ASSERT_TRUE(state.account().firebaseAuthenticatedUser().has_value());
        ASSERT_EQ(state.account().firebaseAuthenticatedUser()->uid, dead.uid);
        ASSERT_EQ(state.account().firebaseAuthenticatedUser()->isAnonymous, !signedIn);
        testing::AccountLogCapture log;

        EXPECT_FALSE(testing::resultOf(state.currentFirebaseIDToken(false)).hasValue());
        EXPECT_EQ(auth.server.requestCount(QString::fromLatin1(testing::FakeIdentityServer::tokenPath)), 1);
        // A signed-in account is signed out; a guest's session is renewed at once (below).
        if (signedIn) {
            EXPECT_EQ(state.account().firebaseAuthenticatedUser(), std::nullopt);
        }
        const auto left = testing::resultOf(auth.store->load());
        EXPECT_TRUE(!left || left->uid != dead.uid);
        EXPECT_TRUE(log.all().contains(QStringLiteral("INVALID_REFRESH_TOKEN"))) << log.all().toStdString();
        // Whoever had signed in is told; a guest simply carries on.
        EXPECT_EQ(state.runtimeStatus().statusMessage() == expiredNotice, signedIn)
            << state.runtimeStatus().statusMessage().toStdString();

        const auto token = testing::resultOf(state.currentFirebaseIDToken(false));
        ASSERT_TRUE(token.hasValue()) << qPrintable(token.error().localizedDescription());
        EXPECT_EQ(token.value(), auth.server.lastIDToken());
        const auto guest = state.account().firebaseAuthenticatedUser();
        ASSERT_TRUE(guest.has_value());
        EXPECT_TRUE(guest->isAnonymous);
        EXPECT_NE(guest->uid, dead.uid);

        // The next launch starts from the new guest, never from the refused session.
        const auto stored = testing::resultOf(auth.store->load());
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->uid, guest->uid);
        EXPECT_EQ(auth.server.requestCount(QString::fromLatin1(testing::FakeIdentityServer::tokenPath)), 1);
    }
}

// The end of a refused session is a change of account, which ends the dictation underway: the
// person dictating reads that the session was renewed (or the sign-in expired), not a cancel.
TEST_F(AppStateWiringTest, ADictationMetByARefusedSessionGoesOnForAGuestAndSaysWhyForASignedInAccount)
{
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(signedIn ? "a Google account" : "a guest");
        testing::AuthServiceFixture auth;
        const FirebaseAuthenticatedUser dead = refusedStoredSession(auth, signedIn);
        const std::unique_ptr<AppState> hub = hubOfTheNextLaunch(auth);
        AppState& state = *hub;
        ASSERT_EQ(state.account().firebaseAuthenticatedUser()->uid, dead.uid);

        // A dictation's processing runs when its token is refused.
        state.recording().setVoiceProcessingTaskID(QUuid::createUuid());
        EXPECT_FALSE(testing::resultOf(state.currentFirebaseIDToken(false)).hasValue());
        if (!signedIn) {
            // A renewed guest is the same person: the hub takes the new session over and the
            // dictation goes on under it, with nothing to explain.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                const auto& held = state.account().firebaseAuthenticatedUser();
                return held && held->uid != dead.uid;
            }));
            EXPECT_TRUE(state.account().firebaseAuthenticatedUser()->isAnonymous);
            EXPECT_TRUE(state.isDictationUnderway()) << "the renewal went on with the dictation";
            const std::optional<StatusHUDController::Presentation>& shown = state.statusHUD().currentPresentation();
            EXPECT_TRUE(!shown || shown->title != QStringLiteral("Session renewed"));
            continue;
        }
        EXPECT_FALSE(state.isDictationUnderway()) << "the change of account ended it";
        const std::optional<StatusHUDController::Presentation>& shown = state.statusHUD().currentPresentation();
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->kind, StatusHUDController::Kind::error);
        EXPECT_EQ(shown->title, signedIn ? QStringLiteral("Sign-in expired") : QStringLiteral("Session renewed"));
        EXPECT_EQ(shown->detail, signedIn ? QStringLiteral("Your sign-in has expired. Sign in again and retry.")
                                          : QStringLiteral("The server no longer knew your session, so a new one was started. "
                                                           "Dictate again."));
        EXPECT_EQ(state.runtimeStatus().statusMessage(), shown->detail);
    }

    // Nothing underway: a guest's renewal shows nothing.
    testing::AuthServiceFixture quiet;
    refusedStoredSession(quiet, false);
    const std::unique_ptr<AppState> hub = hubOfTheNextLaunch(quiet);
    AppState& state = *hub;
    EXPECT_FALSE(testing::resultOf(state.currentFirebaseIDToken(false)).hasValue());
    EXPECT_FALSE(state.statusHUD().currentPresentation().has_value());
}

// A restart against a backend and identity service that never knew the stored guest: its ID
// token has not expired, so nothing asks the identity service until the backend refuses the
// token. That refusal is answered as a refused refresh: one forced refresh, whose refusal ends
// the stored session, and the next token comes from a new guest that the backend admits.
TEST_F(AppStateWiringTest, AStoredSessionTheBackendRefusesIsAnsweredBySigningInAgain)
{
    loopback_backends::setLoopbackBackendsAllowedForTesting(true);
    testing::AuthServiceFixture auth;
    FirebaseAuthService& service = auth.start();
    const FirebaseAuthenticatedUser stored = auth.signInGuest();
    auth.server.deleteAccount(stored.uid);
    testing::VenkalFakeBackend backend;
    ASSERT_TRUE(backend.isListening());
    backend.idTokenVerifier = [&auth](const QString& idToken) { return auth.server.accountForIDToken(idToken); };

    HubServices services;
    const QString origin = backend.origin().toString();
    services.admission = std::make_unique<LiveAdmissionHubService>(BackendOrigins { origin, origin });
    auto env = environment();
    env.auth = &service;
    env.admissionFunctionURL = [&backend](RuntimeAdmissionEndpointScope scope) {
        return backend.functionURL(runtimeAdmissionFunctionName(scope)).toString();
    };
    AppState state(std::move(env), std::move(services));
    ASSERT_EQ(state.account().firebaseAuthenticatedUser(), std::optional(stored));
    const QString tokenPath = QString::fromLatin1(testing::FakeIdentityServer::tokenPath);
    const QString signUpPath = QString::fromLatin1(testing::FakeIdentityServer::signUpPath);
    ASSERT_EQ(auth.server.requestCount(signUpPath), 1);

    const auto dictationAdmission = [&state] {
        RecordingSession dictation;
        dictation.id = QUuid::createUuid();
        dictation.operation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual);
        state.beginRuntimeAdmissionPreparation(dictation);
        return testing::resultOf(state.account().runtimeAdmissionLifecycle().validatedSessionPreparation(dictation.id));
    };

    const auto refused = dictationAdmission();
    ASSERT_FALSE(refused);
    EXPECT_EQ(auth.server.requestCount(tokenPath), 1) << "the refused token was never refreshed";
    // A guest has nothing to sign in again with: a new guest session takes its place at once.
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const auto& held = state.account().firebaseAuthenticatedUser();
            return held && held->uid != stored.uid;
        },
        "the refused stored session renewed"));
    const auto kept = testing::resultOf(auth.store->load());
    EXPECT_TRUE(!kept || kept->uid != stored.uid);

    const auto token = testing::resultOf(state.currentFirebaseIDToken(false));
    ASSERT_TRUE(token.hasValue()) << qPrintable(token.error().localizedDescription());
    EXPECT_EQ(auth.server.requestCount(signUpPath), 2);
    ASSERT_TRUE(state.account().firebaseAuthenticatedUser().has_value());
    EXPECT_NE(state.account().firebaseAuthenticatedUser()->uid, stored.uid);
    const auto admitted = dictationAdmission();
    EXPECT_TRUE(admitted) << admitted.error().diagnosticDetail().toStdString();
    // Once: the new guest's admission asked the identity service for nothing more.
    EXPECT_EQ(auth.server.requestCount(tokenPath), 1);
    EXPECT_TRUE(backend.violations().isEmpty()) << backend.violations().join(u'\n').toStdString();
}

// A stored session with one unreadable value, from an earlier run: the account stays (its
// data with it, no onboarding again), and the error center says what was read only in part.
TEST_F(AppStateWiringTest, AStoredSessionWithADamagedValueKeepsItsAccountAndSaysSo)
{
    testing::AuthServiceFixture auth;
    auth.secrets->setItem(QStringLiteral("com.venkal.test"), FirebaseFallbackSessionStore::standardAccount(),
        QByteArray(R"({"idToken":"id-old","refreshToken":"refresh-old"})"));
    auth.defaults->set(
        FirebaseFallbackSessionStore::standardDefaultsKey(), QByteArray(R"({"uid":"stored-guest","isAnonymous":"yes"})"));
    FirebaseAuthService& service = auth.start();
    ASSERT_TRUE(testing::waitUntil([&] { return !service.isRestoringPersistedSession(); }, "the stored session"));
    auto env = environment();
    env.auth = &service;
    AppState state(std::move(env), HubServices {});
    ASSERT_TRUE(state.account().firebaseAuthenticatedUser().has_value());
    EXPECT_EQ(state.account().firebaseAuthenticatedUser()->uid, QStringLiteral("stored-guest"));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return !state.errorCenter().appErrorLogEntries().isEmpty(); }, "the damaged session reported"));
    const AppErrorLogEntry& reported = state.errorCenter().appErrorLogEntries().first();
    EXPECT_EQ(reported.title, QStringLiteral("A stored document could be read only in part"));
    EXPECT_TRUE(reported.detail.contains(QStringLiteral("the account is kept"))) << reported.detail.toStdString();
    EXPECT_FALSE(reported.detail.contains(QStringLiteral("refresh-old")));
}

// A quit right after a guest's sign-up: the program's end waits for the secret service, so the
// account and everything stored under it are there at the next start.
TEST_F(AppStateWiringTest, AGuestSignedUpJustBeforeTheQuitIsStoredWhenTheProgramEnds)
{
    testing::AuthServiceFixture auth;
    FirebaseAuthService& service = auth.start();
    ASSERT_TRUE(testing::waitUntil([&] { return !service.isRestoringPersistedSession(); }, "the start's restore"));
    auto env = environment();
    env.auth = &service;
    AppState state(std::move(env), HubServices {});
    auth.secrets->holdAnswers();
    const FirebaseAuthenticatedUser guest = auth.signInGuest();
    ASSERT_FALSE(guest.uid.isEmpty());
    ASSERT_FALSE(auth.defaults->contains(FirebaseFallbackSessionStore::standardDefaultsKey())) << "the service has not answered";

    QTimer::singleShot(0, [&] { auth.secrets->releaseAnswers(); });
    emit lifecycle.willTerminate();
    EXPECT_TRUE(auth.secrets->item(QStringLiteral("com.venkal.test"), FirebaseFallbackSessionStore::standardAccount()).has_value());
    const QJsonObject metadata = QJsonDocument::fromJson(
        auth.defaults->dataValue(FirebaseFallbackSessionStore::standardDefaultsKey()).value_or(QByteArray()))
                                     .object();
    EXPECT_EQ(metadata.value(QStringLiteral("uid")).toString(), guest.uid);
}

TEST_F(AppStateWiringTest, PermissionsAreRefreshedAtStartupAndWhenTheApplicationBecomesActive)
{
    auto microphone = std::make_shared<SettableProbe>(true);
    auto accessibility = std::make_shared<SettableProbe>(false);
    auto env = environment();
    env.microphonePermission = microphone;
    env.accessibilityPermission = accessibility;
    AppState state(std::move(env), HubServices {});

    ASSERT_TRUE(testing::waitUntil(
        [&] { return state.userData().permissions().microphone == true; }, "the microphone permission"));
    EXPECT_FALSE(state.userData().permissions().accessibility);

    accessibility->granted = true;
    emit lifecycle.didBecomeActive();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return state.userData().permissions().accessibility == true; }, "the accessibility permission"));
}

TEST_F(AppStateWiringTest, OfficialActionThatLosesItsOwnerClosesItsPanels)
{
    for (const bool ownerLost : { false, true }) {
        SCOPED_TRACE(ownerLost);
        HubServices services;
        auto panels = std::make_unique<RecordingPanels>();
        RecordingPanels* recorded = panels.get();
        services.panels = std::move(panels);
        AppState state(environment(), std::move(services));
        recorded->ownerLost = ownerLost;
        recorded->calls.clear();

        StatusHUDController::Presentation shown;
        shown.kind = StatusHUDController::Kind::polishing;
        state.statusHUD().show(shown);
        state.userData().setWorkspace(state.userData().workspace());
        QStringList expected { QStringLiteral("officialActionWorkspaceDidChange") };
        if (ownerLost)
            expected << QStringLiteral("hideSmartTranslateHUD");
        EXPECT_EQ(recorded->calls, expected);
        // The hub hides its own status HUD.
        EXPECT_EQ(state.statusHUD().isVisible(), !ownerLost);
    }
}

TEST_F(AppStateWiringTest, HistoryWriteForgetsTheOutcomesOfDroppedEntriesOnly)
{
    AppState state(environment(), HubServices {});
    const ExpressionHistoryEntry kept = entry(1);
    const ExpressionHistoryEntry dropped = entry(2);
    state.setRecentExpressions({ kept, dropped });
    state.userData().setLearningCardOutcomes({ { kept.id, {} }, { dropped.id, {} } });
    state.userData().setLearningCardOutcomeOrder({ kept.id, dropped.id });

    state.setRecentExpressions({ kept });
    EXPECT_EQ(state.userData().learningCardOutcomes().keys(), QList<QUuid> { kept.id });
    EXPECT_EQ(state.userData().learningCardOutcomeOrder(), QList<QUuid> { kept.id });
}

TEST_F(AppStateWiringTest, ALearningCardDiagnosticIsWrittenOnlyInInternalTestModeAndOnce)
{
    AppState state(environment(), HubServices {});
    const ExpressionHistoryEntry noted = entry(1);
    state.setRecentExpressions({ noted });
    QSignalSpy changes(&state, &AppState::recentExpressionsChanged);
    const auto diagnosticOf = [&] {
        return state.recentExpressions().first().learningCardDiagnostic;
    };

    qputenv("VENKAL_INTERNAL_TEST_MODE", "0");
    state.recordLearningCardDiagnostic(QStringLiteral("shown"), noted.id);
    EXPECT_EQ(diagnosticOf(), std::nullopt);

    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    state.recordLearningCardDiagnostic(std::nullopt, noted.id);
    state.recordLearningCardDiagnostic(QStringLiteral("shown"), QUuid::createUuid());
    EXPECT_EQ(changes.count(), 0);
    state.recordLearningCardDiagnostic(QStringLiteral("shown"), noted.id);
    state.recordLearningCardDiagnostic(QStringLiteral("shown"), noted.id);
    EXPECT_EQ(diagnosticOf(), QStringLiteral("shown"));
    EXPECT_EQ(changes.count(), 1);
    state.runTerminationSequence();
    AppState restarted(environment(), HubServices {});
    EXPECT_EQ(restarted.recentExpressions().first().learningCardDiagnostic, QStringLiteral("shown"));
}

TEST_F(AppStateWiringTest, ClearingInputHistorySavesTheRestAndSurvivesARestart)
{
    const ExpressionHistoryEntry kept = entry(1);
    ExpressionHistoryEntry cleared = entry(2);
    cleared.flowKind = AgentFlowKind::input;
    {
        AppState state(environment(), HubServices {});
        state.setRecentExpressions({ kept, cleared });
        EXPECT_TRUE(state.clearHomeInputHistory());
        EXPECT_EQ(state.recentExpressions(), QList<ExpressionHistoryEntry> { kept });
        EXPECT_FALSE(state.clearHomeInputHistory());
        state.runTerminationSequence();
    }
    AppState restarted(environment(), HubServices {});
    ASSERT_EQ(restarted.recentExpressions().size(), 1);
    EXPECT_EQ(restarted.recentExpressions().first().id, kept.id);
}

TEST_F(AppStateWiringTest, StorageProblemsFoundAtStartUpReachTheErrorCenterAfterItsOwnLogIsRead)
{
    {
        AppState state(environment(), HubServices {});
        state.errorCenter().recordAppError(QStringLiteral("Earlier"), QStringLiteral("an earlier run's entry"),
            QStringLiteral("auth"), std::nullopt, {});
        state.runTerminationSequence();
    }
    // Something put a link in the workspace's place (read at start-up before the error log).
    const QString target
        = storeDir.path() + QStringLiteral("/../elsewhere-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    const QString workspace = storeDir.path() + QStringLiteral("/venkal.expression-workspace.v1.json");
    QFile::remove(workspace);
    ASSERT_TRUE(QFile::link(target, workspace));

    AppState restarted(environment(), HubServices {});
    const QList<AppErrorLogEntry>& entries = restarted.errorCenter().appErrorLogEntries();
    QFile::remove(target);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].area, QStringLiteral("storage"));
    EXPECT_EQ(entries[0].title, QStringLiteral("A stored document was moved aside"));
    EXPECT_TRUE(
        entries[0].detail.startsWith(QStringLiteral("“venkal.expression-workspace.v1.json” was not a regular file")))
        << entries[0].detail.toStdString();
    EXPECT_EQ(entries[1].title, QStringLiteral("Earlier")) << "the stored log is kept, not replaced";
}

// A workspace of which nothing can be read: told in true words (not read at all, the defaults
// taken), kept aside once, and the person who made it is not sent back to the first run, at
// this start nor at the next.
TEST_F(AppStateWiringTest, AWorkspaceOfWhichNothingReadsIsToldSoAndNeverStartsTheFirstRunAgain)
{
    {
        QFile file(storeDir.path() + QStringLiteral("/venkal.expression-workspace.v1.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x8b\x08 not json at all");
    }
    const auto reports = [](const AppState& state) {
        const QList<AppErrorLogEntry>& entries = state.errorCenter().appErrorLogEntries();
        return std::count_if(entries.cbegin(), entries.cend(), [](const AppErrorLogEntry& entry) {
            return entry.title == QStringLiteral("A stored document could not be read and was kept aside")
                && entry.detail.startsWith(QStringLiteral("“venkal.expression-workspace.v1.json” could not be read at all"))
                && entry.detail.contains(QStringLiteral("Venkal starts from its defaults for it."));
        });
    };
    const auto partReports = [](const AppState& state) {
        const QList<AppErrorLogEntry>& entries = state.errorCenter().appErrorLogEntries();
        return std::count_if(entries.cbegin(), entries.cend(),
            [](const AppErrorLogEntry& entry) { return entry.detail.contains(QStringLiteral("could be read only in part")); });
    };
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        AppState state(environment(), HubServices {});
        EXPECT_TRUE(state.userData().workspace().hasCompletedOnboarding);
        EXPECT_FALSE(state.shouldShowOnboarding());
        ASSERT_TRUE(testing::waitUntil([&] { return reports(state) >= 1; }, "the unreadable workspace reported"));
        EXPECT_EQ(reports(state), 1) << "told once";
        EXPECT_EQ(partReports(state), 0) << "nothing of it was read";
        state.runTerminationSequence();
    }
    EXPECT_EQ(QDir(storeDir.path()).entryList({ QStringLiteral("venkal.expression-workspace.v1.json.corrupt-*") }).size(), 1);
}

// A workspace with one damaged member: the rest is kept (the onboarding is not shown again),
// the original goes aside, and the error center says so once, not at every launch.
TEST_F(AppStateWiringTest, ADamagedWorkspaceKeepsWhatItCanReadAndIsReportedOnce)
{
    {
        QFile file(storeDir.path() + QStringLiteral("/venkal.expression-workspace.v1.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"hasCompletedOnboarding":true,"profile":42})");
    }
    const auto partReports = [](const AppState& state) {
        const QList<AppErrorLogEntry>& entries = state.errorCenter().appErrorLogEntries();
        return std::count_if(entries.cbegin(), entries.cend(), [](const AppErrorLogEntry& entry) {
            return entry.title == QStringLiteral("A stored document could be read only in part")
                && entry.detail.startsWith(QStringLiteral("“venkal.expression-workspace.v1.json” could be read only in part"));
        });
    };
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        AppState state(environment(), HubServices {});
        EXPECT_TRUE(state.userData().workspace().hasCompletedOnboarding);
        EXPECT_FALSE(state.shouldShowOnboarding());
        ASSERT_TRUE(testing::waitUntil([&] { return partReports(state) >= 1; }, "the damaged workspace reported"));
        EXPECT_EQ(partReports(state), 1);
        state.runTerminationSequence();
    }
    EXPECT_EQ(QDir(storeDir.path()).entryList({ QStringLiteral("venkal.expression-workspace.v1.json.corrupt-*") }).size(), 1);
}

// A cached catalog longer than this build reads is not damage: the workspace's entry says what
// was left out, once across the start's two readings (the launch and the account's).
TEST_F(AppStateWiringTest, AWorkspaceWhoseCachedCatalogIsOverTheBoundIsToldOnceWithThatCause)
{
    {
        QByteArray stored = R"({"hasCompletedOnboarding":true,"discover":{"added":{},"cachedCatalog":{"catalog_version":4,"entries":[)";
        for (qsizetype index = 0; index <= OfficialCatalog::maximumEntries; ++index)
            stored += (index ? "," : "") + QStringLiteral(R"({"id":"official.filler.%1"})").arg(index).toUtf8();
        stored += "]}}}";
        QFile file(storeDir.path() + QStringLiteral("/venkal.expression-workspace.v1.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    AppState state(environment(), HubServices {});
    const auto told = [&] {
        QStringList details;
        for (const AppErrorLogEntry& entry : state.errorCenter().appErrorLogEntries()) {
            if (entry.detail.contains(QStringLiteral("venkal.expression-workspace.v1.json")))
                details.append(entry.title + QStringLiteral(": ") + entry.detail);
        }
        return details;
    };
    ASSERT_TRUE(testing::waitUntil([&] { return !told().isEmpty(); }, "the workspace's entry"));
    state.reloadScopedUserData(state.userData().workspace());
    QCoreApplication::processEvents();
    const QStringList details = told();
    ASSERT_EQ(details.size(), 1) << details.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(details.first().contains(QStringLiteral("More than 1000 entries"))) << details.first().toStdString();
    EXPECT_FALSE(details.first().contains(QStringLiteral("does not decode"))) << details.first().toStdString();
    EXPECT_TRUE(state.userData().workspace().hasCompletedOnboarding);
}

// The defaults document and the file store find problems on their own threads (and the
// defaults' reading happens before the hub exists): each reaches the error center.
TEST_F(AppStateWiringTest, ProblemsOfTheDefaultsDocumentAndFailedWritesReachTheErrorCenter)
{
    const QString defaultsFolder = storeDir.path() + QStringLiteral("/../defaults-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_TRUE(QDir().mkpath(defaultsFolder));
    {
        QFile document(defaultsFolder + QStringLiteral("/com.example.venkal.json"));
        ASSERT_TRUE(document.open(QIODevice::WriteOnly));
        document.write(R"({"format": 1, "values": {"kept": true, "broken": {"$data": "@@@"}}})");
    }
    auto env = environment();
    env.defaults = std::make_shared<JsonUserDefaults>(QStringLiteral("com.example.venkal"), defaultsFolder);
    AppState state(std::move(env), HubServices {});
    ASSERT_TRUE(testing::waitUntil(
        [&] { return !state.errorCenter().appErrorLogEntries().isEmpty(); }, "the defaults' problem reported"));
    AppErrorLogEntry reported = state.errorCenter().appErrorLogEntries().first();
    EXPECT_EQ(reported.area, QStringLiteral("storage"));
    EXPECT_EQ(reported.title, QStringLiteral("A stored document could be read only in part"));
    EXPECT_TRUE(reported.detail.startsWith(QStringLiteral("“com.example.venkal.json” could be read only in part")))
        << reported.detail.toStdString();

    // The user made the data folder read-only: the next write fails, is said once, and the
    // folder keeps its mode.
    state.errorCenter().clearAppErrorLogs();
    state.runTerminationSequence();
    ASSERT_EQ(::chmod(QFile::encodeName(storeDir.path()).constData(), 0500), 0);
    {
        test::FilePermissionsApply permissions;
        auto readOnlyEnv = environment();
        readOnlyEnv.defaults = std::make_shared<InMemoryUserDefaults>();
        AppState restarted(std::move(readOnlyEnv), HubServices {});
        restarted.storeRecentExpressions({ entry(1) });
        restarted.storeRecentExpressions({ entry(2), entry(1) });
        restarted.runTerminationSequence();
        ASSERT_TRUE(testing::waitUntil(
            [&] {
                const QList<AppErrorLogEntry>& entries = restarted.errorCenter().appErrorLogEntries();
                return std::any_of(entries.cbegin(), entries.cend(), [](const AppErrorLogEntry& e) {
                    return e.detail.startsWith(QStringLiteral("“venkal.expression-history.v1.json” could not be written"));
                });
            },
            "the failed write reported"));
        QTest::qWait(50);
        const QList<AppErrorLogEntry>& entries = restarted.errorCenter().appErrorLogEntries();
        EXPECT_EQ(std::count_if(entries.cbegin(), entries.cend(),
                      [](const AppErrorLogEntry& e) { return e.detail.contains(QStringLiteral("expression-history")); }),
            1);
        EXPECT_EQ(test::fileMode(storeDir.path()), 0500u);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(storeDir.path()).constData(), 0700), 0);
}

// A history that loading did not repair is not written back at start-up: tens of megabytes of
// it would cost every launch a full rewrite.
TEST_F(AppStateWiringTest, StartUpWritesTheHistoryBackOnlyWhenLoadingRepairedIt)
{
    const QString history = storeDir.path() + QStringLiteral("/venkal.expression-history.v1.json");
    const auto identity = [&] {
        struct stat info { };
        EXPECT_EQ(::stat(QFile::encodeName(history).constData(), &info), 0);
        return std::pair(info.st_ino, info.st_mtim.tv_nsec + info.st_mtim.tv_sec * 1'000'000'000LL);
    };
    {
        AppState state(environment(), HubServices {});
        state.storeRecentExpressions({ entry(3), entry(2), entry(1) });
        state.runTerminationSequence();
    }
    const auto written = identity();
    {
        AppState restarted(environment(), HubServices {});
        EXPECT_EQ(restarted.recentExpressions().size(), 3);
        restarted.runTerminationSequence();
    }
    EXPECT_EQ(identity(), written);
}

// An account's document is reported by the account's own file, the one that is damaged, not
// by the signed-out file of that name, and its copy kept aside is named beside it.
TEST_F(AppStateWiringTest, AStorageProblemOfAnAccountsDocumentNamesTheAccountsOwnFile)
{
    testing::AuthServiceFixture auth;
    FirebaseAuthService& service = auth.start();
    const FirebaseAuthenticatedUser guest = auth.signInGuest();
    ASSERT_FALSE(guest.uid.isEmpty());
    const QString target
        = storeDir.path() + QStringLiteral("/../elsewhere-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[]");
    }
    const QString scoped = QStringLiteral("venkal.expression-history.v1.session.firebase.") + guest.uid + QStringLiteral(".live.json");
    ASSERT_TRUE(QFile::link(target, storeDir.path() + QLatin1Char('/') + scoped));

    auto env = environment();
    env.auth = &service;
    AppState state(std::move(env), HubServices {});
    QFile::remove(target);
    const QList<AppErrorLogEntry>& entries = state.errorCenter().appErrorLogEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].area, QStringLiteral("storage"));
    EXPECT_TRUE(entries[0].detail.startsWith(QString::fromUtf8("“") + scoped + QString::fromUtf8("” was not a regular file")))
        << entries[0].detail.toStdString();
    EXPECT_TRUE(entries[0].detail.contains(QString::fromUtf8("“") + scoped + QStringLiteral(".corrupt-")))
        << entries[0].detail.toStdString();
}

// A damaged account-scoped workspace: the entry names the account's workspace file.
TEST_F(AppStateWiringTest, ADamagedWorkspaceOfAnAccountNamesTheAccountsWorkspaceFile)
{
    testing::AuthServiceFixture auth;
    FirebaseAuthService& service = auth.start();
    const FirebaseAuthenticatedUser guest = auth.signInGuest();
    const QString scoped
        = QStringLiteral("venkal.expression-workspace.v1.session.firebase.") + guest.uid + QStringLiteral(".live.json");
    {
        QFile file(storeDir.path() + QLatin1Char('/') + scoped);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"hasCompletedOnboarding":true,"profile":42})");
    }
    auto env = environment();
    env.auth = &service;
    AppState state(std::move(env), HubServices {});
    const auto reported = [&]() -> std::optional<AppErrorLogEntry> {
        for (const AppErrorLogEntry& entry : state.errorCenter().appErrorLogEntries())
            if (entry.title == QStringLiteral("A stored document could be read only in part"))
                return entry;
        return std::nullopt;
    };
    ASSERT_TRUE(testing::waitUntil([&] { return reported().has_value(); }, "the damaged workspace reported"));
    EXPECT_TRUE(reported()->detail.startsWith(QString::fromUtf8("“") + scoped + QString::fromUtf8("” could be read only in part")))
        << reported()->detail.toStdString();
    state.runTerminationSequence();
}

namespace {

// What the start-up asks of the content actions, each call with the data namespace the hub
// had when it was made.
class RecordingStartupContentActions final : public ContentActionHubService {
public:

    void migrateLegacyUnknownOutcomesForCurrentScope() override { note(QStringLiteral("migrate")); }
    void reconcileInterrupted(const std::optional<QString>& scope, const QString&) override
    {
        calls << QStringLiteral("reconcile ") + scope.value_or(QStringLiteral("-"));
    }
    void restoreRestartedUnknownOutcomeIfNeeded() override { note(QStringLiteral("restoreUnknownOutcome")); }
    void refreshPendingVoiceCommandTasks() override { note(QStringLiteral("refreshPendingVoiceCommandTasks")); }
    void refreshPendingCastTasks() override { note(QStringLiteral("refreshPendingCastTasks")); }
    void invalidatePendingContentActionsForSessionChange() override { note(QStringLiteral("invalidatePending")); }
    void resetCastCoordinator() override { note(QStringLiteral("resetCastCoordinator")); }
    void deletePendingVoiceCommandPreviewTasks() override { note(QStringLiteral("deletePendingVoiceCommandTasks")); }
    // Held as a listing under way holds them, until the test ends it.
    void whenPendingTasksListed(std::function<void()> listed) override
    {
        note(QStringLiteral("whenPendingTasksListed"));
        waiting.append(std::move(listed));
    }

    QStringList calls;
    QList<std::function<void()>> waiting;
    const AppState* hub = nullptr;

private:
    void note(const QString& call)
    {
        const std::optional<QString> scope = hub ? hub->firebaseDataNamespace() : std::nullopt;
        calls << call + u' ' + scope.value_or(QStringLiteral("-"));
    }
};

// A hub started while the sign-in service still reads the stored session: the secret service
// holds its answers until the test releases them.
std::unique_ptr<AppState> startWhileTheStoredSessionIsRead(
    testing::AuthServiceFixture& auth, AppState::Environment env, RecordingStartupContentActions*& recorded)
{
    auth.secrets->holdAnswers();
    FirebaseAuthService& service = auth.start();
    EXPECT_TRUE(service.isRestoringPersistedSession());
    HubServices services;
    auto contentActions = std::make_unique<RecordingStartupContentActions>();
    recorded = contentActions.get();
    services.contentActions = std::move(contentActions);
    env.auth = &service;
    auto state = std::make_unique<AppState>(std::move(env), std::move(services));
    recorded->hub = state.get();
    return state;
}

} // namespace

// Every user of this build starts with a stored guest session, which the secret service hands
// back after the window is up. The start-up's account steps wait for it and then run once under
// that account: a dictation an earlier run wrote and never accounted for reaches the guest's
// history, the unknown outcomes and parked tasks are looked up in the guest's scope, and the
// account's return is no change of account, so nothing of its saved work is ended or deleted.
// A real change of account afterwards still ends the old account's work.
TEST_F(AppStateWiringTest, TheStoredAccountReadAfterTheWindowRunsTheStartUpsAccountStepsAndEndsNothing)
{
    testing::AuthServiceFixture auth;
    auth.start();
    const FirebaseAuthenticatedUser guest = auth.signInGuest();
    ASSERT_FALSE(guest.uid.isEmpty());
    ASSERT_TRUE(auth.service->finishPendingSessionWrites(std::chrono::seconds(5)));
    const QString guestNamespace = QStringLiteral("firebase.") + guest.uid + QStringLiteral(".live");

    // The earlier run's dictation: written into another application, killed before its history.
    DeliveredHistoryRecord delivered;
    delivered.entry = entry(5);
    delivered.entry.outputText = QStringLiteral("Written before the kill.");
    delivered.dataNamespace = guestNamespace;
    {
        const QDateTime earlier = environment().now().addSecs(-600);
        FileWritebackEffectLedger earlierRun(FileWritebackEffectLedger::defaultFilePath(), [earlier] { return earlier; });
        ASSERT_EQ(beginKeptWrite(earlierRun, delivered, earlier), WritebackEffectStartResult::Kind::started);
    }

    // The next start: the secret service answers only once the hub is up.
    RecordingStartupContentActions* recorded = nullptr;
    const std::unique_ptr<AppState> started = startWhileTheStoredSessionIsRead(auth, environment(), recorded);
    AppState& state = *started;
    FirebaseAuthService& service = *auth.service;
    // The stored account's data is read at once; only its steps wait for its session.
    EXPECT_EQ(state.firebaseDataNamespace(), guestNamespace);
    EXPECT_TRUE(recorded->calls.isEmpty()) << recorded->calls.join(u',').toStdString();

    auth.secrets->releaseAnswers();
    ASSERT_TRUE(testing::waitUntil([&] { return !service.isRestoringPersistedSession(); }, "the stored session"));
    EXPECT_EQ(state.account().firebaseAuthenticatedUser(), guest);
    EXPECT_EQ(state.firebaseDataNamespace(), guestNamespace);
    const QString in = u' ' + guestNamespace;
    EXPECT_EQ(recorded->calls,
        (QStringList { QStringLiteral("migrate") + in, QStringLiteral("reconcile ") + guestNamespace,
            QStringLiteral("restoreUnknownOutcome") + in, QStringLiteral("refreshPendingVoiceCommandTasks") + in,
            QStringLiteral("refreshPendingCastTasks") + in }));
    ASSERT_FALSE(state.recentExpressions().isEmpty());
    EXPECT_EQ(state.recentExpressions().first().id, delivered.entry.id);
    EXPECT_EQ(state.recentExpressions().first().outputText, delivered.entry.outputText);
    // Claimed once the entry is written.
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            const auto left = state.expressionWritebackEffectLedger()->readUnclaimedEffects(environment().now());
            return left && left->isEmpty();
        },
        "the record claimed"));

    // Signing out later is a change of account: the guest's work is ended as before.
    recorded->calls.clear();
    ASSERT_TRUE(service.signOut().hasValue());
    ASSERT_TRUE(testing::waitUntil([&] { return !state.account().firebaseAuthenticatedUser(); }, "the sign-out"));
    EXPECT_TRUE(recorded->calls.contains(QStringLiteral("resetCastCoordinator") + in))
        << recorded->calls.join(u',').toStdString();
    EXPECT_TRUE(recorded->calls.contains(QStringLiteral("refreshPendingCastTasks -")))
        << recorded->calls.join(u',').toStdString();
}

// The main window at launch waits for the stored account's parked work. Asked while the stored
// session is still read, the hub answers only once the account's start-up steps asked for the
// listings under that account and those listings ended, never from the signed-out start before.
TEST_F(AppStateWiringTest, TheStartUpSaysTheStoredAccountsParkedWorkIsListedOnlyOnceItsListingEnded)
{
    testing::AuthServiceFixture auth;
    auth.start();
    const FirebaseAuthenticatedUser guest = auth.signInGuest();
    ASSERT_FALSE(guest.uid.isEmpty());
    ASSERT_TRUE(auth.service->finishPendingSessionWrites(std::chrono::seconds(5)));
    const QString in = QStringLiteral(" firebase.") + guest.uid + QStringLiteral(".live");

    RecordingStartupContentActions* recorded = nullptr;
    const std::unique_ptr<AppState> state = startWhileTheStoredSessionIsRead(auth, environment(), recorded);
    int told = 0;
    state->whenStartupParkedWorkListed([&] { ++told; });
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(recorded->calls.isEmpty()) << recorded->calls.join(u',').toStdString();

    auth.secrets->releaseAnswers();
    ASSERT_TRUE(testing::waitUntil([&] { return !auth.service->isRestoringPersistedSession(); }, "the stored session"));
    QCoreApplication::processEvents();
    const qsizetype asked = recorded->calls.indexOf(QStringLiteral("whenPendingTasksListed") + in);
    ASSERT_GE(asked, 0) << recorded->calls.join(u',').toStdString();
    EXPECT_GT(asked, recorded->calls.indexOf(QStringLiteral("refreshPendingCastTasks") + in)) << recorded->calls.join(u',').toStdString();
    EXPECT_GT(asked, recorded->calls.indexOf(QStringLiteral("refreshPendingVoiceCommandTasks") + in)) << recorded->calls.join(u',').toStdString();
    EXPECT_EQ(told, 0) << "told before the listing ended";
    for (std::function<void()>& listed : std::exchange(recorded->waiting, {}))
        listed();
    EXPECT_EQ(told, 1);
}

// While the stored account's secret is read from the keyring (its unlock prompt up for as long
// as the person leaves it), the account reads as waiting for the keyring, so that the window
// never shows "Guest" over the defaults; once read, it is the account. A start with no session
// stored waits for nothing.
TEST_F(AppStateWiringTest, WhileTheStoredAccountIsReadFromTheKeyringTheAccountWaitsForIt)
{
    for (const bool stored : { true, false }) {
        SCOPED_TRACE(stored ? "a stored guest" : "nothing stored");
        testing::AuthServiceFixture auth;
        std::optional<FirebaseAuthenticatedUser> guest;
        if (stored) {
            auth.start();
            guest = auth.signInGuest();
            ASSERT_TRUE(auth.service->finishPendingSessionWrites(std::chrono::seconds(5)));
        }
        auth.secrets->holdAnswers();
        AppState::Environment env = environment();
        env.auth = &auth.start();
        const auto state = std::make_unique<AppState>(std::move(env), HubServices {});
        QCoreApplication::processEvents();
        EXPECT_EQ(state->account().isWaitingForKeyring(), stored);
        EXPECT_FALSE(state->account().hasFirebaseSession());

        auth.secrets->releaseAnswers();
        ASSERT_TRUE(testing::waitUntil([&] { return !auth.service->isRestoringPersistedSession(); }, "the stored session"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(state->account().isWaitingForKeyring());
        if (stored) {
            EXPECT_EQ(state->account().firebaseAuthenticatedUser(), guest);
        }
    }
}

// While the keyring is asked for the stored session's secret (its unlock prompt up, or the
// person dismissed it), the window shows the stored account's own data, not a signed-out
// workspace's defaults, and what the person changes meanwhile is the account's: it is still
// there when the account comes back, and at the next start. A stored session the keyring turns
// out to have lost goes on without an account, and the account's data, changes included, stays
// with the account.
TEST_F(AppStateWiringTest, WorkDoneWhileTheStoredAccountIsReadFromTheKeyringIsTheAccountsAndStays)
{
    const auto snippet = [](const QString& title) {
        const QDateTime at = QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC);
        return CommonTextSnippet { QUuid::createUuid(), title, QStringLiteral("Body of ") + title, at, at, 0, {} };
    };
    const auto titles = [](const AppState& state) {
        QStringList found;
        for (const CommonTextSnippet& text : state.userData().workspace().commonTexts)
            found << text.title;
        found.sort();
        return found;
    };
    for (const bool keyringKeepsTheSecret : { true, false }) {
        SCOPED_TRACE(keyringKeepsTheSecret ? "the keyring answers with the session" : "the keyring lost the session");
        const QDir folder(storeDir.filePath(keyringKeepsTheSecret ? QStringLiteral("kept") : QStringLiteral("lost")));
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        const auto ownDefaults = std::make_shared<InMemoryUserDefaults>();
        const auto environmentIn = [&] {
            AppState::Environment env = testing::hubTestEnvironment(ownDefaults, folder.path(), lifecycle);
            env.isApplicationActive = [] { return true; };
            return env;
        };
        testing::AuthServiceFixture auth;
        auth.start();
        const FirebaseAuthenticatedUser guest = auth.signInGuest();
        ASSERT_TRUE(auth.service->finishPendingSessionWrites(std::chrono::seconds(5)));
        {
            AppState::Environment env = environmentIn();
            env.auth = auth.service.get();
            AppState earlier(std::move(env), HubServices {});
            ASSERT_EQ(earlier.account().firebaseAuthenticatedUser(), guest);
            ExpressionWorkspace workspace = earlier.userData().workspace();
            workspace.commonTexts.append(snippet(QStringLiteral("Kept before")));
            earlier.userData().setWorkspace(workspace);
        }

        if (!keyringKeepsTheSecret) {
            (void)testing::resultOf(
                auth.secrets->remove(QStringLiteral("com.venkal.test"), FirebaseFallbackSessionStore::standardAccount()),
                "the secret removed");
        }
        // The stores (a document and its change journal counted as one) whose files hold the change.
        const auto storesHolding = [&] {
            QStringList holders;
            QDirIterator files(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                if (!file.open(QIODevice::ReadOnly) || !file.readAll().contains("Added while waiting"))
                    continue;
                QString store = file.fileName();
                if (store.endsWith(QStringLiteral(".changes")))
                    store.chop(qsizetype(sizeof(".changes") - 1));
                if (!holders.contains(store))
                    holders << store;
            }
            return holders;
        };
        RecordingStartupContentActions* recorded = nullptr;
        {
            const std::unique_ptr<AppState> started = startWhileTheStoredSessionIsRead(auth, environmentIn(), recorded);
            AppState& state = *started;
            QCoreApplication::processEvents();
            ASSERT_TRUE(state.account().isWaitingForKeyring());
            EXPECT_EQ(titles(state), QStringList { QStringLiteral("Kept before") });
            ExpressionWorkspace workspace = state.userData().workspace();
            workspace.commonTexts.append(snippet(QStringLiteral("Added while waiting")));
            state.userData().setWorkspace(workspace);

            auth.secrets->releaseAnswers();
            ASSERT_TRUE(testing::waitUntil([&] { return !auth.service->isRestoringPersistedSession(); }, "the keyring"));
            QCoreApplication::processEvents();
            if (keyringKeepsTheSecret) {
                EXPECT_EQ(state.account().firebaseAuthenticatedUser(), guest);
                EXPECT_EQ(titles(state), (QStringList { QStringLiteral("Added while waiting"), QStringLiteral("Kept before") }));
            } else {
                EXPECT_EQ(state.account().firebaseAuthenticatedUser(), std::nullopt);
                EXPECT_EQ(state.firebaseDataNamespace(), std::nullopt);
                EXPECT_TRUE(titles(state).isEmpty()) << titles(state).join(u',').toStdString();
                EXPECT_TRUE(recorded->calls.contains(QStringLiteral("reconcile -"))) << recorded->calls.join(u',').toStdString();
            }
            // The change's record is written on the store's own thread; the hub is destroyed here
            // without the quit's flush, which would drop a record still queued on a busy machine.
            EXPECT_TRUE(testing::waitUntil([&] { return !storesHolding().isEmpty(); }, "the change on disk"));
        }

        // The account's own store holds the change, whichever way its session came out; the
        // signed-out workspace never had it. A store's change journal is the store itself until
        // the writer folds it in, which may not have happened yet.
        const QStringList holders = storesHolding();
        ASSERT_EQ(holders.size(), 1) << holders.join(u',').toStdString();
        EXPECT_TRUE(holders.first().contains(guest.uid)) << holders.first().toStdString();
    }
}

// A stored session whose secrets the keyring no longer holds: the same steps run once, when the
// secret service has said so, without an account.
TEST_F(AppStateWiringTest, AStoredSessionTheKeyringLostRunsTheAccountStepsOnceTheSecretServiceAnswers)
{
    testing::AuthServiceFixture auth;
    auth.defaults->set(
        FirebaseFallbackSessionStore::standardDefaultsKey(), QByteArray(R"({"uid":"gone-guest","isAnonymous":true})"));
    RecordingStartupContentActions* recorded = nullptr;
    const std::unique_ptr<AppState> state = startWhileTheStoredSessionIsRead(auth, environment(), recorded);
    FirebaseAuthService& service = *auth.service;
    EXPECT_TRUE(recorded->calls.isEmpty());
    auth.secrets->releaseAnswers();
    ASSERT_TRUE(testing::waitUntil([&] { return !service.isRestoringPersistedSession(); }, "the secret service"));
    QCoreApplication::processEvents();
    EXPECT_EQ(recorded->calls,
        (QStringList { QStringLiteral("migrate -"), QStringLiteral("reconcile -"), QStringLiteral("restoreUnknownOutcome -"),
            QStringLiteral("refreshPendingVoiceCommandTasks -"), QStringLiteral("refreshPendingCastTasks -") }));
}

// A dictation killed between its write and its outcome left its effect started: the next
// start settles it as an unknown outcome (so it can expire), and leaves this run's own alone.
TEST_F(AppStateWiringTest, StartUpSettlesWritebackEffectsAnEarlierRunLeftStarted)
{
    const QString ledgerPath = FileWritebackEffectLedger::defaultFilePath();
    ASSERT_FALSE(ledgerPath.isEmpty());
    const WritebackEffectKey killed { QUuid::createUuid(), 1 };
    {
        const QDateTime earlier = environment().now().addSecs(-600);
        FileWritebackEffectLedger earlierRun(ledgerPath, [earlier] { return earlier; });
        ASSERT_EQ(earlierRun.beginEffect(killed).kind, WritebackEffectStartResult::Kind::started);
    }
    const WritebackEffectKey current { QUuid::createUuid(), 1 };
    {
        AppState state(environment(), HubServices {});
        ASSERT_EQ(state.expressionWritebackEffectLedger()->beginEffect(current).kind,
            WritebackEffectStartResult::Kind::started);
    }
    // The hub waited for the settlement as it went.
    FileWritebackEffectLedger after(ledgerPath, environment().now);
    const auto settled = after.lookup(killed);
    EXPECT_EQ(settled.kind, WritebackEffectLedgerLookup::Kind::terminal);
    EXPECT_EQ(settled.outcome, DeliveryOutcome::outcomeUnknown());
    EXPECT_EQ(after.lookup(current).kind, WritebackEffectLedgerLookup::Kind::effectStarted);
}

// A dictation an earlier run wrote and never accounted for reaches the history although the
// ledger's lock was held when the start asked for it (on a busy machine the start's own
// settlement of earlier runs holds it through a slow fsync): the start reads the ledger again
// once the lock is free instead of taking it for one without records, and claims the record.
TEST_F(AppStateWiringTest, ADictationAnEarlierRunWroteReachesTheHistoryWhenTheLedgerWasBusyAtTheStart)
{
    const QString ledgerPath = FileWritebackEffectLedger::defaultFilePath();
    ASSERT_FALSE(ledgerPath.isEmpty());
    DeliveredHistoryRecord delivered;
    delivered.entry = entry(9);
    delivered.entry.outputText = QStringLiteral("Written before the kill, read once the lock was free.");
    const QDateTime earlier = environment().now().addSecs(-600);
    FileWritebackEffectLedger earlierRun(ledgerPath, [earlier] { return earlier; });
    ASSERT_EQ(beginKeptWrite(earlierRun, delivered, earlier), WritebackEffectStartResult::Kind::started);

    auto held = std::make_unique<BoundedFileLock>();
    ASSERT_EQ(held->acquire(earlierRun.lockFilePath(), 0), QString());
    const auto inHistory = [&](AppState& state) {
        const QList<ExpressionHistoryEntry> history = state.recentExpressions();
        return std::any_of(history.cbegin(), history.cend(),
            [&](const ExpressionHistoryEntry& e) { return e.id == delivered.entry.id && e.outputText == delivered.entry.outputText; });
    };
    const auto toldUnavailable = [](AppState& state) {
        const QList<AppErrorLogEntry>& entries = state.errorCenter().appErrorLogEntries();
        return std::any_of(entries.cbegin(), entries.cend(),
            [](const AppErrorLogEntry& e) { return e.title == QLatin1String("The writeback effect ledger is unavailable"); });
    };
    AppState state(environment(), HubServices {});
    ASSERT_TRUE(testing::waitUntil([&] { return toldUnavailable(state); }, "the busy ledger told"));
    EXPECT_FALSE(inHistory(state));

    held.reset();
    EXPECT_TRUE(testing::waitUntil([&] { return inHistory(state); }, "the earlier run's dictation in the history"));
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            const auto left = earlierRun.readUnclaimedEffects(environment().now());
            return left && left->isEmpty();
        },
        "its record claimed"));
}

// A dictation an earlier run wrote, whose History entry the person deleted before that entry's own
// write, both cut short by a kill: the ledger still keeps the entry for the start to put back, and
// History's change record holds the delete. The start keeps the entry out and claims its record.
TEST_F(AppStateWiringTest, ADictationDeletedFromHistoryBeforeItsWriteIsNotPutBackAtTheStart)
{
    ExpressionHistoryEntry stored = entry(3);
    stored.outputText = QStringLiteral("Listed before the earlier run.");
    QString recordPath;
    {
        AppState earlier(environment(), HubServices {});
        ASSERT_TRUE(testing::waitUntil([&] { return !earlier.historyStore().isLoading(); }, "the History read"));
        earlier.storeRecentExpressions({ stored });
        ASSERT_TRUE(earlier.historyStore().writeNow());
        recordPath = earlier.historyStore().storage().files().recordURL(
            earlier.historyStore().storage().currentStorageKey(ExpressionHistoryStore::storageKey()));
    }
    DeliveredHistoryRecord delivered;
    delivered.entry = entry(9);
    delivered.entry.outputText = QStringLiteral("Written before the kill, deleted before its entry was.");
    const QDateTime earlier = environment().now().addSecs(-600);
    FileWritebackEffectLedger earlierRun(FileWritebackEffectLedger::defaultFilePath(), [earlier] { return earlier; });
    ASSERT_EQ(beginKeptWrite(earlierRun, delivered, earlier), WritebackEffectStartResult::Kind::started);
    ASSERT_TRUE(ChangeRecord(recordPath).append({}, QJsonArray { delivered.entry.id.toString(QUuid::WithoutBraces) }));

    AppState state(environment(), HubServices {});
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            const auto left = earlierRun.readUnclaimedEffects(environment().now());
            return left && left->isEmpty();
        },
        "the earlier run's record claimed"));
    QStringList outputs;
    for (const ExpressionHistoryEntry& listed : state.recentExpressions())
        outputs.append(listed.outputText);
    EXPECT_EQ(outputs, QStringList { stored.outputText }) << "the deleted dictation was put back";
}

// A damaged writeback ledger would refuse every later dictation's write: the start keeps it
// aside and starts a new one, says so once to the user and in the error center, and the
// next start, finding a sound ledger, says nothing.
TEST_F(AppStateWiringTest, ADamagedWritebackLedgerIsKeptAsideStartedAgainAndToldOnce)
{
    const QString ledgerPath = FileWritebackEffectLedger::defaultFilePath();
    ASSERT_FALSE(ledgerPath.isEmpty());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ledgerPath).absolutePath()));
    // Bytes of this test alone: a copy another test kept aside is never this one.
    const QByteArray damaged = R"({"schemaVersion":1,"records":{")" + QUuid::createUuid().toByteArray();
    {
        QFile file(ledgerPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
    }
    const auto toldEntries = [](AppState& state) {
        const QList<AppErrorLogEntry>& entries = state.errorCenter().appErrorLogEntries();
        return std::count_if(entries.cbegin(), entries.cend(), [](const AppErrorLogEntry& e) {
            return e.area == QLatin1String("writeback")
                && e.title == QLatin1String("The writeback effect ledger was damaged and started again");
        });
    };
    const WritebackEffectKey next { QUuid::createUuid(), 1 };
    {
        AppState state(environment(), HubServices {});
        ASSERT_TRUE(testing::waitUntil([&] { return toldEntries(state) == 1; }, "the damaged ledger told"));
        const std::optional<StatusHUDController::Presentation>& notice = state.statusHUD().currentPresentation();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->title, QStringLiteral("Venkal repaired its record of entered text"));
        EXPECT_EQ(state.statusHUD().presentationCount(), 1u);
        EXPECT_EQ(state.expressionWritebackEffectLedger()->beginEffect(next, { environment().now() }).kind,
            WritebackEffectStartResult::Kind::started);
        state.runTerminationSequence();
    }
    const QStringList copies = QDir(QFileInfo(ledgerPath).absolutePath())
                                   .entryList({ QFileInfo(ledgerPath).fileName() + QStringLiteral(".corrupt-*") });
    const auto holdsDamage = [&](const QString& name) {
        QFile copy(QFileInfo(ledgerPath).absolutePath() + QLatin1Char('/') + name);
        return copy.open(QIODevice::ReadOnly) && copy.readAll() == damaged;
    };
    EXPECT_EQ(std::count_if(copies.cbegin(), copies.cend(), holdsDamage), 1) << copies.join(QLatin1Char(' ')).toStdString();

    AppState restarted(environment(), HubServices {});
    // The entry of the first start comes back with the error center's log, nothing more.
    ASSERT_TRUE(testing::waitUntil([&] { return toldEntries(restarted) == 1; }, "the error log read again"));
    EXPECT_EQ(restarted.statusHUD().presentationCount(), 0u);
    EXPECT_EQ(restarted.expressionWritebackEffectLedger()->lookup(next).kind, WritebackEffectLedgerLookup::Kind::effectStarted);
}

// A recording start hands the admission lifecycle the signed-in account's binding, inline for
// plain dictation and with a permit step for voice translation; the session step asks the
// broker with the account's token on the hub's network session.
TEST_F(AppStateWiringTest, RecordingAdmissionIsPreparedForTheSignedInAccount)
{
    testing::AuthServiceFixture auth;
    FirebaseAuthService& service = auth.start();
    auth.signInGuest();

    auto admission = std::make_unique<ScriptedAdmission>();
    ScriptedAdmission& scripted = *admission;
    HubServices services;
    services.admission = std::move(admission);
    auto env = environment();
    env.auth = &service;
    env.admissionFunctionURL = [](RuntimeAdmissionEndpointScope scope) {
        return QStringLiteral("https://api.example/v1/") + runtimeAdmissionFunctionName(scope);
    };
    AppState state(std::move(env), std::move(services));

    RecordingSession dictation;
    dictation.id = QUuid::createUuid();
    dictation.operation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual);
    RecordingSession translation = dictation;
    translation.id = QUuid::createUuid();
    translation.operation = VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::english);
    translation.agentID = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage);
    ASSERT_TRUE(state.expressionAgent(translation.agentID));
    EXPECT_TRUE(state.usesInlineDictationAdmission(dictation));
    EXPECT_FALSE(state.usesInlineDictationAdmission(translation));

    state.beginRuntimeAdmissionPreparation(dictation);
    state.beginRuntimeAdmissionPreparation(translation);

    ASSERT_NE(scripted.lifecycle, nullptr);
    ASSERT_EQ(scripted.lifecycle->begun.size(), 2u);
    const auto& inlineBegun = scripted.lifecycle->begun[0];
    EXPECT_EQ(inlineBegun.binding.accountNamespace, *state.firebaseDataNamespace());
    EXPECT_EQ(inlineBegun.binding.installationID, state.installationIdentityStore().installationIdentifier());
    EXPECT_EQ(inlineBegun.binding.recordingID, dictation.id);
    EXPECT_EQ(inlineBegun.binding.endpointScope, RuntimeAdmissionEndpointScope::expressionPolishAudioV2);
    EXPECT_FALSE(inlineBegun.prepare);
    const auto& permitBegun = scripted.lifecycle->begun[1];
    EXPECT_EQ(permitBegun.binding.endpointScope, RuntimeAdmissionEndpointScope::crossLanguageAudioV2);
    EXPECT_TRUE(permitBegun.prepare);

    const RuntimeAdmissionSessionCredential credential { .token = QStringLiteral("session-1") };
    scripted.broker->onPrepareSession
        = [&](const QUrl&, const QString&) { return AgentRuntimeAdmission::SessionResult(credential); };
    const auto session = testing::resultOf(inlineBegun.prepareSession(CancellationToken {}));
    ASSERT_TRUE(session);
    EXPECT_EQ(*session, credential);
    const auto token = testing::resultOf(state.currentFirebaseIDToken(false));
    ASSERT_TRUE(token.hasValue());
    ASSERT_EQ(scripted.broker->sessionRequests.size(), 1u);
    EXPECT_EQ(scripted.broker->sessionRequests.front(),
        std::make_pair(QUrl(QStringLiteral("https://api.example/v1/expression_polish_audio_v2")), token.value()));
    EXPECT_EQ(scripted.broker->sessionNetworks.front(), state.sharedNetworkSession());
}

// Without an admission implementation, or signed out, a recording start prepares nothing.
TEST_F(AppStateWiringTest, RecordingAdmissionIsNotPreparedWithoutImplementationOrAccount)
{
    RecordingSession dictation;
    dictation.id = QUuid::createUuid();
    dictation.operation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual);
    {
        AppState state(environment(), HubServices {});
        state.beginRuntimeAdmissionPreparation(dictation);
        EXPECT_FALSE(state.account().hasRuntimeAdmissionLifecycle());
    }
    auto admission = std::make_unique<ScriptedAdmission>();
    ScriptedAdmission& scripted = *admission;
    HubServices services;
    services.admission = std::move(admission);
    AppState state(environment(), std::move(services));
    state.beginRuntimeAdmissionPreparation(dictation);
    EXPECT_TRUE(!scripted.lifecycle || scripted.lifecycle->begun.empty());
}

// The dictation polish clients are made at launch, and the broker with them; every other
// client is made on its first read with the shared session and that broker, kept across an
// account change; only the smart-actions client may ask for a fresh token, and never once the
// hub is gone.
TEST_F(AppStateWiringTest, BackendClientsAreMadeOnceOnFirstRead)
{
    testing::AuthServiceFixture auth;
    FirebaseAuthService& service = auth.start();

    auto clients = std::make_unique<RecordingBackendClients>();
    RecordingBackendClients& recorded = *clients;
    HubServices services;
    services.backendClients = std::move(clients);
    services.admission = std::make_unique<ScriptedAdmission>();
    auto env = environment();
    env.auth = &service;
    auto state = std::make_unique<AppState>(std::move(env), std::move(services));
    EXPECT_TRUE(state->account().hasAgentRuntimeAdmission());
    EXPECT_TRUE(recorded.makes.isEmpty());

    const auto smartReply = state->firebaseSmartReplyService();
    ASSERT_TRUE(smartReply);
    const auto smartTranslate = state->firebaseSmartTranslateService();
    ASSERT_TRUE(state->firebaseCrossLanguageAudioService());
    ASSERT_TRUE(state->firebaseProAssistantQueryService());
    ASSERT_TRUE(state->firebaseVoiceWorkflowService());

    const FirebaseAuthenticatedUser guest = auth.signInGuest();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return state->account().firebaseAuthenticatedUser() == std::optional(guest); }, "the guest user"));
    EXPECT_EQ(state->firebaseSmartReplyService(), smartReply);
    EXPECT_EQ(state->firebaseSmartTranslateService(), smartTranslate);
    EXPECT_EQ(recorded.makes,
        (QStringList { "smartReply", "smartTranslate", "crossLanguage", "proAssistantQuery", "voiceWorkflow" }));

    for (const QString& name : recorded.makes) {
        SCOPED_TRACE(name.toStdString());
        const BackendClientsHubService::Ingredients& given = recorded.ingredients.value(name);
        EXPECT_EQ(given.session, state->sharedNetworkSession());
        EXPECT_EQ(given.admission, &state->account().agentRuntimeAdmission());
        EXPECT_EQ(static_cast<bool>(given.idTokenRefresher), name == QLatin1String("smartTranslate"));
    }

    const auto refresher = recorded.ingredients.value(QStringLiteral("smartTranslate")).idTokenRefresher;
    state.reset();
    const auto refreshed = testing::resultOf(refresher(QStringLiteral("refused-token")));
    ASSERT_FALSE(refreshed.hasValue());
    EXPECT_TRUE(refreshed.error().isCancellation());
}

TEST_F(AppStateWiringTest, LiveDemoWaitsForAGuestSessionAndNamesAFailedOne)
{
    AppState state(environment(), HubServices {});
    // No sign-in service: no session, nothing running.
    const std::optional<QString> preparing = state.onboardingLiveDemoBlockingMessage();
    ASSERT_TRUE(preparing);
    state.account().setGuestSignInFailed(true);
    const std::optional<QString> failed = state.onboardingLiveDemoBlockingMessage();
    ASSERT_TRUE(failed);
    EXPECT_NE(*failed, *preparing);
}

// The three effect ledgers: made once, on first use, and a ledger that loses its key is entered
// in the error center once, naming its file.
TEST_F(AppStateWiringTest, EffectLedgersAreMadeOnceAndReportAMissingKeyOnceToTheErrorCenter)
{
    class LockedKeyring final : public VoiceCommandPreviewRecoveryKeyProviding {
    public:
        QCoro::Task<KeyResult> loadOrCreateKey() override
        {
            co_return Unexpected { VoiceCommandPreviewRecoveryError::keychain(KeychainVoiceCommandPreviewRecoveryKeyProvider::deniedStatus) };
        }
    };
    const QString folder = storeDir.filePath(QStringLiteral("ledgers"));
    int made = 0;
    HubServices services;
    services.makeVoiceCommandPreviewEffectLedger
        = [&](std::shared_ptr<SecretStore>, HubServices::EffectLedgerReport report, HubServices::EffectLedgerKeptAside) {
        ++made;
        return std::make_shared<FileVoiceCommandPreviewEffectLedger>(folder + QStringLiteral("/voice-command-preview-v1-effect-ledger.json"),
            std::make_shared<LockedKeyring>(), nullptr, std::move(report));
    };
    services.makeVoiceCommandEffectLedger = [&](HubServices::EffectLedgerReport report, HubServices::EffectLedgerKeptAside) {
        return std::make_shared<FileVoiceCommandEffectLedger>(folder + QStringLiteral("/voice-command-effect-ledger-v2.json"), nullptr, std::move(report));
    };
    AppState state(environment(), std::move(services));
    EXPECT_EQ(made, 0) << "nothing is made before it is used";
    const auto ledger = state.voiceCommandPreviewEffectLedger();
    ASSERT_NE(ledger, nullptr);
    EXPECT_EQ(state.voiceCommandPreviewEffectLedger(), ledger);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(state.castEffectLedger(), nullptr) << "no maker, no ledger";
    ASSERT_NE(state.voiceCommandEffectLedger(), nullptr);
    EXPECT_EQ(state.voiceCommandEffectLedger(), state.voiceCommandEffectLedger());

    const qsizetype before = state.errorCenter().appErrorLogEntries().size();
    EXPECT_FALSE(testing::resultOf(ledger->prepare(QStringLiteral("k1"), QStringLiteral("o1"))));
    EXPECT_FALSE(testing::resultOf(ledger->prepare(QStringLiteral("k2"), QStringLiteral("o2"))));
    const QList<AppErrorLogEntry>& entries = state.errorCenter().appErrorLogEntries();
    ASSERT_EQ(entries.size(), before + 1);
    EXPECT_EQ(entries.first().title, QStringLiteral("The voice-command effect ledger is unavailable"));
    EXPECT_TRUE(entries.first().detail.startsWith(QStringLiteral("voice-command-preview-v1-effect-ledger.json: the ledger's key cannot be had")))
        << entries.first().detail.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/voice-command-preview-v1-effect-ledger.json")));
}

// Every effect ledger's damaged file reaches the user the one way the writeback ledger's does:
// the voice commands' ledger, whose journal was overwritten in its middle, is kept aside and
// started again, the next confirmed command is issued, and the user is told once, whichever
// ledger object of the file finds it.
TEST_F(AppStateWiringTest, ADamagedVoiceCommandLedgerIsKeptAsideStartedAgainAndToldOnce)
{
    class MemoryKeyring final : public VoiceCommandPreviewRecoveryKeyProviding {
    public:
        QCoro::Task<KeyResult> loadOrCreateKey() override { co_return QByteArray(32, 'k'); }
    };
    const QString path = storeDir.filePath(QStringLiteral("ledgers/voice-command-preview-v1-effect-ledger.json"));
    const auto make = [&](HubServices::EffectLedgerReport report, HubServices::EffectLedgerKeptAside keptAside) {
        return std::make_shared<FileVoiceCommandPreviewEffectLedger>(path, std::make_shared<MemoryKeyring>(), nullptr,
            std::move(report), FileVoiceCommandPreviewEffectLedger::defaultLockWaitMilliseconds, std::move(keptAside));
    };
    {
        auto earlier = make({}, {});
        ASSERT_TRUE(testing::resultOf(earlier->prepare(QStringLiteral("k1"), QStringLiteral("o1"))));
        ASSERT_TRUE(testing::resultOf(earlier->prepare(QStringLiteral("k2"), QStringLiteral("o2"))));
        ASSERT_TRUE(testing::resultOf(earlier->prepare(QStringLiteral("k3"), QStringLiteral("o3"))));
    }
    QFile journal(path + QStringLiteral(".journal"));
    ASSERT_TRUE(journal.open(QIODevice::ReadWrite));
    ASSERT_TRUE(journal.seek(20));
    ASSERT_EQ(journal.write(QByteArray(40, 'x')), 40);
    journal.close();

    int made = 0;
    HubServices services;
    services.makeVoiceCommandPreviewEffectLedger
        = [&](std::shared_ptr<SecretStore>, HubServices::EffectLedgerReport report, HubServices::EffectLedgerKeptAside keptAside) {
              ++made;
              return make(std::move(report), std::move(keptAside));
          };
    AppState state(environment(), std::move(services));
    const auto told = [&] {
        const QList<AppErrorLogEntry>& entries = state.errorCenter().appErrorLogEntries();
        return std::count_if(entries.cbegin(), entries.cend(), [](const AppErrorLogEntry& e) {
            return e.title == QLatin1String("The voice-command effect ledger was damaged and started again");
        });
    };
    const QString confirmed = voiceCommandEffectTimestamp(QDateTime::currentDateTimeUtc().addSecs(5));
    const auto next = testing::resultOf(state.voiceCommandPreviewEffectLedger()->prepare(QStringLiteral("k9"), QStringLiteral("o9"), {}, confirmed));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->state, VoiceCommandEffectState::prepared);
    EXPECT_EQ(testing::resultOf(state.voiceCommandPreviewEffectLedger()->begin(QStringLiteral("k9"), false)),
        VoiceCommandPreviewEffectBeginResult::issued(1));
    ASSERT_TRUE(testing::waitUntil([&] { return told() == 1; }, "the damaged ledger told"));
    const std::optional<StatusHUDController::Presentation>& notice = state.statusHUD().currentPresentation();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title, QStringLiteral("Venkal repaired its record of created items"));
    EXPECT_TRUE(notice->detail.contains(QStringLiteral("check in the connected app"))) << notice->detail.toStdString();
    // Nothing in Venkal lists the earlier items once their record is gone: the notice points nowhere else.
    EXPECT_FALSE(notice->detail.contains(QStringLiteral("show as unknown"))) << notice->detail.toStdString();
    const QList<AppErrorLogEntry>& entries = state.errorCenter().appErrorLogEntries();
    const auto entry = std::find_if(entries.cbegin(), entries.cend(), [](const AppErrorLogEntry& e) {
        return e.title == QLatin1String("The voice-command effect ledger was damaged and started again");
    });
    ASSERT_NE(entry, entries.cend());
    EXPECT_TRUE(entry->detail.contains(QStringLiteral("voice-command-preview-v1-effect-ledger.json.journal.corrupt-")))
        << entry->detail.toStdString();
    EXPECT_EQ(made, 1);

    // The same copy told by another ledger of the file (its own damage found again after a
    // restore of the bytes) is not told a second time.
    const QStringList copies = QDir(QFileInfo(path).absolutePath()).entryList({ QStringLiteral("*.corrupt-*") });
    EXPECT_EQ(copies.size(), 2) << copies.join(QLatin1Char(' ')).toStdString();
    state.effectLedgerKeptAsideReport(AppState::EffectLedgerKind::voiceCommands)(
        { path, QStringLiteral("again"), { QFileInfo(path).absolutePath() + QLatin1Char('/') + copies.value(0),
                                                QFileInfo(path).absolutePath() + QLatin1Char('/') + copies.value(1) },
            QDateTime::currentDateTimeUtc() });
    EXPECT_EQ(told(), 1);
    EXPECT_EQ(state.statusHUD().presentationCount(), 1u);
}


// The damaged record names no item, but the confirmed plans still parked do: the notice names
// each of their items with the app it goes into, a long list by its first items and a count,
// and stays as it was when nothing parked holds a confirmed item.
TEST_F(AppStateWiringTest, ADamagedLedgersNoticeNamesTheParkedConfirmedItemsAndTheirApps)
{
    using Kind = VoiceWorkflowConnectorKind;
    const auto items = [](int count) {
        QList<VoiceCommandWaitingItem> made;
        for (int i = 1; i <= count; ++i)
            made.append({ QStringLiteral("Item %1").arg(i), Kind::notionAPI });
        return made;
    };
    struct Case {
        const char* name;
        QList<QList<VoiceCommandWaitingItem>> parked;
        QStringList lines;
    };
    const QList<Case> cases {
        { "nothing parked", {}, {} },
        { "a parked preview confirms nothing", { {} }, {} },
        { "two parked plans", { { { QStringLiteral("Pay rent"), Kind::appleReminders } }, { { QStringLiteral("Call Ana"), Kind::appleCalendar } } },
            { QStringLiteral("“Pay rent” may have been written; check Tasks."),
                QStringLiteral("“Call Ana” may have been written; check Calendar.") } },
        { "one item past the named ones is named, never counted as one", { items(5) },
            { QStringLiteral("“Item 1” may have been written; check Notion."), QStringLiteral("“Item 2” may have been written; check Notion."),
                QStringLiteral("“Item 3” may have been written; check Notion."), QStringLiteral("“Item 4” may have been written; check Notion."),
                QStringLiteral("“Item 5” may have been written; check Notion.") } },
        { "a long plan", { items(6) },
            { QStringLiteral("“Item 1” may have been written; check Notion."), QStringLiteral("“Item 2” may have been written; check Notion."),
                QStringLiteral("“Item 3” may have been written; check Notion."), QStringLiteral("“Item 4” may have been written; check Notion."),
                QStringLiteral("2 more items may have been written.") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state(environment(), HubServices {});
        QList<VoiceCommandPreviewPendingEntry> parked;
        for (const QList<VoiceCommandWaitingItem>& waiting : c.parked)
            parked.append({ QUuid::createUuid(), QDateTime::currentDateTimeUtc(), {}, waiting });
        state.panels().setPendingVozudiRidiTasks(parked);
        const QString detail = damagedLedgerNoticeDetail(state, AppState::EffectLedgerKind::voiceCommands);
        EXPECT_EQ(detail, (QStringList { createdItemsNotice } + c.lines).join(QLatin1Char('\n'))) << detail.toStdString();
    }
}

// A run a flow holds in memory (being written, or its result on screen) may have had items
// written before the record of them was lost, as a parked one may: the notice names them beside
// the parked ones, under its own ledger only, and names nothing for a run with nothing confirmed
// or a flow gone.
TEST_F(AppStateWiringTest, ADamagedLedgersNoticeNamesTheConfirmedItemsOfTheRunHeldInMemory)
{
    using Kind = VoiceWorkflowConnectorKind;
    using Ledger = HeldConfirmedRuns::Ledger;
    const QList<VoiceCommandWaitingItem> current { { QStringLiteral("Book the dentist"), Kind::appleCalendar },
        { QStringLiteral("Buy milk"), Kind::appleReminders } };
    const QList<VoiceCommandWaitingItem> parkedItems { { QStringLiteral("Pay rent"), Kind::notionAPI } };
    struct Case {
        const char* name;
        AppState::EffectLedgerKind damaged;
        Ledger heldBy;
        QList<VoiceCommandWaitingItem> held;
        bool flowGone;
        QList<VoiceCommandWaitingItem> parked;
        QStringList lines;
    };
    const QStringList currentLines { QStringLiteral("“Book the dentist” may have been written; check Calendar."),
        QStringLiteral("“Buy milk” may have been written; check Tasks.") };
    const QList<Case> cases {
        { "a voice command's run with items", AppState::EffectLedgerKind::voiceCommands, Ledger::voiceCommands, current, false, {},
            currentLines },
        { "a cast's run with items", AppState::EffectLedgerKind::casts, Ledger::casts, current, false, {}, currentLines },
        { "the run held and a parked one", AppState::EffectLedgerKind::voiceCommands, Ledger::voiceCommands, current, false,
            parkedItems, currentLines + QStringList { QStringLiteral("“Pay rent” may have been written; check Notion.") } },
        { "a run with nothing confirmed", AppState::EffectLedgerKind::voiceCommands, Ledger::voiceCommands, {}, false, {}, {} },
        { "a cast's run is not the voice commands' ledger's", AppState::EffectLedgerKind::voiceCommands, Ledger::casts, current,
            false, {}, {} },
        { "the flow gone", AppState::EffectLedgerKind::voiceCommands, Ledger::voiceCommands, current, true, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state(environment(), HubServices {});
        if (!c.parked.isEmpty())
            state.panels().setPendingVozudiRidiTasks({ { QUuid::createUuid(), QDateTime::currentDateTimeUtc(), {}, c.parked } });
        std::optional<HeldConfirmedRuns::Registration> flow
            = HeldConfirmedRuns::of(state).hold(c.heldBy, [held = c.held] { return held; });
        if (c.flowGone)
            flow.reset();
        const QString detail = damagedLedgerNoticeDetail(state, c.damaged);
        EXPECT_EQ(detail, (QStringList { createdItemsNotice } + c.lines).join(QLatin1Char('\n'))) << detail.toStdString();
    }
}

// The notice asks the person to check what may have been written: it stays until they dismiss it
// (Escape too), never timed away, and a panel shown over it in the meantime brings it back after.
TEST_F(AppStateWiringTest, ADamagedLedgersNoticeStaysUntilDismissedAndComesBackAfterAPanelShownOverIt)
{
    for (const AppState::EffectLedgerKind kind : { AppState::EffectLedgerKind::voiceCommands, AppState::EffectLedgerKind::writeback }) {
        SCOPED_TRACE(int(kind));
        AppState state(environment(), HubServices {});
        const QString path = storeDir.filePath(QStringLiteral("ledgers/effect-ledger.json"));
        state.effectLedgerKeptAsideReport(kind)(
            { path, QStringLiteral("damaged"), { path + QStringLiteral(".corrupt-1") }, QDateTime::currentDateTimeUtc() });
        const auto noticeShown = [&] {
            const std::optional<StatusHUDController::Presentation>& shown = state.statusHUD().currentPresentation();
            return shown && shown->title.startsWith(QStringLiteral("Venkal repaired its record"));
        };
        ASSERT_TRUE(testing::waitUntil(noticeShown, "the notice"));
        EXPECT_FALSE(state.statusHUD().autoHideDeadline()) << "the notice is timed away";
        ASSERT_EQ(state.statusHUD().currentPresentation()->actions.size(), 1);
        const StatusHUDController::Action dismiss = state.statusHUD().currentPresentation()->actions.first();
        EXPECT_EQ(dismiss.title, QStringLiteral("Dismiss"));
        EXPECT_TRUE(dismiss.answersEscape);

        StatusHUDController::Presentation other;
        other.kind = StatusHUDController::Kind::recording;
        other.title = QStringLiteral("Listening");
        state.statusHUD().show(other);
        EXPECT_FALSE(noticeShown());
        state.statusHUD().hide(StatusHUDController::DismissReason::manual);
        ASSERT_TRUE(testing::waitUntil(noticeShown, "the notice shown again after the panel over it"));

        state.statusHUD().currentPresentation()->actions.first().handler();
        EXPECT_FALSE(state.statusHUD().currentPresentation());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(state.statusHUD().currentPresentation()) << "a dismissed notice came back";
    }
}

} // namespace
} // namespace venkal
