// The hub's sign-in: the ID-token front every backend request starts from, and the
// interactive, guest and sign-out flows of the account views, both over the application's
// sign-in service.

#include "app/hub/app_state.h"

#include "account/admission/broker/agent_runtime_admission.h"
#include "account/signin/firebase_auth_service.h"
#include "account/signin/installation_identity_store.h"
#include "app/account/hub_account_state.h"
#include "app/account/hub_id_token_front.h"
#include "app/account/hub_sign_in_flows.h"
#include "app/analytics/analytics_service.h"
#include "app/errors/error_center_log.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/system/files/owned_files.h"
#include "platform/system/files/secret_store.h"
#include "platform/system/files/user_defaults.h"

#include <QLoggingCategory>
#include <QPointer>

#include <memory>
#include <optional>
#include <utility>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcKeyringNotice, "venkal.account")

IdentityOperationError unavailableService()
{
    return IdentityOperationError::service(
        FirebaseAuthServiceError::unavailable(FirebaseAuthAvailability::missingConfiguration()));
}

} // namespace

// Both the token front and the flows reach the sign-in service and the hub through here.
// Without a sign-in service in this build every sign-in fails as not configured.
class AppState::SignInHost final : public HubIDTokenFront::Host, public HubSignInFlows::Host {
public:
    using UserResult = FirebaseAuthService::UserResult;
    using TokenResult = FirebaseAuthService::TokenResult;

    explicit SignInHost(AppState& hub)
        : m_hub(hub)
    {
    }

    QCoro::Task<UserResult> signInAnonymouslyIfNeeded(CancellationToken cancellation) override
    {
        return guestSignIn(m_hub.firebaseAuthService(), std::move(cancellation));
    }
    QCoro::Task<UserResult> signInAnonymouslyIfNeeded() override { return signInAnonymouslyIfNeeded({}); }
    QCoro::Task<TokenResult> currentIDToken(bool forceRefresh, CancellationToken cancellation) override
    {
        return serviceToken(m_hub.firebaseAuthService(), forceRefresh, std::move(cancellation));
    }
    std::optional<FirebaseAuthenticatedUser> currentUser() const override
    {
        FirebaseAuthService* auth = m_hub.firebaseAuthService();
        return auth ? auth->currentUser() : std::nullopt;
    }
    void rejectIDToken(const QString& token, const QString& identity) override
    {
        if (FirebaseAuthService* auth = m_hub.firebaseAuthService())
            auth->rejectIDToken(token, identity);
    }
    void handleFirebaseSessionChange(const std::optional<FirebaseAuthenticatedUser>& user) override
    {
        m_hub.handleFirebaseSessionChange(user);
    }
    std::optional<QString> firebaseDataNamespace() const override { return m_hub.firebaseDataNamespace(); }
    QString installationIdentifier() override { return m_hub.installationIdentityStore().installationIdentifier(); }
    AgentRuntimeAdmission* agentRuntimeAdmission() override
    {
        HubAccountState& account = m_hub.account();
        return account.hasAdmissionImplementation() ? &account.agentRuntimeAdmission() : nullptr;
    }
    bool isInternalTestMode() const override { return VenkalRuntimeFeatures::internalTestMode(); }

    // The service takes no window: the browser sign-in opens in the desktop's browser.
    QCoro::Task<UserResult> signInWithGoogle(QPointer<QWindow>, CancellationToken browserCancellation) override
    {
        return providerSignIn(m_hub.firebaseAuthService(), false, std::move(browserCancellation));
    }
    QCoro::Task<UserResult> signInWithApple(QPointer<QWindow>) override
    {
        return providerSignIn(m_hub.firebaseAuthService(), true, {});
    }
    Result<Done, IdentityOperationError> signOut() override
    {
        FirebaseAuthService* auth = m_hub.firebaseAuthService();
        if (!auth)
            return Unexpected { unavailableService() };
        return auth->signOut();
    }
    void setStatusMessage(const QString& message) override { m_hub.runtimeStatus().setStatusMessage(message); }
    InterfaceLanguage interfaceLanguage() const override { return m_hub.settingsModel().value().interfaceLanguage; }
    void logEvent(const QString& name, const AnalyticsParameters& parameters) override
    {
        m_hub.analytics().logEvent(name, parameters);
    }
    void recordAppError(const QString& title, const QString& detail, const QString& area,
        const std::optional<AppErrorDetails>& error, const QHash<QString, QString>& context) override
    {
        m_hub.errorCenter().recordAppError(title, detail, area, error, context);
    }
    void presentStatusHUDError(const QString& title, const QString& detail, double autoHideAfterSeconds) override
    {
        StatusHUDController::Presentation presentation;
        presentation.kind = StatusHUDController::Kind::error;
        presentation.title = title;
        presentation.detail = detail;
        presentation.showsDetail = !detail.isEmpty();
        m_hub.statusHUD().show(std::move(presentation), autoHideAfterSeconds);
    }
    QWindow* presentingWindow() override { return findPresentingWindow(); }

private:
    static QCoro::Task<UserResult> guestSignIn(FirebaseAuthService* auth, CancellationToken cancellation)
    {
        if (!auth)
            co_return Unexpected { unavailableService() };
        auto signIn = auth->signInAnonymouslyIfNeeded(std::move(cancellation));
        co_return co_await std::move(signIn);
    }
    static QCoro::Task<TokenResult> serviceToken(
        FirebaseAuthService* auth, bool forceRefresh, CancellationToken cancellation)
    {
        if (!auth)
            co_return Unexpected { IdentityOperationError::userAuthenticationRequired() };
        auto token = auth->currentIDToken(forceRefresh, std::move(cancellation));
        co_return co_await std::move(token);
    }
    static QCoro::Task<UserResult> providerSignIn(
        FirebaseAuthService* auth, bool apple, CancellationToken browserCancellation)
    {
        if (!auth)
            co_return Unexpected { unavailableService() };
        // Each task named before it is awaited: GCC 12 mishandles a task awaited inside ?:.
        if (apple) {
            auto signIn = auth->signInWithApple();
            co_return co_await std::move(signIn);
        }
        auto signIn = auth->signInWithGoogle({}, browserCancellation);
        co_return co_await std::move(signIn);
    }

