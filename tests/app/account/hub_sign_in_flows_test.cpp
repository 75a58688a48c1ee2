#include "app/account/hub_sign_in_flows.h"

#include "account/admission/broker/suspended_caller.h"
#include "app/account/hub_account_state.h"
#include "platform/system/process/info_dictionary.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStringList>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

// Readable failure messages for the texts and logs compared below.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
static void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << "\n  " << texts.join(QStringLiteral("\n  ")).toStdString();
}

namespace venkal {
namespace {

using UserResult = HubSignInFlows::UserResult;
using Caller = SuspendedCaller<UserResult>;
using ErrorKind = FirebaseAuthServiceError::Kind;

FirebaseAuthenticatedUser flowsAccount(const QString& uid, std::optional<QString> email = std::nullopt,
    std::optional<QString> displayName = std::nullopt, bool isAnonymous = false)
{
    return { uid, std::move(email), std::move(displayName), isAnonymous };
}

FirebaseAuthenticatedUser flowsGuest(const QString& uid)
{
    return flowsAccount(uid, std::nullopt, std::nullopt, true);
}

IdentityOperationError serviceError(ErrorKind kind, const QString& detail = {})
{
    return IdentityOperationError::service(FirebaseAuthServiceError::withDetail(kind, detail));
}

UserResult failed(IdentityOperationError error)
{
    return Unexpected { std::move(error) };
}

QString englishMessage(ErrorKind kind, const QString& detail = {})
{
    return FirebaseAuthServiceError::withDetail(kind, detail).englishMessage();
}

const QString missingConfigurationMessage
    = FirebaseAuthServiceError::unavailable(FirebaseAuthAvailability::missingConfiguration()).englishMessage();

// The hub as the flows see it. Everything the flows show or log goes into one ordered log;
// every sign-in of the service waits until the test hands it a result.
class ScriptedFlowsHost final : public HubSignInFlows::Host {
public:
    explicit ScriptedFlowsHost(HubAccountState& account) : m_account(account) { }

    // As the service does, a browser sign-in cancelled while it waits ends as the user's cancel.
    QCoro::Task<UserResult> signInWithGoogle(
        QPointer<QWindow> presentingWindow, CancellationToken browserCancellation) override
    {
        serviceCalls << QStringLiteral("google");
        windowsGiven.push_back(presentingWindow.data());
        auto awaiter = suspend(google);
        const std::shared_ptr<Caller> call = google.back();
        auto registration = browserCancellation.onCancel([this, call] {
            if (call->resume(failed(serviceError(ErrorKind::canceled))))
                ++browserCancels;
        });
        co_return co_await awaiter;
    }
    QCoro::Task<UserResult> signInWithApple(QPointer<QWindow> presentingWindow) override
    {
        serviceCalls << QStringLiteral("apple");
        windowsGiven.push_back(presentingWindow.data());
        co_return co_await suspend(apple);
    }
    QCoro::Task<UserResult> signInAnonymouslyIfNeeded() override
    {
        serviceCalls << QStringLiteral("anonymous");
        co_return co_await suspend(anonymous);
    }
    Result<Done, IdentityOperationError> signOut() override
    {
        serviceCalls << QStringLiteral("signOut");
        if (signOutError)
            return Unexpected { *signOutError };
        // The service publishes the signed-out state at once.
        handleFirebaseSessionChange(std::nullopt);
        return Done {};
    }
    std::optional<FirebaseAuthenticatedUser> currentUser() const override { return serviceUser; }

    void handleFirebaseSessionChange(const std::optional<FirebaseAuthenticatedUser>& user) override
    {
        log << QStringLiteral("session:") + (user ? user->uid : QStringLiteral("none"));
        m_account.setFirebaseAuthenticatedUser(user);
    }
    void setStatusMessage(const QString& message) override { log << QStringLiteral("status:") + message; }
    InterfaceLanguage interfaceLanguage() const override { return language; }
    bool isInternalTestMode() const override { return internalTestMode; }
    void logEvent(const QString& name, const AnalyticsParameters& parameters) override
    {
        QStringList pairs;
        for (const auto& [key, value] : parameters)
            pairs << key + QLatin1Char('=') + (value ? value->text : QStringLiteral("<none>"));
        log << QStringLiteral("event:") + name + QLatin1Char(' ') + pairs.join(QLatin1Char(' '));
    }
    void recordAppError(const QString& title, const QString& detail, const QString& area,
        const std::optional<AppErrorDetails>& error, const QHash<QString, QString>& context) override
    {
        log << QStringLiteral("error:%1|%2|%3").arg(title, detail, area);
        errorDetails.push_back(error);
        errorContexts.push_back(context);
    }
    void presentStatusHUDError(const QString& title, const QString& detail, double autoHideAfterSeconds) override
    {
        log << QStringLiteral("hud:%1|%2|%3").arg(title, detail).arg(autoHideAfterSeconds);
    }
    QWindow* presentingWindow() override
    {
        ++windowLookups;
        return window;
    }

