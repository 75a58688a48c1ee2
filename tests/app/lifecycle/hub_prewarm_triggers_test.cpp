// The backend prewarm as the real hub runs it: start-up, the machine's and the application's
// lifecycle notices and the workspace reaction reach the hub's own route clients, each route at
// most once per interval.

#include "app/hub/app_state.h"
#include "tests/app/hub_test_environment.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/hub_user_data_state.h"
#include "app/lifecycle/pipeline_prewarm_scheduler.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"
#include "dictation/routes/smart_text_clients.h"
#include "dictation/routes/voice_translation_context.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/scripted_sleep_notices.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// Each client writes its route's name into one shared log when it is warmed.
class PrewarmTriggerSmartReply final : public FirebaseSmartReplyService {
public:
    explicit PrewarmTriggerSmartReply(QStringList* log) : m_log(log) { }
    QCoro::Task<void> prewarmEndpoint(std::optional<QString>) override
    {
        m_log->append(QStringLiteral("smartReply"));
        co_return;
    }
    QCoro::Task<Result<FirebaseSmartReplyResult, VoiceRouteError>> generateReply(Request) override
    {
        co_return Unexpected { VoiceRouteError::emptyOutput() };
    }

private:
    QStringList* m_log;
};

class PrewarmTriggerSmartTranslate final : public FirebaseSmartTranslateService {
public:
    explicit PrewarmTriggerSmartTranslate(QStringList* log) : m_log(log) { }
    QCoro::Task<void> prewarmEndpoint(std::optional<QString>) override
    {
        m_log->append(QStringLiteral("smartTranslate"));
        co_return;
    }
    QCoro::Task<Result<FirebaseSmartTranslateResult, VoiceRouteError>> performRequest(
        RequestPayload, QString, bool) override
    {
        co_return Unexpected { VoiceRouteError::emptyOutput() };
    }

private:
    QStringList* m_log;
};

class PrewarmTriggerProAssistant final : public FirebaseProAssistantQueryService {
public:
    explicit PrewarmTriggerProAssistant(QStringList* log) : m_log(log) { }
    QCoro::Task<void> prewarmEndpoint(std::optional<QString>) override
    {
        m_log->append(QStringLiteral("proAssistant"));
        co_return;
    }
    QCoro::Task<Result<FirebaseProAssistantQueryResult, VoiceRouteError>> queryText(TextQuery) override
    {
        co_return Unexpected { VoiceRouteError::emptyOutput() };
    }
    QCoro::Task<Result<FirebaseProAssistantQueryResult, VoiceRouteError>> queryAudio(AudioQuery) override
    {
        co_return Unexpected { VoiceRouteError::emptyOutput() };
    }

private:
    QStringList* m_log;
};

class PrewarmTriggerCrossLanguage final : public FirebaseCrossLanguageAudioService {
public:
    explicit PrewarmTriggerCrossLanguage(QStringList* log) : m_log(log) { }
    QCoro::Task<void> prewarmEndpoint(std::optional<QString>) override
    {
        m_log->append(QStringLiteral("crossLanguage"));
        co_return;
    }
    QCoro::Task<Result<FirebaseCrossLanguageAudioResult, VoiceRouteError>> translate(Request) override
    {
        co_return Unexpected { VoiceRouteError::emptyOutput() };
    }

private:
    QStringList* m_log;
};

// The dictation client is the real one, kept off the network: only its warm-up is replaced.
class PrewarmTriggerPolish final : public FirebaseExpressionPolishV2Service {
public:
    PrewarmTriggerPolish(QNetworkAccessManager* session, QStringList* log)
        : FirebaseExpressionPolishV2Service(session, standardCannotFindHostRetryDelayNanoseconds, std::nullopt)
        , m_log(log)
    {
    }
    QCoro::Task<void> prewarmEndpoint(std::optional<QString>) override
    {
        m_log->append(QStringLiteral("polish"));
        co_return;
    }

private:
    QStringList* m_log;
};

class PrewarmTriggerClients final : public BackendClientsHubService {
public:
    explicit PrewarmTriggerClients(QStringList* log) : m_log(log) { }
    Made<FirebaseSmartReplyService> makeSmartReplyService(const Ingredients&) override
    {
        return std::make_shared<PrewarmTriggerSmartReply>(m_log);
    }
    Made<FirebaseCrossLanguageAudioService> makeCrossLanguageAudioService(const Ingredients&) override
    {
        return std::make_shared<PrewarmTriggerCrossLanguage>(m_log);
    }
    Made<FirebaseSmartTranslateService> makeSmartTranslateService(const Ingredients&) override
    {
        return std::make_shared<PrewarmTriggerSmartTranslate>(m_log);
    }
    Made<FirebaseProAssistantQueryService> makeProAssistantQueryService(const Ingredients&) override
    {
        return std::make_shared<PrewarmTriggerProAssistant>(m_log);
    }
    std::shared_ptr<FirebaseVoiceWorkflowService> makeVoiceWorkflowService(const Ingredients&) override
    {
        return {};
    }
    Made<FirebaseExpressionPolishV2Service> makeExpressionPolishV2Service(
        const Ingredients& ingredients) override
    {
        return std::make_shared<PrewarmTriggerPolish>(ingredients.session, m_log);
    }

private:
    QStringList* m_log;
};

const QStringList kPrewarmTriggerAlwaysRoutes { QStringLiteral("polish"), QStringLiteral("crossLanguage"),
    QStringLiteral("smartTranslate"), QStringLiteral("smartReply") };

