#include "app/account/firebase_id_token_source.h"
#include "app/lifecycle/hub_lifecycle_observers.h"
#include "app/lifecycle/pipeline_prewarm_scheduler.h"
#include "app/lifecycle/prewarmable_endpoint.h"
#include "platform/fake/scripted_sleep_notices.h"
#include "platform/session/lifecycle_notices.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <coroutine>
#include <deque>

namespace venkal {
namespace {

// Holds the coroutines that wait on it until the test releases them.
class Gate {
public:
    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return !gate->m_held; }
        void await_suspend(std::coroutine_handle<> handle) { gate->m_waiting.push_back(handle); }
        void await_resume() const noexcept { }
    };

    void hold() { m_held = true; }
    void release()
    {
        m_held = false;
        std::deque<std::coroutine_handle<>> waiting;
        waiting.swap(m_waiting);
        for (auto handle : waiting)
            handle.resume();
    }
    Awaiter wait() { return Awaiter { this }; }
    int waitingCount() const { return int(m_waiting.size()); }

private:
    bool m_held = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};

// Runs what the event loop has been handed: the queued start of a prewarm, queued reactions.
void runPosted()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

IdentityOperationError tokenFailure()
{
    return IdentityOperationError::url(IdentityOperationError::urlTimedOut, QStringLiteral("timed out"));
}

class FakeTokenSource final : public FirebaseIDTokenSource {
public:
    FirebaseAuthAvailability availability = FirebaseAuthAvailability::configured();
    bool hasUser = true;
    bool fails = false;
    QStringList calls;
    Gate gate;

    FirebaseAuthAvailability firebaseAuthAvailability() const override { return availability; }
    bool hasAuthenticatedUser() const override { return hasUser; }
    QCoro::Task<TokenResult> currentFirebaseIDToken(bool forceRefresh) override
    {
        calls.append(QStringLiteral("hub:%1").arg(forceRefresh));
        co_await gate.wait();
        if (fails)
            co_return Unexpected { tokenFailure() };
        co_return QStringLiteral("hub-token");
    }
    QCoro::Task<TokenResult> currentIDToken(bool forceRefresh) override
    {
        calls.append(QStringLiteral("service:%1").arg(forceRefresh));
        co_await gate.wait();
        if (fails)
            co_return Unexpected { tokenFailure() };
        co_return QStringLiteral("service-token");
    }
};

// Every route writes "<route>:<token or none>" into one shared log, in call order.
class FakeEndpoint final : public PrewarmableEndpoint {
public:
    FakeEndpoint(QString name, QStringList* log) : m_name(std::move(name)), m_log(log) { }
    QCoro::Task<void> prewarmEndpoint(std::optional<QString> idToken) override
    {
        m_log->append(m_name + QLatin1Char(':') + idToken.value_or(QStringLiteral("none")));
        co_return;
    }

private:
    QString m_name;
    QStringList* m_log;
};

const QStringList kRouteNames { QStringLiteral("polish"), QStringLiteral("crossLanguage"),
    QStringLiteral("smartTranslate"), QStringLiteral("smartReply"), QStringLiteral("proAssistant") };

class BackendPrewarmTest : public ::testing::Test {
protected:
    BackendPrewarmTest()
    {
        for (const QString& name : kRouteNames)
            endpoints.push_back(std::make_unique<FakeEndpoint>(name, &routeLog));
    }

    std::unique_ptr<PipelinePrewarmScheduler> makeScheduler()
    {
        PipelinePrewarmScheduler::Dependencies dependencies;
        dependencies.idTokens = &tokens;
        for (std::size_t index = 0; index < PipelinePrewarmScheduler::routeCount; ++index) {
            FakeEndpoint* endpoint = endpoints[index].get();
            dependencies.routes[index] = [this, endpoint, index] {
                ++clientReads[index];
                return endpoint;
            };
        }
        dependencies.workspaceHasCustomWriteAgent = [this] { return customWriteAgent; };
        dependencies.now = [this] { return clock; };
        return std::make_unique<PipelinePrewarmScheduler>(std::move(dependencies));
    }

    QStringList routesWith(const QString& token, int count) const
    {
        QStringList expected;
        for (int index = 0; index < count; ++index)
            expected.append(kRouteNames[index] + QLatin1Char(':') + token);
        return expected;
    }

    QDateTime clock = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    FakeTokenSource tokens;
    bool customWriteAgent = false;
    QStringList routeLog;
    std::vector<std::unique_ptr<FakeEndpoint>> endpoints;
    std::array<int, PipelinePrewarmScheduler::routeCount> clientReads {};
};

