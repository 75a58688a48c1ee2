#include "voice-commands/flow/voice_command_preview_flow.h"

#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/test_wait.h"
#include "tests/voice-commands/flow/voice_command_flow_fixture.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using namespace voice_command_flow_test;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using testing::resultOf;
using Failure = VoiceCommandPreviewFlow::Failure;

VoiceCommandPreviewOutcome blocked(const QString& id, VoiceCommandCapabilityAvailability state, const char* action)
{
    VoiceCommandPreviewOutcome outcome = readyOutcome(id);
    outcome.availability.state = state;
    outcome.availability.action = QString::fromLatin1(action);
    return outcome;
}

// The snapshot key, as an unlocked keyring hands it over.
class RecoveryKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override { co_return QByteArray(32, 'k'); }
};

// A preview shown over the fake hub, its drafts saved in a temporary folder, whose store requalifies at the test backend when
// `withService`; the capability presentation can be held.
struct RecoveryRig {
    static inline const QString token = QStringLiteral("recovery-id-token");
    QNetworkAccessManager network;
    testing::VenkalFakeBackend backend;
    testing::FakeVoiceWorkflowPlan plans { backend };
    FakeFlowHost host;
    FakePanel panel;
    QTemporaryDir folder;
    std::shared_ptr<VoiceCommandPreviewStore> store = std::make_shared<VoiceCommandPreviewStore>(
        std::make_shared<FileVoiceCommandPreviewRecoveryStore>(folder.filePath("preview-v1.enc"), std::make_shared<RecoveryKeys>()));
    VoiceCommandPreviewPlan plan = planOf({ readyOutcome("o1"),
        blocked("o2", VoiceCommandCapabilityAvailability::temporarilyUnavailable, "retry_check"),
        blocked("o3", VoiceCommandCapabilityAvailability::connectRequired, "connect_app") });
    Hold capabilityHold;
    int presentations = 0;
    std::unique_ptr<VoiceCommandPreviewFlow> flow;

    explicit RecoveryRig(bool withService = true)
    {
        backend.acceptIDToken(token, QStringLiteral("acct"));
        if (withService) {
            BackendFunctionClientOptions options;
            options.origins = BackendOrigins { backend.origin().toString(), QString() };
            options.internalTestMode = [] { return false; };
            store->setService(std::make_shared<FirebaseVoiceWorkflowService>(
                FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr, nullptr, options));
            store->setIDTokenProvider([]() -> QCoro::Task<VoiceCommandPreviewStore::IDTokenResult> {
                co_return VoiceCommandPreviewStore::IDTokenResult { QString(token) };
            });
        }
        VoiceCommandPreviewFlow::Dependencies deps;
        deps.store = store;
        deps.panel = &panel;
        deps.capabilityPresentation = [this](QList<VoiceWorkflowConnectorConfig>, QString, QString)
            -> QCoro::Task<VoiceCommandCapabilityPresentation> {
            return [](RecoveryRig* rig) -> QCoro::Task<VoiceCommandCapabilityPresentation> {
                ++rig->presentations;
                auto holding = rig->capabilityHold.wait();
                co_await std::move(holding);
                co_return VoiceCommandCapabilityPresentation {};
            }(this);
        };
        deps.recordingIDToken = [](RecordingSession) -> QCoro::Task<Result<QString, Failure>> { co_return QString(token); };
        deps.createPreview = [this](VoiceCommandPreviewFlow::PreviewRequest) -> QCoro::Task<Result<VoiceCommandPreviewPlan, Failure>> {
            co_return VoiceCommandPreviewPlan(plan);
        };
        flow = std::make_unique<VoiceCommandPreviewFlow>(host, std::move(deps));
    }

    void show()
    {
        RecordingSession recording;
        recording.id = QUuid::createUuid();
        ASSERT_TRUE(resultOf(flow->processVoiceCommandPreviewV1Recording(QStringLiteral("/tmp/rec.wav"), recording)));
        ASSERT_TRUE(panel.callbacks.onRecovery);
        presentations = 0;
    }
    const VoiceCommandPreviewOutcome& outcome(const char* id) const
    {
        for (const VoiceCommandPreviewOutcome& outcome : plan.outcomes) {
            if (outcome.outcomeID == QLatin1String(id))
                return outcome;
        }
        static const VoiceCommandPreviewOutcome none;
        ADD_FAILURE() << "no outcome " << id;
        return none;
    }
};

