#include "app/account/hub_sign_in_flows.h"

#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_error_code.h"
#include "app/errors/firebase_auth_debug_details.h"
#include "app/localization/venkal_copy.h"
#include "platform/system/process/info_dictionary.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QTimer>

namespace venkal {
namespace {

const QString authArea = QStringLiteral("auth");

std::optional<AnalyticsValue> value(const QString& text)
{
    return AnalyticsValue(text);
}

FirebaseAuthServiceError::Language serviceLanguage(InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    using Script = FirebaseAuthServiceError::Language::Script;
    FirebaseAuthServiceError::Language result;
    switch (language) {
    case InterfaceLanguage::english:
        result.script = Script::english;
        break;
    case InterfaceLanguage::chinese:
        result.script = Script::chinese;
        break;
    default:
        result.script = Script::catalog;
        // The hook answers with the exact entry, else the first template that renders.
        if (catalog)
            result.exactEntry = [catalog, language](const QString& english) { return catalog(english, language); };
        break;
    }
    return result;
}

} // namespace

QWindow* findPresentingWindow()
{
    QWindow* focused = QGuiApplication::focusWindow();
    if (focused && focused->isVisible())
        return focused;
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->isVisible())
            return window;
    }
    return nullptr;
}

HubSignInFlows::HubSignInFlows(HubAccountState& account, Host& host, LocalizedTextLookup catalog, QObject* parent)
    : QObject(parent), m_account(account), m_host(host), m_catalog(std::move(catalog))
{ }

HubSignInFlows::~HubSignInFlows()
{
    // The browser step ends too: nobody is left to hear of its result.
    if (m_browserSignIn)
        m_browserSignIn->cancellation.cancel();
    finishBrowserSignIn(false);
}

void HubSignInFlows::cancelInteractiveSignIn()
{
    if (m_browserSignIn)
        m_browserSignIn->cancellation.cancel();
}

QCoro::Task<bool> HubSignInFlows::endBrowserSignIn()
{
    const QPointer<HubSignInFlows> alive(this);
    auto ended = SuspendedCaller<bool>::make();
    m_browserSignIn->endWaiters.push_back(ended);
    m_browserSignIn->cancellation.cancel();
    auto waiting = ended->wait();
    const bool flowsExist = co_await waiting;
    co_return flowsExist && alive;
}

void HubSignInFlows::finishBrowserSignIn(bool flowsExist)
{
    if (!m_browserSignIn)
        return;
    // Resumed from the event loop: by then the ended flow has made its report and cleared its flag.
    const BrowserSignIn ended = std::move(*m_browserSignIn);
    m_browserSignIn.reset();
    if (ended.timeout)
        ended.timeout->stop();
    for (const auto& waiter : ended.endWaiters)
        waiter->resume(flowsExist);
}

bool HubSignInFlows::isAppleSignInSupportedInCurrentBuild()
{
    return InfoDictionary::main().boolean(QStringLiteral("VenkalSupportsAppleSignIn")).value_or(false);
}

QString HubSignInFlows::localized(const QString& english, const QString& chinese) const
{
    return VenkalCopy(m_host.interfaceLanguage(), m_catalog).text(chinese, english);
}

QString HubSignInFlows::userMessage(const IdentityOperationError& error) const
{
    if (const auto& serviceError = error.serviceError())
        return serviceError->message(serviceLanguage(m_host.interfaceLanguage(), m_catalog));
    return error.localizedDescription();
}

void HubSignInFlows::setDebugDetails(const IdentityOperationError& error, const QString& message)
{
    if (m_host.isInternalTestMode())
        m_account.setFirebaseAuthDebugMessage(firebaseAuthDebugDetails(error, message));
}

void HubSignInFlows::presentErrorHUD(const QString& title, const QString& message, const IdentityOperationError& error)
{
    m_host.recordAppError(title, message, authArea, appErrorDetails(error, message), {});
    m_host.presentStatusHUDError(title, message, errorHUDAutoHideSeconds);
}

void HubSignInFlows::reportFailure(const QString& title, const IdentityOperationError& error,
    const std::optional<std::pair<QString, AnalyticsParameters>>& event, bool presentsError)
{
    const QString message = userMessage(error);
    m_host.setStatusMessage(message);
    setDebugDetails(error, message);
    if (event)
        m_host.logEvent(event->first, event->second);
    if (presentsError)
        presentErrorHUD(title, message, error);
}

QCoro::Task<bool> HubSignInFlows::signInToFirebaseWithGoogleInteractively(QString source)
{
    auto signIn = signInInteractively(Provider::google, std::move(source));
    co_return co_await std::move(signIn);
}