// Counts the prewarm tasks that have ended: a trigger's effect shows once its task is gone.
void countEndedPrewarms(AppState& state, int& ended)
{
    QObject::connect(&state.prewarmScheduler(), &PipelinePrewarmScheduler::pipelinePrewarmTaskChanged, [&state, &ended] {
        if (!state.prewarmScheduler().pipelinePrewarmTask())
            ++ended;
    });
}

TEST(HubPrewarmTriggers, EveryTriggerReachesTheDueRoutesOnce)
{
    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    ScriptedSleepNotices machine;
    QStringList warmed;
    const QDateTime start(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
    QDateTime clock = start;

    AppState::Environment env
        = testing::hubTestEnvironment(std::make_shared<InMemoryUserDefaults>(), storeDir.path(), lifecycle);
    env.sleep = &machine;
    env.isApplicationActive = [] { return true; };
    env.now = [&clock] { return clock; };
    HubServices services;
    services.backendClients = std::make_unique<PrewarmTriggerClients>(&warmed);
    AppState state(std::move(env), std::move(services));

    int prewarmsEnded = 0;
    countEndedPrewarms(state, prewarmsEnded);
    // Start-up forces the prewarm of every route but the assistant one: the workspace holds no
    // custom write assistant yet.
    ASSERT_TRUE(testing::waitUntil([&] { return prewarmsEnded == 1; }, "the start-up prewarm"));
    EXPECT_EQ(warmed, kPrewarmTriggerAlwaysRoutes);

    const auto addCustomWriteAssistant = [&] {
        ExpressionWorkspace workspace = state.userData().workspace();
        ExpressionAgent agent;
        agent.id = QUuid::createUuid();
        agent.name = QStringLiteral("Letters");
        agent.mode = ExpressionAgentMode::write;
        agent.createdAt = clock;
        workspace.agents.append(agent);
        state.userData().setWorkspace(workspace.normalized());
    };
    const struct {
        const char* name;
        qint64 secondsAfterStart;
        std::function<void()> trigger;
        QStringList expected;
    } steps[] = {
        // Within 600 s of the start-up prewarm nothing is due: the notice starts nothing.
        { "wake too soon", 60, [&] { machine.postDidWake(); }, {} },
        { "activation too soon", 599, [&] { emit lifecycle.didBecomeActive(); }, {} },
        { "display wake", 600, [&] { machine.postScreensDidWake(); }, kPrewarmTriggerAlwaysRoutes },
        // A wake and an activation together: the second finds the routes warm.
        { "wake then activation", 1300,
            [&] {
                machine.postDidWake();
                emit lifecycle.didBecomeActive();
            },
            kPrewarmTriggerAlwaysRoutes },
        // The first custom write assistant makes the assistant route due, and only it.
        { "custom write assistant added", 1301, addCustomWriteAssistant, { QStringLiteral("proAssistant") } },
        { "activation with every route warm", 1800, [&] { emit lifecycle.didBecomeActive(); }, {} },
        { "activation after the interval", 1901, [&] { emit lifecycle.didBecomeActive(); },
            kPrewarmTriggerAlwaysRoutes + QStringList { QStringLiteral("proAssistant") } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        warmed.clear();
        clock = start.addSecs(step.secondsAfterStart);
        const int endedBefore = prewarmsEnded;
        step.trigger();
        if (step.expected.isEmpty()) {
            // The queued reactions run, and decide there is nothing to do.
            for (int round = 0; round < 5; ++round)
                QCoreApplication::processEvents();
            EXPECT_FALSE(state.prewarmScheduler().pipelinePrewarmTask().has_value());
            EXPECT_EQ(prewarmsEnded, endedBefore);
        } else {
            ASSERT_TRUE(testing::waitUntil([&] { return prewarmsEnded > endedBefore; }, "the prewarm"));
            for (int round = 0; round < 5; ++round)
                QCoreApplication::processEvents();
            EXPECT_EQ(prewarmsEnded, endedBefore + 1);
        }
        EXPECT_EQ(warmed, step.expected);
    }
}

// The first custom write assistant usually arrives in a workspace the hub must normalise
// before storing it again; the assistant route is warmed all the same.
TEST(HubPrewarmTriggers, AnAssistantAddedToAWorkspaceThatNeedsNormalisingWarmsItsRoute)
{
    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    QStringList warmed;
    QDateTime clock(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
    AppState::Environment env
        = testing::hubTestEnvironment(std::make_shared<InMemoryUserDefaults>(), storeDir.path(), lifecycle);
    env.now = [&clock] { return clock; };
    HubServices services;
    services.backendClients = std::make_unique<PrewarmTriggerClients>(&warmed);
    AppState state(std::move(env), std::move(services));
    int prewarmsEnded = 0;
    countEndedPrewarms(state, prewarmsEnded);
    ASSERT_TRUE(testing::waitUntil([&] { return prewarmsEnded == 1; }, "the start-up prewarm"));
    warmed.clear();

    clock = clock.addSecs(30);
    ExpressionWorkspace workspace = state.userData().workspace();
    ExpressionAgent agent;
    agent.id = QUuid::createUuid();
    agent.name = QStringLiteral("Letters");
    agent.mode = ExpressionAgentMode::write;
    agent.createdAt = clock;
    agent.sortOrder = -1;
    workspace.agents.prepend(agent);
    ASSERT_FALSE(workspace == workspace.normalized()) << "the workspace must need normalising";
    state.userData().setWorkspace(workspace);
    ASSERT_TRUE(testing::waitUntil([&] { return prewarmsEnded == 2; }, "the assistant route's prewarm"));
    EXPECT_EQ(warmed, QStringList { QStringLiteral("proAssistant") });
    EXPECT_TRUE(state.userData().workspace() == state.userData().workspace().normalized());
}

} // namespace
} // namespace venkal