TEST(VoiceCommandPreviewRecoveryFlow, ARecheckIsCountedWhenPressedAndWhenItsRequalificationEnds)
{
    const struct {
        const char* label;
        bool withService;
        const char* result;
    } cases[] = {
        { "requalified at the backend", true, "requalified" },
        { "the requalification fails", false, "failed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecoveryRig rig(c.withService);
        ASSERT_NO_FATAL_FAILURE(rig.show());
        const qint64 version = rig.store->serverPlan()->version;
        rig.panel.callbacks.onRecovery(rig.outcome("o2"));
        ASSERT_TRUE(testing::waitUntil([&] { return rig.host.all("vc_availability_action").size() == 2; }, "the re-check to end"));

        const QList<AnalyticsParameters> events = rig.host.all("vc_availability_action");
        const QString runToken = *rig.host.state.activeVoiceCommandPreviewAnalyticsRunToken();
        const QString outcomeToken = rig.flow->activeVoiceCommandPreviewAnalyticsOutcomeToken("o2");
        const struct {
            const char* phase;
            const char* result;
        } expected[] = { { "requested", "pending" }, { "completed", c.result } };
        for (int index = 0; index < 2; ++index) {
            const AnalyticsParameters& event = events[index];
            EXPECT_EQ(event.size(), 7u);
            EXPECT_EQ(textOf(event, "analytics_run_token"), runToken);
            EXPECT_EQ(textOf(event, "analytics_outcome_token"), outcomeToken);
            EXPECT_EQ(textOf(event, "outcome_kind"), QStringLiteral("note"));
            EXPECT_EQ(textOf(event, "availability_state"), QStringLiteral("temporarily_unavailable"));
            EXPECT_EQ(textOf(event, "action"), QStringLiteral("retry_check"));
            EXPECT_EQ(textOf(event, "phase"), QLatin1String(expected[index].phase));
            EXPECT_EQ(textOf(event, "result"), QLatin1String(expected[index].result));
        }
        EXPECT_EQ(rig.presentations, 1) << "the connections are looked at again";
        EXPECT_EQ(rig.store->serverPlan()->version, c.withService ? version + 1 : version);
        EXPECT_EQ(rig.plans.callsOf(QStringLiteral("requalify_preview")).size(), c.withService ? 1 : 0);
    }
}

TEST(VoiceCommandPreviewRecoveryFlow, ARecheckOverTakenByANewerRunOrSessionSaysNothingWhenItEnds)
{
    const struct {
        const char* label;
        std::function<void(RecoveryRig&)> overtake;
    } cases[] = {
        { "newer voice command", [](RecoveryRig& rig) { rig.host.state.replaceVoiceCommandPreviewLifecycleGeneration(); } },
        { "run token cleared", [](RecoveryRig& rig) { rig.host.state.setActiveVoiceCommandPreviewAnalyticsRunToken(std::nullopt); } },
        { "session ended", [](RecoveryRig& rig) { rig.store->cancel(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecoveryRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.show());
        rig.capabilityHold.held = true;
        rig.panel.callbacks.onRecovery(rig.outcome("o2"));
        ASSERT_TRUE(testing::waitUntil([&] { return rig.capabilityHold.reached; }, "the re-check to look at the connections"));
        c.overtake(rig);
        rig.capabilityHold.held = false;
        // The requalification runs to its end (answered or refused) before anything is read.
        QTest::qWait(20);
        ASSERT_TRUE(testing::waitUntil([&] { return !rig.store->isRequalifying(); }, "the requalification to end"));
        QTest::qWait(50);
        const QList<AnalyticsParameters> events = rig.host.all("vc_availability_action");
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(textOf(events[0], "phase"), QStringLiteral("requested"));
    }
}

TEST(VoiceCommandPreviewRecoveryFlow, AnUnknownActionOrAPreviewNoLongerOnScreenIsNotCounted)
{
    const struct {
        const char* label;
        std::function<void(RecoveryRig&, VoiceCommandPreviewOutcome&)> change;
    } cases[] = {
        { "no action", [](RecoveryRig&, VoiceCommandPreviewOutcome& o) { o.availability.action.reset(); } },
        { "unknown action", [](RecoveryRig&, VoiceCommandPreviewOutcome& o) { o.availability.action = QStringLiteral("dance"); } },
        { "preview cancelled", [](RecoveryRig& rig, VoiceCommandPreviewOutcome&) {
             rig.host.state.setActiveVoiceCommandPreviewAnalyticsRunToken(std::nullopt); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecoveryRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.show());
        VoiceCommandPreviewOutcome outcome = rig.outcome("o2");
        c.change(rig, outcome);
        rig.flow->performVozudiRidiRecovery(outcome);
        QTest::qWait(20);
        EXPECT_TRUE(rig.host.all("vc_availability_action").isEmpty());
        EXPECT_EQ(rig.presentations, 0);
    }
}

TEST(VoiceCommandPreviewRecoveryFlow, AConnectActionIsCountedAndLeavesNoRequestOfferedAndARefusalSaysSo)
{
    RecoveryRig rig;
    rig.host.language = InterfaceLanguage::german;
    ASSERT_NO_FATAL_FAILURE(rig.show());
    rig.panel.callbacks.onRecovery(rig.outcome("o3"));
    ASSERT_EQ(rig.host.all("vc_availability_action").size(), 1);
    EXPECT_EQ(textOf(rig.host.last("vc_availability_action"), "action"), QStringLiteral("connect_app"));
    EXPECT_FALSE(rig.store->connectionRecoveryRequest());
    EXPECT_FALSE(rig.host.status);

    // An outcome the store does not hold cannot begin a recovery.
    VoiceCommandPreviewOutcome foreign = rig.outcome("o3");
    foreign.outcomeID = QStringLiteral("o9");
    rig.panel.callbacks.onRecovery(foreign);
    EXPECT_EQ(rig.host.status, QStringLiteral("Verbindung nicht aktualisiert"));
    EXPECT_FALSE(rig.store->connectionRecoveryRequest());
    EXPECT_EQ(rig.presentations, 0);
}

// A connect action's request as the connect view takes it over: begun at the store and offered
// by the hub.
VozudiRidiConnectionRecoveryRequest offer(RecoveryRig& rig, const char* outcomeID)
{
    const Result<VozudiRidiConnectionRecoveryRequest, VoiceCommandPreviewUIError> begun
        = rig.store->beginConnectionRecovery(QString::fromLatin1(outcomeID));
    EXPECT_TRUE(begun);
    if (!begun)
        return {};
    rig.host.state.setVozudiRidiConnectionRecoveryRequest(*begun);
    return *begun;
}

QString idOf(const VozudiRidiConnectionRecoveryRequest& request)
{
    return request.request.toUuid().toString(QUuid::WithoutBraces);
}

TEST(VoiceCommandPreviewRecoveryFlow, ACompletedConnectionRequalifiesWithTheRequestThenClearsItAndBringsThePanelBack)
{
    RecoveryRig rig;
    rig.show();
    const VozudiRidiConnectionRecoveryRequest request = offer(rig, "o3");
    rig.flow->suspendVozudiRidiConnectionForSystemUI(request);

    const Result<Done, Failure> completed = resultOf(rig.flow->completeVozudiRidiConnectionRecovery(request));

    ASSERT_TRUE(completed);
    EXPECT_EQ(rig.presentations, 1) << "the connections are read again";
    EXPECT_EQ(rig.plans.callsOf(QStringLiteral("requalify_preview")).size(), 1);
    EXPECT_FALSE(rig.store->connectionRecoveryRequest());
    EXPECT_FALSE(rig.host.state.vozudiRidiConnectionRecoveryRequest());
    EXPECT_EQ(rig.panel.steps, (QStringList { "suspend " + idOf(request), "resume " + idOf(request) }));
}

TEST(VoiceCommandPreviewRecoveryFlow, AStaleRequestIsNeitherCompletedNorStepsThePanelAside)
{
    const struct {
        const char* label;
        std::function<void(RecoveryRig&, const VozudiRidiConnectionRecoveryRequest&)> move;
    } cases[] = {
        { "not offered by the hub", [](RecoveryRig& rig, auto&) { rig.host.state.setVozudiRidiConnectionRecoveryRequest(std::nullopt); } },
        { "another request offered", [](RecoveryRig& rig, auto&) { offer(rig, "o2"); } },
        { "another account", [](RecoveryRig& rig, auto&) { rig.host.uid = QStringLiteral("other"); } },
        { "test mode switched", [](RecoveryRig& rig, auto&) { rig.host.testMode = true; } },
        { "withdrawn at the store", [](RecoveryRig& rig, const VozudiRidiConnectionRecoveryRequest& request) {
             rig.store->cancelConnectionRecovery(request);
         } },
        { "a new preview session", [](RecoveryRig& rig, auto&) { rig.store->invalidatePendingPreview(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecoveryRig rig;
        rig.show();
        const VozudiRidiConnectionRecoveryRequest request = offer(rig, "o3");
        c.move(rig, request);

        EXPECT_FALSE(rig.flow->isVozudiRidiConnectionRecoveryCurrent(request));
        rig.flow->yieldVozudiRidiConnectionToSettings(request);
        rig.flow->suspendVozudiRidiConnectionForSystemUI(request);
        rig.flow->resumeVozudiRidiConnectionFromSystemUI(request);
        const Result<Done, Failure> completed = resultOf(rig.flow->completeVozudiRidiConnectionRecovery(request));
        ASSERT_FALSE(completed);
        EXPECT_TRUE(completed.error().isCancelled());
        EXPECT_EQ(rig.presentations, 0);
        EXPECT_TRUE(rig.plans.callsOf(QStringLiteral("requalify_preview")).isEmpty());
        EXPECT_TRUE(rig.panel.steps.isEmpty());
    }
}

TEST(VoiceCommandPreviewRecoveryFlow, ACompletionOvertakenWhileTheConnectionsAreReadSendsNothing)
{
    const struct {
        const char* label;
        std::function<void(RecoveryRig&)> move;
    } cases[] = {
        { "signed out", [](RecoveryRig& rig) { rig.host.uid.reset(); } },
        { "a new recording's preview", [](RecoveryRig& rig) { rig.store->invalidatePendingPreview(); } },
        { "the offer withdrawn", [](RecoveryRig& rig) { rig.host.state.setVozudiRidiConnectionRecoveryRequest(std::nullopt); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecoveryRig rig;
        rig.show();
        const VozudiRidiConnectionRecoveryRequest request = offer(rig, "o3");
        rig.capabilityHold.held = true;
        std::optional<Result<Done, Failure>> completed;
        auto completing = [](RecoveryRig* rig, VozudiRidiConnectionRecoveryRequest request,
                              std::optional<Result<Done, Failure>>* completed) -> QCoro::Task<void> {
            auto running = rig->flow->completeVozudiRidiConnectionRecovery(std::move(request));
            *completed = co_await std::move(running);
        }(&rig, request, &completed);
        ASSERT_TRUE(testing::waitUntil([&] { return rig.capabilityHold.reached; }, "the connections to be read"));
        c.move(rig);
        rig.capabilityHold.held = false;
        ASSERT_TRUE(testing::waitUntil([&] { return completed.has_value(); }, "the completion to end"));

        ASSERT_FALSE(*completed);
        EXPECT_TRUE(completed->error().isCancelled());
        EXPECT_TRUE(rig.plans.callsOf(QStringLiteral("requalify_preview")).isEmpty());
        EXPECT_TRUE(rig.panel.steps.isEmpty());
    }
}

TEST(VoiceCommandPreviewRecoveryFlow, AFailedRequalificationLeavesTheRequestOfferedAndThePanelWhereItWas)
{
    RecoveryRig rig;
    rig.show();
    const VozudiRidiConnectionRecoveryRequest request = offer(rig, "o3");
    rig.flow->suspendVozudiRidiConnectionForSystemUI(request);
    rig.plans.enqueue(QStringLiteral("requalify_preview"), testing::FakeVoiceWorkflowPlan::Script::error(500, QStringLiteral("internal")));

    const Result<Done, Failure> completed = resultOf(rig.flow->completeVozudiRidiConnectionRecovery(request));

    ASSERT_FALSE(completed);
    EXPECT_FALSE(completed.error().isCancelled());
    EXPECT_EQ(rig.store->connectionRecoveryRequest(), std::optional(request));
    EXPECT_EQ(rig.host.state.vozudiRidiConnectionRecoveryRequest(), std::optional(request));
    EXPECT_TRUE(rig.flow->isVozudiRidiConnectionRecoveryCurrent(request));
    EXPECT_EQ(rig.panel.steps, QStringList { "suspend " + idOf(request) }) << "the panel stays aside";
}

TEST(VoiceCommandPreviewRecoveryFlow, ACancelWithdrawsTheRequestAndBringsThePanelBackOnlyWhileItWasCurrent)
{
    for (const bool stillCurrent : { true, false }) {
        SCOPED_TRACE(stillCurrent ? "current" : "another account signed in");
        RecoveryRig rig;
        rig.show();
        const VozudiRidiConnectionRecoveryRequest request = offer(rig, "o3");
        rig.flow->yieldVozudiRidiConnectionToSettings(request);
        if (!stillCurrent)
            rig.host.uid = QStringLiteral("other");

        rig.flow->cancelVozudiRidiConnectionRecovery(request);

        EXPECT_FALSE(rig.store->connectionRecoveryRequest());
        EXPECT_FALSE(rig.host.state.vozudiRidiConnectionRecoveryRequest());
        const QStringList expected = stillCurrent ? QStringList { "yield", "resume " + idOf(request) } : QStringList { "yield" };
        EXPECT_EQ(rig.panel.steps, expected);
    }
}

} // namespace
} // namespace venkal