QCoro::Task<bool> HubSignInFlows::signInToFirebaseWithAppleInteractively(QString source)
{
    if (!isAppleSignInSupportedInCurrentBuild()) {
        const QString message = localized(
            QStringLiteral(
                "Apple sign-in isn't available in this direct-download build yet. Please use Google sign-in."),
            QStringLiteral("当前官网版暂不支持 Apple 登录，请先使用 Google 登录。"));
        m_host.setStatusMessage(message);
        m_host.logEvent(QStringLiteral("firebase_sign_in_done"),
            { { QStringLiteral("provider"), value(QStringLiteral("apple")) },
                { QStringLiteral("surface"), value(source) },
                { QStringLiteral("result"), value(QStringLiteral("unsupported_build")) } });
        const auto error = IdentityOperationError::service(
            FirebaseAuthServiceError::withDetail(FirebaseAuthServiceError::Kind::appleSignInFailed, message));
        presentErrorHUD(localized(QStringLiteral("Apple sign-in unavailable."), QStringLiteral("Apple 登录暂不可用")),
            message, error);
        co_return false;
    }
    auto signIn = signInInteractively(Provider::apple, std::move(source));
    co_return co_await std::move(signIn);
}

QCoro::Task<bool> HubSignInFlows::signInInteractively(Provider provider, QString source)
{
    const bool google = provider == Provider::google;
    const QString providerName = google ? QStringLiteral("google") : QStringLiteral("apple");

    // The configuration is judged before the running sign-in, so that a build without one
    // always says so.
    const FirebaseAuthAvailability availability = m_account.firebaseAuthAvailability();
    if (!availability.isConfigured()) {
        const QString title = google
            ? localized(QStringLiteral("Google sign-in unavailable."), QStringLiteral("Google 登录不可用"))
            : localized(QStringLiteral("Apple sign-in unavailable."), QStringLiteral("Apple 登录不可用"));
        reportFailure(title, IdentityOperationError::service(FirebaseAuthServiceError::unavailable(availability)),
            std::nullopt, true);
        co_return false;
    }
    // A Google sign-in still waiting for the browser is most likely one the user gave up on (a
    // closed tab is never reported): this sign-in replaces it.
    if (m_browserSignIn) {
        auto ending = endBrowserSignIn();
        if (!co_await ending)
            co_return false;
    }
    if (m_account.isSigningInToFirebase())
        co_return false;

    QPointer<QWindow> window = m_host.presentingWindow();
    if (!window) {
        reportFailure(localized(QStringLiteral("Couldn't start sign-in."), QStringLiteral("无法开始登录")),
            IdentityOperationError::service(
                FirebaseAuthServiceError::plain(FirebaseAuthServiceError::Kind::missingPresentingWindow)),
            std::nullopt, true);
        co_return false;
    }

    // Nothing above suspends: no other sign-in can start between the check and the flag.
    const auto setFlag = [this, google](bool running) {
        if (google)
            m_account.setIsSigningInWithGoogle(running);
        else
            m_account.setIsSigningInWithApple(running);
    };
    setFlag(true);
    m_account.setFirebaseAuthDebugMessage(QString());
    m_host.setStatusMessage(google
            ? localized(QStringLiteral("Opening Google sign-in..."), QStringLiteral("正在打开 Google 登录..."))
            : localized(QStringLiteral("Opening Apple sign-in..."), QStringLiteral("正在打开 Apple 登录...")));
    m_host.logEvent(QStringLiteral("firebase_sign_in_start"),
        { { QStringLiteral("provider"), value(providerName) }, { QStringLiteral("surface"), value(source) } });

    if (google) {
        m_browserSignIn.emplace();
        m_browserSignIn->timeout = std::make_shared<QTimer>();
        m_browserSignIn->timeout->setSingleShot(true);
        QObject::connect(m_browserSignIn->timeout.get(), &QTimer::timeout, this, [this] { cancelInteractiveSignIn(); });
        m_browserSignIn->timeout->start(m_browserSignInTimeout);
    }
    const CancellationToken browserCancellation = google ? m_browserSignIn->cancellation : CancellationToken();

    const QPointer<HubSignInFlows> alive(this);
    // Named rather than awaited inside the conditional: the compiler mishandles the lifetime of a
    // conditional temporary across a suspension.
    QCoro::Task<UserResult> providerSignIn
        = google ? m_host.signInWithGoogle(window, browserCancellation) : m_host.signInWithApple(window);
    UserResult result = co_await providerSignIn;
    window.clear();
    if (!alive)
        co_return false;
    finishBrowserSignIn(true);

    if (result) {
        const FirebaseAuthenticatedUser user = result.value();
        m_host.handleFirebaseSessionChange(user);
        m_account.setFirebaseAuthDebugMessage(QString());
        const QString label = user.email ? *user.email
            : user.displayName           ? *user.displayName
                               : localized(QStringLiteral("Connected account"), QStringLiteral("已连接账号"));
        m_host.setStatusMessage(localized(QStringLiteral("Signed in as ") + label + QLatin1Char('.'),
            QStringLiteral("已登录 ") + label + QStringLiteral("。")));
        m_host.logEvent(QStringLiteral("firebase_sign_in_done"),
            { { QStringLiteral("provider"), value(providerName) }, { QStringLiteral("surface"), value(source) },
                { QStringLiteral("result"), value(QStringLiteral("success")) } });
        setFlag(false);
        co_return true;
    }

    const IdentityOperationError& error = result.error();
    // A sign-in the user cancelled is only noted: nothing went wrong that needs reporting.
    const bool userCancelled = error.isServiceError(FirebaseAuthServiceError::Kind::canceled);
    const QString title = google
        ? localized(QStringLiteral("Google sign-in failed."), QStringLiteral("Google 登录失败"))
        : localized(QStringLiteral("Apple sign-in failed."), QStringLiteral("Apple 登录失败"));
    reportFailure(title, error,
        std::pair { QStringLiteral("firebase_sign_in_done"),
            AnalyticsParameters { { QStringLiteral("provider"), value(providerName) },
                { QStringLiteral("surface"), value(source) },
                { QStringLiteral("result"), value(QStringLiteral("failure")) },
                { QStringLiteral("error_code"), value(analyticsErrorCode(error)) } } },
        !userCancelled);
    setFlag(false);
    co_return false;
}