    AppState& m_hub;
};

void AppState::SignInHostDeleter::operator()(SignInHost* host) const
{
    delete host;
}

void AppState::makeSignInServices()
{
    m_signInHost.reset(new SignInHost(*this));
    m_idTokenFront = std::make_unique<HubIDTokenFront>(*m_account, *m_recording, *m_signInHost);
    m_signInFlows = std::make_unique<HubSignInFlows>(*m_account, *m_signInHost);
    if (FirebaseAuthService* auth = firebaseAuthService()) {
        // The stored session read before the hub existed is told now; the service may outlive
        // the hub.
        auth->setStoredSessionProblemObserver([hub = QPointer<AppState>(this)](const StorageProblem& problem) {
            if (hub)
                hub->reportStorageProblem(QString(), problem);
        });
        connectKeyringNotices(*auth);
        // The service has already ended the refused session. A guest's is renewed at once and
        // what was underway goes on under the new one; should it still end (the renewal failed),
        // the person who was dictating reads why, in place of a cancel nobody made. Whoever had
        // signed in is asked to sign in again, on screen: their data waits under their account.
        const auto dictating = std::make_shared<bool>(false);
        connect(auth, &FirebaseAuthService::refusedSessionEnding, this,
            [this, dictating](const FirebaseAuthenticatedUser&) { *dictating = isDictationUnderway(); });
        connect(auth, &FirebaseAuthService::refusedSessionEnded, this, [this, dictating](const FirebaseAuthenticatedUser& ended) {
            const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
            const QString detail = ended.isAnonymous
                ? copy.text(QStringLiteral("服务器已不再认得之前的会话，已为你开始新的会话。请重新听写。"),
                      QStringLiteral("The server no longer knew your session, so a new one was started. Dictate again."))
                : copy.text(QStringLiteral("登录状态已失效。请重新登录后再试。"),
                      QStringLiteral("Your sign-in has expired. Sign in again and retry."));
            const bool wasDictating = std::exchange(*dictating, false);
            if (!ended.isAnonymous) {
                // Asked where the person is, dictating or not: their data stays under the account
                // and comes back with the next sign-in to it.
                m_runtimeStatus->setStatusMessage(detail);
                m_errorCenter->recordAppError(copy.text(QStringLiteral("登录已失效"), QStringLiteral("Sign-in expired")), detail,
                    QStringLiteral("auth"), std::nullopt, {});
            }
            if (ended.isAnonymous && (!wasDictating || isDictationUnderway()))
                return;
            m_runtimeStatus->setStatusMessage(detail);
            StatusHUDController::Presentation presentation;
            presentation.kind = StatusHUDController::Kind::error;
            presentation.title = ended.isAnonymous ? copy.text(QStringLiteral("会话已更新"), QStringLiteral("Session renewed"))
                                                   : copy.text(QStringLiteral("登录已失效"), QStringLiteral("Sign-in expired"));
            presentation.detail = detail;
            presentation.showsDetail = true;
            statusHUD().show(std::move(presentation), 4.0);
        });
    }
}