    // Hands the result to every call of the kind that is still waiting.
    static void resolve(std::vector<std::shared_ptr<Caller>>& calls, const UserResult& result)
    {
        for (const auto& call : calls)
            call->resume(result);
    }

    int browserCancels = 0; // browser sign-ins ended by a cancel
    QStringList log;
    QStringList serviceCalls;
    std::vector<std::optional<AppErrorDetails>> errorDetails;
    std::vector<QHash<QString, QString>> errorContexts;
    std::vector<QWindow*> windowsGiven;
    std::vector<std::shared_ptr<Caller>> google;
    std::vector<std::shared_ptr<Caller>> apple;
    std::vector<std::shared_ptr<Caller>> anonymous;
    std::optional<IdentityOperationError> signOutError;
    std::optional<FirebaseAuthenticatedUser> serviceUser;
    InterfaceLanguage language = InterfaceLanguage::english;
    bool internalTestMode = true;
    QWindow* window = nullptr;
    int windowLookups = 0;

private:
    static SuspendedCaller<UserResult>::Awaiter suspend(std::vector<std::shared_ptr<Caller>>& calls)
    {
        calls.push_back(Caller::make());
        return calls.back()->wait();
    }

    HubAccountState& m_account;
};

// A configured hub section with its own host and flows, for table rows that share nothing.
struct FreshFlows {
    explicit FreshFlows(QWindow& window)
    {
        state.setFirebaseAuthAvailability(FirebaseAuthAvailability::configured());
        host.window = &window;
    }
    HubAccountState state;
    ScriptedFlowsHost host { state };
    HubSignInFlows flows { state, host };
};

class HubSignInFlowsTest : public ::testing::Test {
protected:
    HubSignInFlowsTest()
    {
        state.setFirebaseAuthAvailability(FirebaseAuthAvailability::configured());
        host.window = &window;
    }
    ~HubSignInFlowsTest() override { InfoDictionary::setMainForTesting(std::nullopt); }

    static void setAppleSupport(std::optional<QVariant> value)
    {
        QVariantMap values;
        if (value)
            values.insert(QStringLiteral("VenkalSupportsAppleSignIn"), *value);
        InfoDictionary::setMainForTesting(values);
    }

    QCoro::Task<bool> interactive(bool google, const QString& source = QStringLiteral("settings"))
    {
        return google ? flows.signInToFirebaseWithGoogleInteractively(source)
                      : flows.signInToFirebaseWithAppleInteractively(source);
    }

    std::vector<std::shared_ptr<Caller>>& providerCalls(bool google) { return google ? host.google : host.apple; }