QCoro::Task<bool> HubSignInFlows::continueWithAnonymousFirebaseSession(QString source)
{
    const FirebaseAuthAvailability availability = m_account.firebaseAuthAvailability();
    if (!availability.isConfigured()) {
        m_account.setGuestSignInFailed(true);
        reportFailure(localized(QStringLiteral("Guest mode unavailable."), QStringLiteral("匿名登录不可用")),
            IdentityOperationError::service(FirebaseAuthServiceError::unavailable(availability)), std::nullopt, true);
        co_return false;
    }
    if (m_account.isSigningInWithGoogle() || m_account.isSigningInWithApple())
        co_return false;
    if (m_account.isEstablishingAnonymousSession()) {
        // Joins the guest sign-in in flight; its owner reports and clears the flag.
        const UserResult joined = co_await m_host.signInAnonymouslyIfNeeded();
        co_return joined.hasValue();
    }

    const QUuid generation = m_account.agentAccountGeneration();
    m_account.setIsEstablishingAnonymousSession(true);
    m_account.setGuestSignInFailed(false);
    m_account.setFirebaseAuthDebugMessage(QString());
    m_host.setStatusMessage(
        localized(QStringLiteral("Switching to guest mode..."), QStringLiteral("正在进入访客模式...")));
    m_host.logEvent(QStringLiteral("firebase_guest_start"), { { QStringLiteral("surface"), value(source) } });

    const QPointer<HubSignInFlows> alive(this);
    const UserResult result = co_await m_host.signInAnonymouslyIfNeeded();
    if (!alive)
        co_return false;

    std::optional<IdentityOperationError> failure;
    if (result) {
        const FirebaseAuthenticatedUser& user = result.value();
        const auto current = m_host.currentUser();
        // An account that arrives after the account changed, or that is no longer the
        // service's, belongs to nobody: the attempt ends as a cancellation.
        if (m_account.agentAccountGeneration() == generation && current && current->uid == user.uid) {
            if (m_account.firebaseAuthenticatedUser() != user)
                m_host.handleFirebaseSessionChange(user);
            m_account.setFirebaseAuthDebugMessage(QString());
            m_host.setStatusMessage(
                localized(QStringLiteral("Guest mode is ready."), QStringLiteral("已进入访客模式。")));
            m_host.logEvent(QStringLiteral("firebase_guest_done"),
                { { QStringLiteral("result"), value(QStringLiteral("success")) },
                    { QStringLiteral("surface"), value(source) } });
            m_account.setIsEstablishingAnonymousSession(false);
            co_return true;
        }
        failure = IdentityOperationError::cancelled();
    } else {
        failure = result.error();
    }

    if (m_account.agentAccountGeneration() == generation && !failure->isCancellation()) {
        m_account.setGuestSignInFailed(true);
        reportFailure(localized(QStringLiteral("Guest mode failed."), QStringLiteral("匿名登录失败")), *failure,
            std::pair { QStringLiteral("firebase_guest_done"),
                AnalyticsParameters { { QStringLiteral("result"), value(QStringLiteral("failure")) },
                    { QStringLiteral("surface"), value(source) },
                    { QStringLiteral("error_code"), value(analyticsErrorCode(*failure)) } } },
            true);
    }
    m_account.setIsEstablishingAnonymousSession(false);
    co_return false;
}