// What the person is told about the keyring that keeps their session: on screen (the HUD, which
// shows wherever they are), in the status line and in the error center.
void AppState::connectKeyringNotices(FirebaseAuthService& auth)
{
    const auto tell = [this](const QString& title, const QString& detail, bool asError,
                          std::optional<StatusHUDController::Action> action = std::nullopt) {
        m_runtimeStatus->setStatusMessage(detail);
        if (asError)
            m_errorCenter->recordAppError(title, detail, QStringLiteral("auth"), std::nullopt, {});
        StatusHUDController::Presentation presentation;
        presentation.kind = StatusHUDController::Kind::error;
        presentation.title = title;
        presentation.detail = detail;
        presentation.showsDetail = true;
        if (action)
            presentation.actions.append(std::move(*action));
        // A card the person can act on stays until they do or close it.
        statusHUD().show(std::move(presentation), action ? std::optional<double>() : std::optional<double>(8.0));
        qCInfo(lcKeyringNotice).noquote() << "keyring notice:" << title;
    };
    connect(&auth, &FirebaseAuthService::storedSessionWaiting, this, [this, tell, service = QPointer(&auth)](bool locked) {
        account().setIsWaitingForKeyring(true);
        const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
        if (locked) {
            // The keyring's own prompt is raised again only when the person asks for it here: one
            // they dismissed is their answer, and the account comes back by itself once the
            // keyring is unlocked some other way.
            StatusHUDController::Action unlock;
            unlock.title = copy.text(QStringLiteral("解锁密钥环"), QStringLiteral("Unlock the keyring"));
            unlock.handler = [service] {
                if (service)
                    service->askToUnlockKeyring();
            };
            tell(copy.text(QStringLiteral("密钥环已锁定"), QStringLiteral("Keyring locked")),
                copy.text(QStringLiteral("你的账号保存在密钥环中。解锁密钥环后 Venkal 会恢复你的账号，其间不会丢失任何内容。"),
                    QStringLiteral("Your account is kept in the keyring. Unlock the keyring and Venkal gets your account back; "
                                   "nothing is lost meanwhile.")),
                true, std::move(unlock));
        } else
            tell(copy.text(QStringLiteral("密钥环没有响应"), QStringLiteral("Keyring not answering")),
                copy.text(QStringLiteral("Venkal 正在等待密钥环，以恢复你的账号。"),
                    QStringLiteral("Venkal is waiting for the keyring to get your account back.")),
                true);
    });
    connect(&auth, &FirebaseAuthService::storedSessionWaitEnded, this, [this](bool restored) {
        account().setIsWaitingForKeyring(false);
        const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
        if (restored) {
            m_runtimeStatus->setStatusMessage(copy.text(QStringLiteral("你的账号已恢复。"), QStringLiteral("Your account is back.")));
            // The card that asked for the unlock has done its work.
            const std::optional<StatusHUDController::Presentation>& shown = statusHUD().currentPresentation();
            if (shown && shown->title == copy.text(QStringLiteral("密钥环已锁定"), QStringLiteral("Keyring locked")))
                statusHUD().hide(StatusHUDController::DismissReason::replaced);
        }
    });
    // Once, until a keyring keeps the session again: without a secret service every start
    // begins a new guest session (the person's data goes with it, see GuestDataSuccession).
    const QString toldKey = QStringLiteral("venkal.account.no-keyring-notice.v1");
    connect(&auth, &FirebaseAuthService::sessionSaveAnswered, this, [this, tell, toldKey](int status) {
        const std::shared_ptr<UserDefaults>& defaults = m_environment.defaults;
        if (status == 0) {
            defaults->remove(toldKey);
            return;
        }
        if (status != kSecretStoreUnavailableStatus || defaults->boolValue(toldKey))
            return;
        defaults->set(toldKey, true);
        const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
        tell(copy.text(QStringLiteral("没有运行中的密钥环"), QStringLiteral("No keyring is running")),
            copy.text(QStringLiteral("Venkal 无法在两次启动之间保留你的会话。你的历史记录、词典和助手仍保留在这台电脑上。"),
                QStringLiteral("Venkal cannot keep your session from one start to the next. Your history, dictionary and "
                               "assistants stay with you on this computer.")),
            true);
    });
}

bool AppState::isDictationUnderway() const
{
    return m_isRecording || m_recording->recordingStartupID() || m_recording->session() || m_recording->voiceProcessingTaskID();
}

QCoro::Task<Result<QString, IdentityOperationError>> AppState::currentFirebaseIDToken(bool forceRefresh)
{
    return m_idTokenFront->currentFirebaseIDToken(forceRefresh);
}

QCoro::Task<Result<QString, IdentityOperationError>> AppState::refreshRejectedFirebaseIDToken(QString rejected)
{
    return m_idTokenFront->refreshRejectedFirebaseIDToken(std::move(rejected));
}

QCoro::Task<bool> AppState::signInToFirebaseWithGoogleInteractively(QString source)
{
    return m_signInFlows->signInToFirebaseWithGoogleInteractively(std::move(source));
}

QCoro::Task<bool> AppState::signInToFirebaseWithAppleInteractively(QString source)
{
    return m_signInFlows->signInToFirebaseWithAppleInteractively(std::move(source));
}

QCoro::Task<bool> AppState::continueWithAnonymousFirebaseSession(QString source)
{
    return m_signInFlows->continueWithAnonymousFirebaseSession(std::move(source));
}

void AppState::signOutFromFirebase()
{
    m_signInFlows->signOutFromFirebase();
}

QCoro::Task<bool> AppState::prepareOnboardingLiveDemo()
{
    return m_signInFlows->prepareOnboardingLiveDemo();
}

void AppState::cancelFirebaseSignIn()
{
    m_signInFlows->cancelInteractiveSignIn();
}

} // namespace venkal