    QWindow window;
    HubAccountState state;
    ScriptedFlowsHost host { state };
    HubSignInFlows flows { state, host };
};

// ---- Interactive Google and Apple sign-in

struct InteractiveFailureCase {
    const char* name;
    bool google;
    std::function<void(HubAccountState&, ScriptedFlowsHost&)> setUp;
    // The provider's answer; none when the flow must end before asking.
    std::optional<IdentityOperationError> providerError;
    QStringList expectedLog;
    bool debugFilled;
};

TEST_F(HubSignInFlowsTest, InteractiveFailuresReportInOrderAndClearTheFlag)
{
    const auto unconfigured = [](HubAccountState& state, ScriptedFlowsHost&) {
        state.setFirebaseAuthAvailability(FirebaseAuthAvailability::missingConfiguration());
    };
    const QString start = QStringLiteral("event:firebase_sign_in_start provider=%1 surface=settings");
    const QString done
        = QStringLiteral("event:firebase_sign_in_done error_code=%1 provider=%2 result=failure surface=settings");
    const QString noWindow = englishMessage(ErrorKind::missingPresentingWindow);
    const QString cancelled = englishMessage(ErrorKind::canceled);
    const QString googleFailed = englishMessage(ErrorKind::googleSignInFailed);
    const QString exchangeFailed = englishMessage(ErrorKind::firebaseCredentialExchangeFailed);

    const std::vector<InteractiveFailureCase> cases {
        { "google unconfigured", true, unconfigured, std::nullopt,
            { "status:" + missingConfigurationMessage,
                "error:Google sign-in unavailable.|" + missingConfigurationMessage + "|auth",
                "hud:Google sign-in unavailable.|" + missingConfigurationMessage + "|2.6" },
            true },
        // The configuration is judged before the running sign-in.
        { "apple unconfigured while a guest sign-in runs", false,
            [](HubAccountState& state, ScriptedFlowsHost&) {
                state.setFirebaseAuthAvailability(FirebaseAuthAvailability::missingConfiguration());
                state.setIsEstablishingAnonymousSession(true);
            },
            std::nullopt,
            { "status:" + missingConfigurationMessage,
                "error:Apple sign-in unavailable.|" + missingConfigurationMessage + "|auth",
                "hud:Apple sign-in unavailable.|" + missingConfigurationMessage + "|2.6" },
            true },
        { "google without a window", true, [](HubAccountState&, ScriptedFlowsHost& host) { host.window = nullptr; },
            std::nullopt,
            { "status:" + noWindow, "error:Couldn't start sign-in.|" + noWindow + "|auth",
                "hud:Couldn't start sign-in.|" + noWindow + "|2.6" },
            true },
        { "google cancelled by the user", true, {}, serviceError(ErrorKind::canceled),
            { "status:Opening Google sign-in...", start.arg("google"), "status:" + cancelled,
                done.arg("canceled", "google") },
            true },
        { "google provider failure", true, {}, serviceError(ErrorKind::googleSignInFailed, "denied"),
            { "status:Opening Google sign-in...", start.arg("google"), "status:" + googleFailed,
                done.arg("google_sign_in_failed", "google"), "error:Google sign-in failed.|" + googleFailed + "|auth",
                "hud:Google sign-in failed.|" + googleFailed + "|2.6" },
            true },
        { "apple exchange failure outside internal test mode", false,
            [](HubAccountState&, ScriptedFlowsHost& host) { host.internalTestMode = false; },
            serviceError(ErrorKind::firebaseCredentialExchangeFailed),
            { "status:Opening Apple sign-in...", start.arg("apple"), "status:" + exchangeFailed,
                done.arg("credential_exchange_failed", "apple"),
                "error:Apple sign-in failed.|" + exchangeFailed + "|auth",
                "hud:Apple sign-in failed.|" + exchangeFailed + "|2.6" },
            false },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshFlows fresh(window);
        auto& [state, host, flows] = fresh;
        setAppleSupport(true);
        if (c.setUp)
            c.setUp(state, host);
        const bool wasSigningIn = state.isSigningInToFirebase();

        auto task = c.google ? flows.signInToFirebaseWithGoogleInteractively(QStringLiteral("settings"))
                             : flows.signInToFirebaseWithAppleInteractively(QStringLiteral("settings"));
        auto& calls = c.google ? host.google : host.apple;
        if (c.providerError) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_TRUE(c.google ? state.isSigningInWithGoogle() : state.isSigningInWithApple());
            calls.front()->resume(failed(*c.providerError));
        } else {
            EXPECT_TRUE(calls.empty());
        }

        EXPECT_FALSE(testing::resultOf(task));
        EXPECT_EQ(host.log, c.expectedLog);
        EXPECT_EQ(state.isSigningInToFirebase(), wasSigningIn);
        EXPECT_EQ(!state.firebaseAuthDebugMessage().isEmpty(), c.debugFilled)
            << state.firebaseAuthDebugMessage().toStdString();
        for (const auto& context : host.errorContexts)
            EXPECT_TRUE(context.isEmpty());
    }
}

TEST_F(HubSignInFlowsTest, InteractiveSuccessNamesTheAccountAndAdoptsIt)
{
    struct Case {
        const char* name;
        FirebaseAuthenticatedUser user;
        InterfaceLanguage language;
        QString expectedStatus;
    };
    const std::vector<Case> cases {
        { "e-mail wins over the display name", flowsAccount("u1", "ada@example.com", "Ada"), InterfaceLanguage::english,
            "Signed in as ada@example.com." },
        { "display name without e-mail", flowsAccount("u1", std::nullopt, "Ada"), InterfaceLanguage::english,
            "Signed in as Ada." },
        { "neither", flowsAccount("u1"), InterfaceLanguage::english, "Signed in as Connected account." },
        { "neither, in Chinese", flowsAccount("u1"), InterfaceLanguage::chinese, QStringLiteral("已登录 已连接账号。") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.log.clear();
        host.google.clear();
        host.language = c.language;
        state.setFirebaseAuthDebugMessage(QStringLiteral("left over"));
        QSignalSpy flagChanges(&state, &HubAccountState::isSigningInWithGoogleChanged);

        auto task = flows.signInToFirebaseWithGoogleInteractively(QStringLiteral("onboarding"));
        EXPECT_TRUE(state.isSigningInWithGoogle());
        EXPECT_TRUE(state.firebaseAuthDebugMessage().isEmpty());
        ASSERT_EQ(host.google.size(), 1u);
        EXPECT_EQ(host.windowsGiven.back(), &window);
        host.google.front()->resume(c.user);

        EXPECT_TRUE(testing::resultOf(task));
        ASSERT_EQ(host.log.size(), 5);
        EXPECT_EQ(host.log[2], QStringLiteral("session:u1"));
        EXPECT_EQ(host.log[3], QStringLiteral("status:") + c.expectedStatus);
        EXPECT_EQ(host.log[4],
            QStringLiteral("event:firebase_sign_in_done provider=google result=success surface=onboarding"));
        EXPECT_EQ(state.firebaseAuthenticatedUser(), c.user);
        EXPECT_FALSE(state.isSigningInWithGoogle());
        EXPECT_EQ(flagChanges.count(), 2);
    }
}

TEST_F(HubSignInFlowsTest, CatalogLanguagesAskTheCatalogWithTheEnglishText)
{
    QStringList asked;
    const LocalizedTextLookup catalog
        = [&asked](const QString& english, InterfaceLanguage language) -> std::optional<QString> {
        asked << english;
        if (language != InterfaceLanguage::japanese)
            return std::nullopt;
        if (english == QStringLiteral("Opening Google sign-in..."))
            return QStringLiteral("Googleサインインを開いています...");
        if (english.startsWith(QStringLiteral("Signed in as ")))
            return QStringLiteral("%1 としてサインインしました。").arg(english.mid(13).chopped(1));
        return std::nullopt;
    };
    HubSignInFlows localizedFlows(state, host, catalog);

    for (const auto language : { InterfaceLanguage::japanese, InterfaceLanguage::korean }) {
        host.log.clear();
        host.google.clear();
        host.language = language;
        auto task = localizedFlows.signInToFirebaseWithGoogleInteractively(QStringLiteral("settings"));
        host.google.front()->resume(flowsAccount("u1", "ada@example.com"));
        EXPECT_TRUE(testing::resultOf(task));
        const bool japanese = language == InterfaceLanguage::japanese;
        EXPECT_EQ(host.log.first(),
            japanese ? QStringLiteral("status:Googleサインインを開いています...")
                     : QStringLiteral("status:Opening Google sign-in..."));
        EXPECT_TRUE(host.log.contains(japanese ? QStringLiteral("status:ada@example.com としてサインインしました。")
                                               : QStringLiteral("status:Signed in as ada@example.com.")));
    }
    EXPECT_TRUE(asked.contains(QStringLiteral("Signed in as ada@example.com.")));
}

TEST_F(HubSignInFlowsTest, AppleInABuildWithoutItReportsTheBuildText)
{
    const QString buildText
        = QStringLiteral("Apple sign-in isn't available in this direct-download build yet. Please use Google sign-in.");
    // Missing, and a text where a Boolean belongs: both mean not offered.
    for (const auto& support : { std::optional<QVariant>(), std::optional<QVariant>(QStringLiteral("YES")) }) {
        host.log.clear();
        setAppleSupport(support);
        state.setFirebaseAuthDebugMessage(QStringLiteral("earlier detail"));
        QSignalSpy flagChanges(&state, &HubAccountState::isSigningInWithAppleChanged);

        EXPECT_FALSE(testing::resultOf(flows.signInToFirebaseWithAppleInteractively(QStringLiteral("onboarding"))));
        EXPECT_EQ(host.log,
            QStringList({ "status:" + buildText,
                "event:firebase_sign_in_done provider=apple result=unsupported_build surface=onboarding",
                "error:Apple sign-in unavailable.|" + buildText + "|auth",
                "hud:Apple sign-in unavailable.|" + buildText + "|2.6" }));
        EXPECT_EQ(host.windowLookups, 0);
        EXPECT_TRUE(host.serviceCalls.isEmpty());
        EXPECT_EQ(flagChanges.count(), 0);
        EXPECT_EQ(state.firebaseAuthDebugMessage(), QStringLiteral("earlier detail"));
    }
    // The error-center entry carries the Apple error with the build text as its detail.
    ASSERT_TRUE(host.errorDetails.back() && host.errorDetails.back()->serverDetail);
    EXPECT_TRUE(host.errorDetails.back()->serverDetail->contains(QStringLiteral("stage: apple_sign_in")));
    EXPECT_TRUE(host.errorDetails.back()->serverDetail->contains(buildText));

    host.log.clear();
    host.language = InterfaceLanguage::chinese;
    EXPECT_FALSE(testing::resultOf(flows.signInToFirebaseWithAppleInteractively(QStringLiteral("settings"))));
    EXPECT_TRUE(host.log.first().startsWith(QStringLiteral("status:当前官网版暂不支持 Apple 登录")));
    EXPECT_TRUE(host.log.last().startsWith(QStringLiteral("hud:Apple 登录暂不可用|")));

    // Offered: the flow goes on to its window.
    setAppleSupport(true);
    auto task = flows.signInToFirebaseWithAppleInteractively(QStringLiteral("settings"));
    EXPECT_EQ(host.windowLookups, 1);
    ASSERT_EQ(host.apple.size(), 1u);
    host.apple.front()->resume(failed(serviceError(ErrorKind::canceled)));
    EXPECT_FALSE(testing::resultOf(task));
}

TEST_F(HubSignInFlowsTest, ASecondSignInWhileOneRunsAnswersFalseAndChangesNothing)
{
    setAppleSupport(true);
    // An Apple sign-in and a guest sign-in each keep the others out. (A Google sign-in waiting
    // for the browser is replaced instead: see the next test.)
    struct Running {
        const char* name;
        std::function<QCoro::Task<bool>()> start;
        std::vector<std::shared_ptr<Caller>>& calls;
    };
    const std::vector<Running> running {
        { "apple", [this] { return interactive(false); }, host.apple },
        { "guest", [this] { return flows.continueWithAnonymousFirebaseSession(QStringLiteral("onboarding")); },
            host.anonymous },
    };
    for (const auto& r : running) {
        SCOPED_TRACE(r.name);
        host.google.clear();
        host.apple.clear();
        host.anonymous.clear();
        auto first = r.start();
        ASSERT_EQ(r.calls.size(), 1u);
        const QStringList logBefore = host.log;
        const int lookupsBefore = host.windowLookups;

        EXPECT_FALSE(testing::resultOf(interactive(true)));
        EXPECT_FALSE(testing::resultOf(interactive(false)));
        EXPECT_EQ(host.log, logBefore);
        EXPECT_EQ(host.windowLookups, lookupsBefore);
        EXPECT_EQ(host.google.size() + host.apple.size() + host.anonymous.size(), 1u);
        EXPECT_TRUE(state.isSigningInToFirebase());

        host.serviceUser = flowsGuest("g1");
        r.calls.front()->resume(flowsGuest("g1"));
        EXPECT_TRUE(testing::resultOf(first));
        EXPECT_FALSE(state.isSigningInToFirebase());
    }
}

TEST_F(HubSignInFlowsTest, ABrowserSignInLeftWaitingEndsOnceAsTheUsersCancel)
{
    setAppleSupport(true);
    const QString cancelledEnd = QStringLiteral(
        "event:firebase_sign_in_done error_code=canceled provider=google result=failure surface=settings");
    // What ends the waiting sign-in; a follow-up that then goes on by itself, with the service
    // call it makes and the answer it gets.
    struct Ender {
        const char* name;
        std::function<std::optional<QCoro::Task<bool>>(HubSignInFlows&)> end;
        std::function<std::vector<std::shared_ptr<Caller>>&(ScriptedFlowsHost&)> followUpCalls;
        UserResult followUpAnswer;
    };
    const auto none = [](ScriptedFlowsHost& host) -> std::vector<std::shared_ptr<Caller>>& { return host.anonymous; };
    const std::vector<Ender> enders {
        { "the dialog's cancel",
            [](HubSignInFlows& flows) -> std::optional<QCoro::Task<bool>> {
                flows.cancelInteractiveSignIn();
                flows.cancelInteractiveSignIn(); // a second press changes nothing
                return std::nullopt;
            },
            none, flowsGuest("unused") },
        { "the time-out",
            [](HubSignInFlows&) -> std::optional<QCoro::Task<bool>> { return std::nullopt; }, none,
            flowsGuest("unused") },
        { "a sign-out",
            [](HubSignInFlows& flows) -> std::optional<QCoro::Task<bool>> {
                return flows.signOutFromFirebaseAndReturnToGuestMode();
            },
            none, flowsGuest("g1") },
        { "a new Google sign-in",
            [](HubSignInFlows& flows) -> std::optional<QCoro::Task<bool>> {
                return flows.signInToFirebaseWithGoogleInteractively(QStringLiteral("onboarding"));
            },
            [](ScriptedFlowsHost& host) -> std::vector<std::shared_ptr<Caller>>& { return host.google; },
            flowsAccount("u2", "ada@example.com") },
        { "a new Apple sign-in",
            [](HubSignInFlows& flows) -> std::optional<QCoro::Task<bool>> {
                return flows.signInToFirebaseWithAppleInteractively(QStringLiteral("onboarding"));
            },
            [](ScriptedFlowsHost& host) -> std::vector<std::shared_ptr<Caller>>& { return host.apple; },
            flowsAccount("u3", "ada@example.com") },
    };
    for (const auto& e : enders) {
        SCOPED_TRACE(e.name);
        FreshFlows fresh(window);
        auto& [state, host, flows] = fresh;
        host.serviceUser = flowsGuest("g1");
        // Only the time-out row waits for the time-out.
        flows.setBrowserSignInTimeout(std::string_view(e.name) == "the time-out" ? std::chrono::milliseconds(30)
                                                                                 : std::chrono::hours(1));

        auto waiting = flows.signInToFirebaseWithGoogleInteractively(QStringLiteral("settings"));
        ASSERT_EQ(host.google.size(), 1u);
        EXPECT_TRUE(state.isSigningInWithGoogle());
        auto followUp = e.end(flows);

        ASSERT_TRUE(testing::waitUntil([&, &host = host] { return !host.log.filter(cancelledEnd).isEmpty(); }, "the cancelled sign-in"));
        EXPECT_FALSE(testing::resultOf(waiting));
        EXPECT_EQ(host.browserCancels, 1);
        EXPECT_EQ(host.log.filter(cancelledEnd).size(), 1) << host.log.join('\n').toStdString();
        EXPECT_TRUE(host.log.contains(QStringLiteral("status:") + englishMessage(ErrorKind::canceled)));
        // A user's cancel is only noted: no error-center entry, no HUD.
        EXPECT_TRUE(host.log.filter(QStringLiteral("error:")).isEmpty());
        if (!followUp) {
            EXPECT_FALSE(state.isSigningInToFirebase());
            continue;
        }
        // The follow-up goes on once the waiting sign-in has ended, and succeeds.
        auto& calls = e.followUpCalls(host);
        const std::size_t expectedCalls = &calls == &host.google ? 2 : 1;
        ASSERT_TRUE(testing::waitUntil([&] { return calls.size() == expectedCalls; }, "the follow-up's service call"));
        calls.back()->resume(e.followUpAnswer);
        EXPECT_TRUE(testing::resultOf(*followUp));
        EXPECT_FALSE(state.isSigningInToFirebase());
        EXPECT_EQ(host.browserCancels, 1);
    }
}

// ---- Guest continuation

TEST_F(HubSignInFlowsTest, GuestContinuationAdoptsTheGuestAndClearsTheFailureFlag)
{
    state.setGuestSignInFailed(true);
    auto task = flows.continueWithAnonymousFirebaseSession(QStringLiteral("onboarding"));
    EXPECT_TRUE(state.isEstablishingAnonymousSession());
    EXPECT_FALSE(state.guestSignInFailed());
    host.serviceUser = flowsGuest("g1");
    host.anonymous.front()->resume(flowsGuest("g1"));

    EXPECT_TRUE(testing::resultOf(task));
    EXPECT_EQ(host.log,
        QStringList(
            { "status:Switching to guest mode...", "event:firebase_guest_start surface=onboarding", "session:g1",
                "status:Guest mode is ready.", "event:firebase_guest_done result=success surface=onboarding" }));
    EXPECT_FALSE(state.isEstablishingAnonymousSession());
    EXPECT_FALSE(state.guestSignInFailed());

    // The hub already has the account: it is not applied a second time.
    host.log.clear();
    auto again = flows.continueWithAnonymousFirebaseSession(QStringLiteral("onboarding"));
    host.anonymous.back()->resume(flowsGuest("g1"));
    EXPECT_TRUE(testing::resultOf(again));
    EXPECT_FALSE(host.log.contains(QStringLiteral("session:g1")));
}

TEST_F(HubSignInFlowsTest, ASecondGuestContinuationJoinsSilently)
{
    for (const bool succeeds : { true, false }) {
        SCOPED_TRACE(succeeds ? "joined sign-in succeeds" : "joined sign-in fails");
        host.log.clear();
        host.anonymous.clear();
        state.setFirebaseAuthenticatedUser(std::nullopt);
        auto first = flows.continueWithAnonymousFirebaseSession(QStringLiteral("onboarding"));
        auto second = flows.continueWithAnonymousFirebaseSession(QStringLiteral("onboarding_live_demo"));
        ASSERT_EQ(host.anonymous.size(), 2u);
        host.serviceUser = flowsGuest("g1");
        const UserResult outcome
            = succeeds ? UserResult(flowsGuest("g1")) : failed(IdentityOperationError::anonymousSignInFailed("offline"));
        ScriptedFlowsHost::resolve(host.anonymous, outcome);

        EXPECT_EQ(testing::resultOf(second), succeeds);
        EXPECT_EQ(testing::resultOf(first), succeeds);
        // Only the first one speaks, and it speaks once.
        EXPECT_EQ(host.log.filter(QStringLiteral("firebase_guest_start")).size(), 1);
        EXPECT_EQ(host.log.filter(QStringLiteral("firebase_guest_done")).size(), 1);
        EXPECT_EQ(host.log.filter(QStringLiteral("onboarding_live_demo")).size(), 0);
        EXPECT_EQ(host.log.filter(QStringLiteral("error:")).size(), succeeds ? 0 : 1);
        EXPECT_FALSE(state.isEstablishingAnonymousSession());
    }
}

TEST_F(HubSignInFlowsTest, GuestResultsThatNoLongerApplyEndSilently)
{
    struct Case {
        const char* name;
        UserResult result;
        std::optional<FirebaseAuthenticatedUser> serviceUser;
        bool accountChangesMeanwhile;
    };
    const std::vector<Case> cases {
        { "account changed meanwhile", flowsGuest("g1"), flowsGuest("g1"), true },
        { "failure after the account changed", failed(IdentityOperationError::anonymousSignInFailed("offline")),
            flowsGuest("g1"), true },
        { "service has no account any more", flowsGuest("g1"), std::nullopt, false },
        { "service has another account", flowsGuest("g1"), flowsGuest("g2"), false },
        { "cancellation", failed(IdentityOperationError::cancelled()), std::nullopt, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.log.clear();
        host.anonymous.clear();
        state.setGuestSignInFailed(false);
        auto task = flows.continueWithAnonymousFirebaseSession(QStringLiteral("onboarding"));
        if (c.accountChangesMeanwhile)
            state.renewAgentAccountGeneration();
        host.serviceUser = c.serviceUser;
        host.anonymous.front()->resume(c.result);

        EXPECT_FALSE(testing::resultOf(task));
        EXPECT_EQ(host.log,
            QStringList({ "status:Switching to guest mode...", "event:firebase_guest_start surface=onboarding" }));
        EXPECT_FALSE(state.isEstablishingAnonymousSession());
        EXPECT_FALSE(state.guestSignInFailed());
        EXPECT_FALSE(state.firebaseAuthenticatedUser());
    }
}

TEST_F(HubSignInFlowsTest, GuestFailuresAreReportedAndRaiseTheFailureFlag)
{
    const QString message = englishMessage(ErrorKind::anonymousSignInFailed, "offline");
    auto task = flows.continueWithAnonymousFirebaseSession(QStringLiteral("onboarding"));
    host.anonymous.front()->resume(failed(IdentityOperationError::anonymousSignInFailed("offline")));
    EXPECT_FALSE(testing::resultOf(task));
    EXPECT_EQ(host.log.mid(2),
        QStringList({ "status:" + message,
            "event:firebase_guest_done error_code=anonymous_sign_in_failed result=failure surface=onboarding",
            "error:Guest mode failed.|" + message + "|auth", "hud:Guest mode failed.|" + message + "|2.6" }));
    EXPECT_TRUE(state.guestSignInFailed());
    EXPECT_FALSE(state.isEstablishingAnonymousSession());
    EXPECT_TRUE(state.firebaseAuthDebugMessage().contains(QStringLiteral("stage: anonymous_sign_in")));

    // Without a configuration: reported, but no event at all.
    host.log.clear();
    state.setGuestSignInFailed(false);
    state.setFirebaseAuthAvailability(FirebaseAuthAvailability::missingConfiguration());
    EXPECT_FALSE(testing::resultOf(flows.continueWithAnonymousFirebaseSession(QStringLiteral("onboarding"))));
    EXPECT_EQ(host.log,
        QStringList({ "status:" + missingConfigurationMessage,
            "error:Guest mode unavailable.|" + missingConfigurationMessage + "|auth",
            "hud:Guest mode unavailable.|" + missingConfigurationMessage + "|2.6" }));
    EXPECT_TRUE(state.guestSignInFailed());
    EXPECT_TRUE(host.anonymous.size() == 1u);
}

// ---- Sign-out and the demo session

TEST_F(HubSignInFlowsTest, SignOutOfAProviderAccountEndsInANewGuest)
{
    state.setFirebaseAuthenticatedUser(flowsAccount("u1", "ada@example.com"));
    auto task = flows.signOutFromFirebaseAndReturnToGuestMode();
    EXPECT_TRUE(state.isEstablishingAnonymousSession());
    EXPECT_EQ(host.serviceCalls, QStringList({ "signOut", "anonymous" }));
    host.anonymous.front()->resume(flowsGuest("g1"));

    EXPECT_TRUE(testing::resultOf(task));
    EXPECT_EQ(host.log,
        QStringList({ "status:Signing out and switching to guest mode...", "session:none", "session:g1",
            "status:Signed out. Guest mode is active.",
            "event:firebase_sign_out_done auth_state=guest result=success" }));
    EXPECT_EQ(state.firebaseAuthenticatedUser(), flowsGuest("g1"));
    EXPECT_FALSE(state.isEstablishingAnonymousSession());
}

TEST_F(HubSignInFlowsTest, SignOutFailuresAreReported)
{
    const QString signOutFailed = englishMessage(ErrorKind::signOutFailed, "keychain locked");
    const QString guestFailed = englishMessage(ErrorKind::anonymousSignInFailed, "offline");
    struct Case {
        const char* name;
        std::optional<IdentityOperationError> signOutError;
        std::optional<IdentityOperationError> guestError;
        QStringList expectedCalls;
        QString message;
        QString code;
    };
    const std::vector<Case> cases {
        { "sign-out throws: no guest sign-in", serviceError(ErrorKind::signOutFailed, "keychain locked"), std::nullopt,
            { "signOut" }, signOutFailed, "sign_out_failed" },
        { "guest sign-in after it fails", std::nullopt, IdentityOperationError::anonymousSignInFailed("offline"),
            { "signOut", "anonymous" }, guestFailed, "anonymous_sign_in_failed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.log.clear();
        host.serviceCalls.clear();
        host.anonymous.clear();
        host.signOutError = c.signOutError;
        state.setFirebaseAuthenticatedUser(flowsAccount("u1", "ada@example.com"));

        auto task = flows.signOutFromFirebaseAndReturnToGuestMode();
        if (c.guestError)
            host.anonymous.front()->resume(failed(*c.guestError));
        EXPECT_FALSE(testing::resultOf(task));
        EXPECT_EQ(host.serviceCalls, c.expectedCalls);
        EXPECT_EQ(host.log.mid(host.log.size() - 4),
            QStringList(
                { "status:" + c.message, "event:firebase_sign_out_done error_code=" + c.code + " result=failure",
                    "error:Sign-out failed.|" + c.message + "|auth", "hud:Sign-out failed.|" + c.message + "|2.6" }));
        EXPECT_FALSE(state.isEstablishingAnonymousSession());
    }
    // The guest sign-in failed after a sign-out that went through: nobody is signed in.
    EXPECT_FALSE(state.firebaseAuthenticatedUser());
}

TEST_F(HubSignInFlowsTest, SignOutWithoutAProviderAccountIsAGuestContinuation)
{
    for (const auto& user : { std::optional<FirebaseAuthenticatedUser>(), std::optional(flowsGuest("g1")) }) {
        host.log.clear();
        host.serviceCalls.clear();
        host.anonymous.clear();
        state.setFirebaseAuthenticatedUser(user);
        host.serviceUser = flowsGuest("g1");
        auto task = flows.signOutFromFirebaseAndReturnToGuestMode();
        host.anonymous.front()->resume(flowsGuest("g1"));
        EXPECT_TRUE(testing::resultOf(task));
        EXPECT_EQ(host.serviceCalls, QStringList({ "anonymous" }));
        EXPECT_TRUE(host.log.contains(QStringLiteral("event:firebase_guest_start surface=sign_out")));
        EXPECT_TRUE(host.log.contains(QStringLiteral("event:firebase_guest_done result=success surface=sign_out")));
    }
}

TEST_F(HubSignInFlowsTest, SignOutThatCannotStartChangesNothingButTheStatus)
{
    state.setFirebaseAuthenticatedUser(flowsAccount("u1", "ada@example.com"));
    QSignalSpy flagChanges(&state, &HubAccountState::isEstablishingAnonymousSessionChanged);

    state.setFirebaseAuthAvailability(FirebaseAuthAvailability::missingConfiguration());
    EXPECT_FALSE(testing::resultOf(flows.signOutFromFirebaseAndReturnToGuestMode()));
    EXPECT_EQ(host.log, QStringList({ "status:" + missingConfigurationMessage }));

    state.setFirebaseAuthAvailability(FirebaseAuthAvailability::configured());
    state.setIsSigningInWithGoogle(true);
    EXPECT_FALSE(testing::resultOf(flows.signOutFromFirebaseAndReturnToGuestMode()));
    EXPECT_EQ(host.log.size(), 1);
    EXPECT_TRUE(host.serviceCalls.isEmpty());
    EXPECT_EQ(flagChanges.count(), 0);
}

TEST_F(HubSignInFlowsTest, SignOutButtonRunsLaterAndOnlyWhileTheFlowsExist)
{
    state.setFirebaseAuthenticatedUser(flowsAccount("u1", "ada@example.com"));
    {
        HubSignInFlows gone(state, host);
        gone.signOutFromFirebase();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.serviceCalls.isEmpty());

    flows.signOutFromFirebase();
    EXPECT_TRUE(host.serviceCalls.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(host.serviceCalls, QStringList({ "signOut", "anonymous" }));
    host.anonymous.front()->resume(flowsGuest("g1"));
    ASSERT_TRUE(testing::waitUntil([&] { return !state.isEstablishingAnonymousSession(); }, "the guest session"));
    EXPECT_EQ(state.firebaseAuthenticatedUser(), flowsGuest("g1"));
}

TEST_F(HubSignInFlowsTest, FlowsDestroyedDuringASignInLeaveTheLateResultAlone)
{
    auto flowsOnHeap = std::make_unique<HubSignInFlows>(state, host);
    auto task = flowsOnHeap->signInToFirebaseWithGoogleInteractively(QStringLiteral("settings"));
    const QStringList logBefore = host.log;
    flowsOnHeap.reset();
    host.google.front()->resume(flowsAccount("u1"));
    EXPECT_FALSE(testing::resultOf(task));
    EXPECT_EQ(host.log, logBefore);
}

TEST_F(HubSignInFlowsTest, LiveDemoNeedsAnAccountAndMakesAGuestOnlyWithoutOne)
{
    state.setFirebaseAuthenticatedUser(flowsAccount("u1", "ada@example.com"));
    EXPECT_TRUE(testing::resultOf(flows.prepareOnboardingLiveDemo()));
    EXPECT_TRUE(host.serviceCalls.isEmpty());

    state.setFirebaseAuthenticatedUser(std::nullopt);
    host.serviceUser = flowsGuest("g1");
    auto task = flows.prepareOnboardingLiveDemo();
    ASSERT_EQ(host.anonymous.size(), 1u);
    host.anonymous.front()->resume(flowsGuest("g1"));
    EXPECT_TRUE(testing::resultOf(task));
    EXPECT_TRUE(host.log.contains(QStringLiteral("event:firebase_guest_start surface=onboarding_live_demo")));
}

TEST(FindPresentingWindowTest, TakesAVisibleWindowAndNeverAHiddenOne)
{
    QWindow hidden;
    hidden.create();
    EXPECT_EQ(findPresentingWindow(), nullptr);

    QWindow shown;
    shown.show();
    EXPECT_EQ(findPresentingWindow(), &shown);
    shown.hide();
    EXPECT_EQ(findPresentingWindow(), nullptr);
}

} // namespace
} // namespace venkal