void HubSignInFlows::signOutFromFirebase()
{
    // Posted to the flows themselves: when they are gone before the event loop comes round,
    // nothing runs.
    QMetaObject::invokeMethod(
        this, [this] { runSignOut(QPointer<HubSignInFlows>(this)); }, Qt::QueuedConnection);
}

QCoro::Task<void> HubSignInFlows::runSignOut(QPointer<HubSignInFlows> flows)
{
    if (!flows)
        co_return;
    co_await flows->signOutFromFirebaseAndReturnToGuestMode();
}

QCoro::Task<bool> HubSignInFlows::signOutFromFirebaseAndReturnToGuestMode()
{
    const FirebaseAuthAvailability availability = m_account.firebaseAuthAvailability();
    if (!availability.isConfigured()) {
        m_host.setStatusMessage(
            userMessage(IdentityOperationError::service(FirebaseAuthServiceError::unavailable(availability))));
        co_return false;
    }
    // A Google sign-in still waiting for the browser would keep the sign-out out for good.
    if (m_browserSignIn) {
        auto ending = endBrowserSignIn();
        if (!co_await ending)
            co_return false;
    }
    const auto& user = m_account.firebaseAuthenticatedUser();
    if (!user || user->isAnonymous) {
        auto guest = continueWithAnonymousFirebaseSession(QStringLiteral("sign_out"));
        co_return co_await std::move(guest);
    }
    if (m_account.isSigningInToFirebase())
        co_return false;

    const QString failureTitle = localized(QStringLiteral("Sign-out failed."), QStringLiteral("退出登录失败"));
    const auto failureEvent = [](const IdentityOperationError& error) {
        return std::pair { QStringLiteral("firebase_sign_out_done"),
            AnalyticsParameters { { QStringLiteral("result"), value(QStringLiteral("failure")) },
                { QStringLiteral("error_code"), value(analyticsErrorCode(error)) } } };
    };

    m_account.setIsEstablishingAnonymousSession(true);
    m_account.setFirebaseAuthDebugMessage(QString());
    m_host.setStatusMessage(localized(QStringLiteral("Signing out and switching to guest mode..."),
        QStringLiteral("正在退出账号并切换到访客模式...")));

    const auto signedOut = m_host.signOut();
    if (!signedOut) {
        // No guest sign-in after a failed sign-out: it would join whatever the service kept.
        reportFailure(failureTitle, signedOut.error(), failureEvent(signedOut.error()), true);
        m_account.setIsEstablishingAnonymousSession(false);
        co_return false;
    }

    const QPointer<HubSignInFlows> alive(this);
    const UserResult guest = co_await m_host.signInAnonymouslyIfNeeded();
    if (!alive)
        co_return false;
    if (!guest) {
        reportFailure(failureTitle, guest.error(), failureEvent(guest.error()), true);
        m_account.setIsEstablishingAnonymousSession(false);
        co_return false;
    }

    m_host.handleFirebaseSessionChange(guest.value());
    m_account.setFirebaseAuthDebugMessage(QString());
    m_host.setStatusMessage(
        localized(QStringLiteral("Signed out. Guest mode is active."), QStringLiteral("已退出账号，当前为访客模式。")));
    m_host.logEvent(QStringLiteral("firebase_sign_out_done"),
        { { QStringLiteral("result"), value(QStringLiteral("success")) },
            { QStringLiteral("auth_state"), value(QStringLiteral("guest")) } });
    m_account.setIsEstablishingAnonymousSession(false);
    co_return true;
}

QCoro::Task<bool> HubSignInFlows::prepareOnboardingLiveDemo()
{
    if (m_account.firebaseAuthenticatedUser())
        co_return true;
    auto guest = continueWithAnonymousFirebaseSession(QStringLiteral("onboarding_live_demo"));
    co_return co_await std::move(guest);
}

} // namespace venkal

#include "moc_hub_sign_in_flows.cpp"
