#pragma once

#include "account/signin/firebase_auth_service.h"
#include "account/signin/firebase_authenticated_user.h"
#include "account/signin/identity_operation_error.h"
#include "account/admission/broker/suspended_caller.h"
#include "app/analytics/analytics_service.h"
#include "app/errors/app_error_details.h"
#include "app/localization/interface_language.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace venkal {

class HubAccountState;

// The window a provider sign-in is presented on: the application's focused window while it is
// shown, else the first visible top-level window in the application's window order; none
// when every window is hidden.
QWindow* findPresentingWindow();

// The hub's account operations that the user starts: the interactive Google and Apple sign-ins,
// continuing as a guest, signing out back to a guest account and making sure onboarding's live
// demo has an account.
//
// One sign-in at a time: the three sign-in flags of the account state keep a second one out,
// and a guest continuation started while another guest sign-in runs joins it silently. Every
// operation answers whether it ended with the account it was after, and never fails. Failures
// are reported in a fixed order: the status message, the diagnostic text (internal test mode
// only), the analytics event, then the error-center entry and the status HUD's error.
//
// GUI thread only. The operations suspend only inside the sign-in service; when the flows are
// destroyed meanwhile, a late result touches nothing and the operation answers false.
class HubSignInFlows : public QObject {
    Q_OBJECT

public:
    using UserResult = FirebaseAuthService::UserResult;

    // What the flows ask of the rest of the hub, named as the hub's own operations.
    class Host {
    public:
        virtual ~Host() = default;

        // ---- The sign-in service

        // The provider sign-ins, presented on the given window. Cancelling `browserCancellation`
        // ends a Google sign-in still waiting for the browser as the user's cancel.
        virtual QCoro::Task<UserResult> signInWithGoogle(
            QPointer<QWindow> presentingWindow, CancellationToken browserCancellation)
            = 0;
        virtual QCoro::Task<UserResult> signInWithApple(QPointer<QWindow> presentingWindow) = 0;
        // The current account, or a guest account shared with concurrent callers.
        virtual QCoro::Task<UserResult> signInAnonymouslyIfNeeded() = 0;
        virtual Result<Done, IdentityOperationError> signOut() = 0;
        virtual std::optional<FirebaseAuthenticatedUser> currentUser() const = 0;

        // ---- The hub

        // The account change; applying the account the hub already has changes nothing.
        virtual void handleFirebaseSessionChange(const std::optional<FirebaseAuthenticatedUser>& user) = 0;
        // The one-line status message.
        virtual void setStatusMessage(const QString& message) = 0;
        virtual InterfaceLanguage interfaceLanguage() const = 0;
        virtual bool isInternalTestMode() const = 0;
        virtual void logEvent(const QString& name, const AnalyticsParameters& parameters) = 0;
        // An entry at the front of the in-app error center.
        virtual void recordAppError(const QString& title, const QString& detail, const QString& area,
            const std::optional<AppErrorDetails>& error, const QHash<QString, QString>& context)
            = 0;
        // The status HUD's error presentation with this title and detail, hidden after the delay.
        virtual void presentStatusHUDError(const QString& title, const QString& detail, double autoHideAfterSeconds)
            = 0;
        // The window to present a provider sign-in on (`findPresentingWindow()` for the hub).
        virtual QWindow* presentingWindow() = 0;
    };

    // How long the status HUD shows a sign-in failure.
    static constexpr double errorHUDAutoHideSeconds = 2.6;
    // How long a Google sign-in waits for the user in the browser before it ends as cancelled:
    // the browser never tells of a tab the user closed.
    static constexpr std::chrono::milliseconds standardBrowserSignInTimeout { 10 * 60 * 1000 };

    HubSignInFlows(HubAccountState& account, Host& host, LocalizedTextLookup catalog = {}, QObject* parent = nullptr);
    ~HubSignInFlows() override;

    // The application's information entry "VenkalSupportsAppleSignIn" as a Boolean; false when
    // it is missing or not a Boolean.
    static bool isAppleSignInSupportedInCurrentBuild();

    // `source` is the surface that asked ("settings", "onboarding", ...), logged as "surface".
    // True when an account is signed in at the end.
    QCoro::Task<bool> signInToFirebaseWithGoogleInteractively(QString source);
    QCoro::Task<bool> signInToFirebaseWithAppleInteractively(QString source);
    // True when a guest account is signed in at the end.
    QCoro::Task<bool> continueWithAnonymousFirebaseSession(QString source);
    // The sign-out button: starts the sign-out back to guest mode and forgets its answer. The
    // task holds the flows weakly.
    void signOutFromFirebase();
    // Signs a Google or Apple account out and a fresh guest account in; with no account or a
    // guest account, a guest continuation. True when the hub ends in guest mode.
    QCoro::Task<bool> signOutFromFirebaseAndReturnToGuestMode();
    // True when an account exists at the end; makes a guest account when there is none.
    QCoro::Task<bool> prepareOnboardingLiveDemo();

    // The sign-in dialog's cancel: a Google sign-in still waiting for the browser ends as the
    // user's cancel ("Sign-in was canceled."). Nothing happens when none waits. A new interactive
    // sign-in, a sign-out and the time-out end such a sign-in the same way before they go on.
    void cancelInteractiveSignIn();
    void setBrowserSignInTimeout(std::chrono::milliseconds timeout) { m_browserSignInTimeout = timeout; }

private:
    enum class Provider { google, apple };

    // The Google sign-in of this flows object while it runs: the cancellation the browser step
    // listens to, its time-out, and whoever waits for the sign-in's end.
    struct BrowserSignIn {
        CancellationToken cancellation;
        std::shared_ptr<QTimer> timeout;
        std::vector<std::shared_ptr<SuspendedCaller<bool>>> endWaiters;
    };
    // Cancels the running Google sign-in and waits until its flow has ended; false when the
    // flows went away meanwhile.
    QCoro::Task<bool> endBrowserSignIn();
    void finishBrowserSignIn(bool flowsExist);

    QCoro::Task<bool> signInInteractively(Provider provider, QString source);
    static QCoro::Task<void> runSignOut(QPointer<HubSignInFlows> flows);

    QString localized(const QString& english, const QString& chinese) const;
    QString userMessage(const IdentityOperationError& error) const;
    void setDebugDetails(const IdentityOperationError& error, const QString& message);
    // The error-center entry and the status HUD's error, in this order.
    void presentErrorHUD(const QString& title, const QString& message, const IdentityOperationError& error);
    // The whole failure report: status message, diagnostic text, the event when there is one,
    // then (unless left out) the error-center entry and the status HUD's error.
    void reportFailure(const QString& title, const IdentityOperationError& error,
        const std::optional<std::pair<QString, AnalyticsParameters>>& event, bool presentsError);

    HubAccountState& m_account;
    Host& m_host;
    LocalizedTextLookup m_catalog;
    std::optional<BrowserSignIn> m_browserSignIn;
    std::chrono::milliseconds m_browserSignInTimeout = standardBrowserSignInTimeout;
};

} // namespace venkal