TEST_F(BackendPrewarmTest, ForcedPrewarmVisitsEveryRouteInOrderWithTheFetchedToken)
{
    const struct {
        const char* name;
        FirebaseAuthAvailability availability;
        bool customWriteAgent;
        QString tokenCall;
        QString token;
        int routes;
        bool authStamped;
    } cases[] = {
        { "configured, custom write assistant", FirebaseAuthAvailability::configured(), true, "hub:0", "hub-token", 5,
            true },
        { "configured, no custom write assistant", FirebaseAuthAvailability::configured(), false, "hub:0", "hub-token",
            4, true },
        // Forcing never makes the sign-in token due without a configured identity service.
        { "not configured", FirebaseAuthAvailability::missingConfiguration(), false, "service:0", "service-token", 4,
            false },
        { "invalid configuration", FirebaseAuthAvailability::invalidConfiguration(QStringLiteral("bad plist")), true,
            "service:0", "service-token", 5, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routeLog.clear();
        tokens.calls.clear();
        tokens.availability = c.availability;
        customWriteAgent = c.customWriteAgent;
        auto scheduler = makeScheduler();

        scheduler->schedulePipelinePrewarmIfNeeded(QStringLiteral("startup"), true);
        // The task starts from the event loop, after the trigger has returned.
        ASSERT_TRUE(scheduler->pipelinePrewarmTask().has_value());
        EXPECT_TRUE(routeLog.isEmpty());
        runPosted();

        EXPECT_EQ(tokens.calls, QStringList { c.tokenCall });
        EXPECT_EQ(routeLog, routesWith(c.token, c.routes));
        EXPECT_FALSE(scheduler->pipelinePrewarmTask().has_value());
        EXPECT_EQ(scheduler->lastAuthPrewarmAt().has_value(), c.authStamped);
        EXPECT_EQ(scheduler->lastPrewarmAt(PrewarmRoute::expressionPolish), clock);
        EXPECT_EQ(scheduler->lastPrewarmAt(PrewarmRoute::proAssistantQuery).has_value(), c.routes == 5);
    }
}

TEST_F(BackendPrewarmTest, RoutesAndTheTokenComeDueAfterTheirIntervals)
{
    auto scheduler = makeScheduler();
    scheduler->schedulePipelinePrewarmIfNeeded(QStringLiteral("startup"), true);
    runPosted();
    const QDateTime start = clock;
    const struct {
        qint64 secondsAfterStart;
        QStringList tokenCalls;
        int routes;
    } steps[] = {
        // Within 600 s of the start-up prewarm, with the token warmed: nothing is due.
        { 599, {}, 0 },
        // Routes due again; the token (1500 s) is not, so the service's token is used.
        { 600, { QStringLiteral("service:0") }, 4 },
        { 1199, {}, 0 },
        { 1500, { QStringLiteral("hub:0") }, 4 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.secondsAfterStart);
        routeLog.clear();
        tokens.calls.clear();
        clock = start.addSecs(step.secondsAfterStart);
        scheduler->schedulePipelinePrewarmIfNeeded(QStringLiteral("did_become_active"), false);
        EXPECT_EQ(scheduler->pipelinePrewarmTask().has_value(), step.routes > 0);
        runPosted();
        EXPECT_EQ(tokens.calls, step.tokenCalls);
        EXPECT_EQ(routeLog.size(), step.routes);
    }
}

TEST_F(BackendPrewarmTest, SignInTokenRules)
{
    auto scheduler = makeScheduler();
    const QDateTime now = clock;

    // With nobody signed in the token is due at every trigger: fetching it opens the guest
    // session.
    tokens.hasUser = false;
    scheduler->schedulePipelinePrewarmIfNeeded(QStringLiteral("startup"), true);
    runPosted();
    EXPECT_TRUE(scheduler->shouldPrewarmAuth(now.addSecs(1), false));

    tokens.hasUser = true;
    EXPECT_FALSE(scheduler->shouldPrewarmAuth(now.addSecs(1499), false));
    EXPECT_TRUE(scheduler->shouldPrewarmAuth(now.addSecs(1499), true));
    EXPECT_TRUE(scheduler->shouldPrewarmAuth(now.addSecs(1500), false));

    tokens.availability = FirebaseAuthAvailability::missingConfiguration();
    EXPECT_FALSE(scheduler->shouldPrewarmAuth(now.addSecs(5000), true));
}

// A failed token fetch leaves the token's timestamp alone, so the next trigger tries again;
// the routes are still warmed, without a token.
TEST_F(BackendPrewarmTest, FailedTokenFetchStillWarmsTheRoutes)
{
    auto scheduler = makeScheduler();
    tokens.fails = true;
    scheduler->schedulePipelinePrewarmIfNeeded(QStringLiteral("startup"), true);
    runPosted();
    EXPECT_EQ(routeLog, routesWith(QStringLiteral("none"), 4));
    EXPECT_FALSE(scheduler->lastAuthPrewarmAt().has_value());

    routeLog.clear();
    tokens.calls.clear();
    tokens.fails = false;
    clock = clock.addSecs(1);
    scheduler->schedulePipelinePrewarmIfNeeded(QStringLiteral("did_become_active"), false);
    runPosted();
    EXPECT_EQ(tokens.calls, QStringList { QStringLiteral("hub:0") });
    EXPECT_TRUE(routeLog.isEmpty());
    EXPECT_EQ(scheduler->lastAuthPrewarmAt(), clock);
}

TEST_F(BackendPrewarmTest, TriggersWhileAPrewarmRunsAreDroppedNotQueued)
{
    auto scheduler = makeScheduler();
    tokens.gate.hold();
    scheduler->schedulePipelinePrewarmIfNeeded(QStringLiteral("startup"), true);
    runPosted();
    ASSERT_EQ(tokens.gate.waitingCount(), 1);
    const HubTaskHandle running = *scheduler->pipelinePrewarmTask();

    // A wake and a display wake arriving together, and a forced trigger besides.
    scheduler->schedulePipelinePrewarmIfNeeded(QStringLiteral("did_wake"), false);
    scheduler->schedulePipelinePrewarmIfNeeded(QStringLiteral("screens_did_wake"), false);
    scheduler->schedulePipelinePrewarmIfNeeded(QStringLiteral("forced"), true);
    runPosted();
    EXPECT_EQ(*scheduler->pipelinePrewarmTask(), running);
    EXPECT_EQ(tokens.calls.size(), 1);

    tokens.gate.release();
    runPosted();
    EXPECT_EQ(routeLog.size(), 4);
    EXPECT_FALSE(scheduler->pipelinePrewarmTask().has_value());

    // Nothing was queued; the next trigger decides afresh.
    scheduler->schedulePipelinePrewarmIfNeeded(QStringLiteral("forced"), true);
    runPosted();
    EXPECT_EQ(routeLog.size(), 8);
}

// The clients are read only when their route is warmed: reading one makes it.
TEST_F(BackendPrewarmTest, ClientsAreReadOnlyForDueRoutesAndUnbuiltRoutesAreNeverDue)
{
    PipelinePrewarmScheduler::Dependencies dependencies;
    dependencies.idTokens = &tokens;
    FakeEndpoint* polish = endpoints[0].get();
    dependencies.routes[0] = [polish] { return polish; };
    dependencies.now = [this] { return clock; };
    PipelinePrewarmScheduler scheduler(std::move(dependencies));

    // Only the token is due without any other route: a prewarm still runs for it.
    const auto due = scheduler.dueRoutes(clock, true);
    EXPECT_TRUE(due.auth);
    EXPECT_EQ(due.routes, (std::array<bool, 5> { true, false, false, false, false }));
    scheduler.schedulePipelinePrewarmIfNeeded(QStringLiteral("startup"), true);
    runPosted();
    EXPECT_EQ(routeLog, QStringList { QStringLiteral("polish:hub-token") });

    auto full = makeScheduler();
    full->schedulePipelinePrewarmIfNeeded(QStringLiteral("startup"), true);
    runPosted();
    EXPECT_EQ(clientReads, (std::array<int, 5> { 1, 1, 1, 1, 0 }));
}

TEST_F(BackendPrewarmTest, ASchedulerReleasedMidPrewarmStopsThere)
{
    auto scheduler = makeScheduler();
    tokens.gate.hold();
    scheduler->schedulePipelinePrewarmIfNeeded(QStringLiteral("startup"), true);
    runPosted();
    ASSERT_EQ(tokens.gate.waitingCount(), 1);
    scheduler.reset();
    tokens.gate.release();
    runPosted();
    EXPECT_TRUE(routeLog.isEmpty());
}

TEST(PipelinePrewarmScheduler, CustomWriteAssistant)
{
    struct Agent {
        bool isBuiltIn;
        ExpressionAgentMode mode;
    };
    const struct {
        std::vector<Agent> agents;
        bool expected;
    } cases[] = {
        { {}, false },
        { { { true, ExpressionAgentMode::write } }, false },
        { { { false, ExpressionAgentMode::polish }, { false, ExpressionAgentMode::workflow } }, false },
        { { { true, ExpressionAgentMode::polish }, { false, ExpressionAgentMode::write } }, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PipelinePrewarmScheduler::hasCustomWriteAgent(c.agents), c.expected);
}

// The observers' reactions, seen through the hooks they reach in the hub.
class HubLifecycleObserversTest : public ::testing::Test {
protected:
    std::unique_ptr<HubLifecycleObservers> makeObservers()
    {
        HubLifecycleObservers::Hooks hooks;
        hooks.suspendAuthorityLifecycle = [this] { log.append(QStringLiteral("suspend")); };
        hooks.setAuthorityLifecycleActive
            = [this](bool active) { log.append(QStringLiteral("authority:%1").arg(active)); };
        // Not a coroutine lambda: the hook may be released while the refresh is out.
        hooks.refreshPermissions = [this] { return refresh(); };
        hooks.schedulePrewarm = [this](const QString& reason) { log.append(QStringLiteral("prewarm:") + reason); };
        hooks.isApplicationActive = [this] { return active; };
        hooks.isBusy = [this] { return busy; };
        hooks.terminate = [this] { log.append(QStringLiteral("terminate")); };
        auto observers = std::make_unique<HubLifecycleObservers>(std::move(hooks));
        observers->installPrewarmLifecycleObservers(&machine, &application);
        return observers;
    }

    QCoro::Task<void> refresh()
    {
        log.append(QStringLiteral("refresh"));
        co_await refreshGate.wait();
        log.append(QStringLiteral("refreshed"));
    }

    ScriptedSleepNotices machine;
    LifecycleNotices application;
    Gate refreshGate;
    bool active = true;
    bool busy = false;
    QStringList log;
};

TEST_F(HubLifecycleObserversTest, WakeSleepAndResignation)
{
    auto observers = makeObservers();
    EXPECT_EQ(observers->workspaceObserverTokens().size(), 3u);
    EXPECT_EQ(observers->appObserverTokens().size(), 3u);

    const struct {
        const char* name;
        std::function<void()> notice;
        bool active;
        bool busy;
        QStringList expected;
    } cases[] = {
        { "wake while active", [&] { machine.postDidWake(); }, true, false, { "prewarm:did_wake", "authority:1" } },
        // Another application in front: no renewal until this one is activated.
        { "display wake behind another application", [&] { machine.postScreensDidWake(); }, false, false,
            { "prewarm:screens_did_wake", "authority:0" } },
        { "sleep", [&] { machine.postWillSleep(); }, true, false, { "suspend" } },
        { "resign while idle", [&] { emit application.didResignActive(); }, false, false, { "authority:0" } },
        { "resign while recording or processing", [&] { emit application.didResignActive(); }, false, true,
            { "authority:1" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        active = c.active;
        busy = c.busy;
        c.notice();
        // The notice only starts the reaction.
        EXPECT_TRUE(log.isEmpty());
        runPosted();
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(HubLifecycleObserversTest, ActivationRefreshesPermissionsBeforeThePrewarm)
{
    auto observers = makeObservers();
    refreshGate.hold();
    emit application.didBecomeActive();
    runPosted();
    EXPECT_EQ(log, QStringList { QStringLiteral("refresh") });

    refreshGate.release();
    runPosted();
    EXPECT_EQ(log,
        (QStringList { QStringLiteral("refresh"), QStringLiteral("refreshed"),
            QStringLiteral("prewarm:did_become_active"), QStringLiteral("authority:1") }));
}

// Termination runs inside the notice: the event loop is ending.
TEST_F(HubLifecycleObserversTest, TerminationRunsAtOnceAndInstallingTwiceAddsNothing)
{
    auto observers = makeObservers();
    observers->installPrewarmLifecycleObservers(&machine, &application);
    emit application.willTerminate();
    EXPECT_EQ(log, QStringList { QStringLiteral("terminate") });
    machine.postWillSleep();
    runPosted();
    EXPECT_EQ(log, (QStringList { QStringLiteral("terminate"), QStringLiteral("suspend") }));
}

TEST_F(HubLifecycleObserversTest, ReleasedObserversReactToNothing)
{
    auto observers = makeObservers();
    refreshGate.hold();
    emit application.didBecomeActive();
    runPosted();
    machine.postDidWake();
    observers.reset();
    runPosted();
    refreshGate.release();
    runPosted();
    // The refresh itself is the hub's and ends; nothing of the observers follows it.
    EXPECT_EQ(log, (QStringList { QStringLiteral("refresh"), QStringLiteral("refreshed") }));
}

// Wake and display wake together, through a real scheduler: one prewarm, not two.
TEST_F(BackendPrewarmTest, WakeAndDisplayWakeTogetherStartOnePrewarm)
{
    auto scheduler = makeScheduler();
    ScriptedSleepNotices machine;
    HubLifecycleObservers::Hooks hooks;
    hooks.schedulePrewarm
        = [&scheduler](const QString& reason) { scheduler->schedulePipelinePrewarmIfNeeded(reason, false); };
    hooks.isApplicationActive = [] { return true; };
    HubLifecycleObservers observers(std::move(hooks));
    observers.installPrewarmLifecycleObservers(&machine, nullptr);

    tokens.gate.hold();
    machine.postDidWake();
    machine.postScreensDidWake();
    runPosted();
    tokens.gate.release();
    runPosted();
    EXPECT_EQ(tokens.calls.size(), 1);
    EXPECT_EQ(routeLog.size(), 4);
}

} // namespace
} // namespace venkal
