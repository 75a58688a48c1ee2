// The hub's side of the observation of a written field, over a real hub with the learning
// feature: the start decision, one analytics event per attempt, the delivery context while an
// observation runs, and the ends by a new recording, a second write-back and withdrawn consent.
#include "learning/observation/correction_observation_runtime.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "insertion/writeback/outcome/delivery_receipt.h"
#include "learning/correction_learning_operations.h"
#include "learning/learning_service.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/app/hub_test_environment.h"
#include "tests/learning/observation/scripted_observation_roles.h"
#include "tests/learning/learning_hub_fixture.h"
#include "tests/learning/recording_correction_learning_presenter.h"
#include "tests/support/fakes/recording_analytics_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace scripted_observation;
using Reason = CorrectionObservationCancellationReason;

const QString kRuntimeWritten = QStringLiteral("Hello from Venkul.");
const QString kRuntimeCorrected = QStringLiteral("Hello from Venkal.");
const QString kFinished = QStringLiteral("correction_observation_finished");

class CorrectionObservationRuntimeTest : public LearningHubTest {
protected:
    void SetUp() override
    {
        LearningHubTest::SetUp();
        runtime().setClock(clock);
        runtime().setTargetLeaseProvider(provider);
        runtime().setExtractCandidates(extractor.function());
    }

    CorrectionObservationRuntime& runtime() { return service->correctionObservation(); }
    // A confirmed delivery of the written text for generation `generation` of one session, its
    // token registered as the pipeline does, and a fresh lease on its field.
    struct Delivery {
        WritePlan plan;
        DeliveryReceipt receipt;
        std::shared_ptr<CorrectionObservationAuthorizationToken> token;
        std::shared_ptr<ScriptedLease> lease;
    };
    Delivery deliver(quint64 generation)
    {
        Delivery d;
        d.plan.requestID = kSession;
        d.plan.sourceFlow = ExpressionWritebackInvocationContext::builtInExpressionPolishMicrophone;
        d.plan.resultText = kRuntimeWritten;
        d.plan.targetToken.requestID = kSession;
        d.plan.targetToken.surfaceToken.rawValue = QStringLiteral("surface");
        d.plan.correctionObservationAuthorizedAtWriteStart = true;
        d.receipt.requestKey = { kSession, generation };
        d.receipt.sourceFlow = d.plan.sourceFlow;
        d.receipt.writeState = DeliveryWriteState::confirmed;
        d.receipt.writeCount = 1;
        d.receipt.confirmation = DeliveryConfirmation::strong;
        d.receipt.destinationAppIdentifier = QStringLiteral("org.example.Notes");
        d.receipt.transportState = DeliveryTransportState::effectProvenConsumed;
        d.receipt.observerActivation = WriteObserverActivationState::bound();
        const auto token = std::make_shared<RuntimeCorrectionObservationAuthorizationToken>(kSession, generation);
        hub->correctionObservationAuthorizationRegistry()->registerToken(token, d.receipt.requestKey);
        d.token = hub->correctionObservationAuthorizationRegistry()->claim(d.receipt.requestKey, kSession);
        d.lease = std::make_shared<ScriptedLease>();
        d.lease->token = d.plan.targetToken;
        d.lease->anchor = { { 0, kRuntimeWritten.size() }, kRuntimeWritten };
        d.lease->segment = kRuntimeWritten;
        d.lease->authorization = d.token;
        provider->lease = d.lease;
        return d;
    }
    void start(const Delivery& d)
    {
        service->correctionObservationStarter()->start(d.plan, d.receipt);
        drainEvents();
    }
    void correctAndRest(const Delivery& d)
    {
        d.lease->edit(kRuntimeCorrected);
        clock->advance(1000);
    }

    QList<testing::RecordingAnalyticsService::Event> finishedEvents() const
    {
        QList<testing::RecordingAnalyticsService::Event> events;
        for (const auto& event : analytics->events) {
            if (event.name == kFinished)
                events.append(event);
        }
        return events;
    }
    static QString parameter(const testing::RecordingAnalyticsService::Event& event, const QString& key)
    {
        return event.parameters.count(key) ? event.parameters.at(key).text : QStringLiteral("<none>");
    }
    int eventIndex(const QString& name) const
    {
        for (int i = 0; i < analytics->events.size(); ++i) {
            if (analytics->events[i].name == name)
                return i;
        }
        return -1;
    }

    const QUuid kSession = QUuid::createUuid();
    std::shared_ptr<ManualObservationClock> clock = std::make_shared<ManualObservationClock>();
    std::shared_ptr<ScriptedLeaseProvider> provider = std::make_shared<ScriptedLeaseProvider>();
    ScriptedExtractor extractor;
};

TEST_F(CorrectionObservationRuntimeTest, DeliveryThatIsNotObservedIsCountedOnceAndItsTokenRevoked)
{
    struct Case {
        const char* name;
        CorrectionLearningConsent consent;
        bool confirmed;
        const char* reason;
    };
    for (const Case& c : { Case { "consent not asked", CorrectionLearningConsent::notAsked, true, "feature_disabled" },
             Case { "consent refused", CorrectionLearningConsent::disabled, true, "feature_disabled" },
             Case { "not a confirmed insertion", CorrectionLearningConsent::enabled, false, "ineligible" } }) {
        analytics->events.clear();
        setConsent(c.consent);
        Delivery d = deliver(1);
        if (!c.confirmed)
            d.receipt.confirmation = DeliveryConfirmation::unverified;
        start(d);
        EXPECT_TRUE(d.token->isRevoked()) << c.name;
        EXPECT_FALSE(userData().activeCorrectionLearningDeliveryContext()) << c.name;
        EXPECT_FALSE(runtime().correctionObservationCoordinator().activeIdentity()) << c.name;
        const auto events = finishedEvents();
        ASSERT_EQ(events.size(), 1) << c.name;
        const auto& event = events.front();
        EXPECT_EQ(parameter(event, "flow"), "expression_polish") << c.name;
        EXPECT_EQ(parameter(event, "result"), "canceled") << c.name;
        EXPECT_EQ(parameter(event, "cancellation_reason"), c.reason) << c.name;
        EXPECT_EQ(parameter(event, "duration_bucket"), "under_500_ms") << c.name;
        EXPECT_EQ(parameter(event, "read_count_bucket"), "zero") << c.name;
        EXPECT_EQ(parameter(event, "candidate_count_bucket"), "zero") << c.name;
        EXPECT_EQ(parameter(event, "app_category"), "other") << c.name;
    }
}

TEST_F(CorrectionObservationRuntimeTest, ObservedCorrectionReachesTheCandidateHandlingUnderItsContext)
{
    setConsent(CorrectionLearningConsent::enabled);
    const Delivery d = deliver(1);
    start(d);
    ASSERT_TRUE(userData().activeCorrectionLearningDeliveryContext());
    correctAndRest(d);
    d.lease->send(CorrectionTargetEvent::focusChanged);

    // The candidate was handled while the context was still set: a question waits for it.
    const auto pending = userData().pendingCorrectionLearningCandidate();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->candidate.observed, QStringLiteral("Venkul"));
    EXPECT_EQ(pending->candidate.preferred, QStringLiteral("Venkal"));
    EXPECT_FALSE(userData().activeCorrectionLearningDeliveryContext());
    EXPECT_TRUE(d.token->isRevoked());
    const auto events = finishedEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(parameter(events.front(), "result"), "candidate_ready");
    EXPECT_EQ(parameter(events.front(), "cancellation_reason"), "<none>");
    EXPECT_EQ(parameter(events.front(), "read_count_bucket"), "one_two");
    EXPECT_EQ(parameter(events.front(), "candidate_count_bucket"), "one");
    EXPECT_EQ(parameter(events.front(), "duration_bucket"), "500_1999_ms");
}

// A second write-back while the first is observed: the first ends as stale under its own
// context, and the second keeps a context, so its candidates are not dropped.
TEST_F(CorrectionObservationRuntimeTest, SecondWritebackEndsTheRunningObservationAndKeepsItsOwnContext)
{
    setConsent(CorrectionLearningConsent::enabled);
    const Delivery first = deliver(1);
    start(first);
    correctAndRest(first);
    const Delivery second = deliver(2);
    start(second);

    EXPECT_TRUE(first.token->isRevoked());
    EXPECT_TRUE(first.lease->invalidated);
    ASSERT_EQ(finishedEvents().size(), 1);
    EXPECT_EQ(parameter(finishedEvents().front(), "cancellation_reason"), "stale");
    EXPECT_FALSE(userData().pendingCorrectionLearningCandidate()) << "the superseded settlement is not delivered";
    ASSERT_TRUE(userData().activeCorrectionLearningDeliveryContext());

    correctAndRest(second);
    second.lease->send(CorrectionTargetEvent::focusChanged);
    const auto pending = userData().pendingCorrectionLearningCandidate();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->identity.requestKey.generation, 2u);
    ASSERT_EQ(finishedEvents().size(), 2);
    EXPECT_EQ(parameter(finishedEvents().back(), "result"), "candidate_ready");
}

TEST_F(CorrectionObservationRuntimeTest, RecordingStartDeliversTheSettlementThenLogsThenDefersTheQuestion)
{
    setConsent(CorrectionLearningConsent::enabled);
    const Delivery d = deliver(1);
    start(d);
    correctAndRest(d);
    analytics->events.clear();

    service->correctionLearningRecordingDidStart();

    EXPECT_FALSE(runtime().correctionObservationCoordinator().activeIdentity());
    EXPECT_FALSE(userData().activeCorrectionLearningDeliveryContext());
    EXPECT_FALSE(userData().pendingCorrectionLearningCandidate());
    ASSERT_EQ(userData().dictionaryLearning().pending.size(), 1) << "the question went to the review list";
    const int finished = eventIndex(kFinished);
    const int deferred = eventIndex(QStringLiteral("correction_candidate_decided"));
    ASSERT_GE(finished, 0);
    ASSERT_GE(deferred, 0);
    EXPECT_LT(finished, deferred);
    EXPECT_EQ(parameter(analytics->events[finished], "result"), "candidate_ready");
    EXPECT_EQ(parameter(analytics->events[deferred], "decision"), "deferred");
}

TEST_F(CorrectionObservationRuntimeTest, WithdrawingConsentEndsTheObservationAndRevokesEveryToken)
{
    setConsent(CorrectionLearningConsent::enabled);
    const Delivery d = deliver(1);
    start(d);
    // A later delivery registered but not yet written.
    const auto waiting = std::make_shared<RuntimeCorrectionObservationAuthorizationToken>(kSession, 9);
    hub->correctionObservationAuthorizationRegistry()->registerToken(waiting, { kSession, 9 });
    correctAndRest(d);

    service->correctionLearning().setCorrectionLearningConsent(CorrectionLearningConsent::disabled, QStringLiteral("settings"));

    EXPECT_TRUE(d.token->isRevoked());
    EXPECT_TRUE(waiting->isRevoked());
    EXPECT_FALSE(userData().activeCorrectionLearningDeliveryContext());
    EXPECT_FALSE(userData().pendingCorrectionLearningCandidate());
    EXPECT_FALSE(userData().correctionLearningHUDPendingID());
    EXPECT_FALSE(presenter->visible);
    ASSERT_EQ(finishedEvents().size(), 1);
    EXPECT_EQ(parameter(finishedEvents().front(), "result"), "canceled");
    EXPECT_EQ(parameter(finishedEvents().front(), "cancellation_reason"), "feature_disabled");
}

TEST_F(CorrectionObservationRuntimeTest, TerminalReportsAreBucketed)
{
    struct Case {
        ExpressionWritebackInvocationContext flow;
        qint64 duration;
        int reads;
        int candidates;
        const char* flowValue;
        const char* durationBucket;
        const char* readBucket;
        const char* candidateBucket;
    };
    using Flow = ExpressionWritebackInvocationContext;
    const std::vector<Case> cases {
        { Flow::agentMicrophone, 499, 0, 0, "<none>", "under_500_ms", "zero", "zero" },
        { Flow::builtInCrossLanguageMicrophone, 500, 2, 1, "cross_language", "500_1999_ms", "one_two", "one" },
        { Flow::builtInExpressionPolishMicrophone, 2000, 3, 3, "expression_polish", "2000_4999_ms", "three_six",
            "two_three" },
        { Flow::builtInExpressionPolishMicrophone, 19'999, 7, 2, "expression_polish", "5000_19999_ms", "seven_twelve",
            "two_three" },
        { Flow::builtInExpressionPolishMicrophone, 20'000, 12, 0, "expression_polish", "20000_ms_or_more",
            "seven_twelve", "zero" },
    };
    for (const Case& c : cases) {
        analytics->events.clear();
        runtime().handleCorrectionObservationTerminal({ { kSession, 1 }, c.flow,
            CorrectionObservationTerminalOutcome::noCandidate, Reason::deadline, c.duration, c.reads, c.candidates });
        ASSERT_EQ(finishedEvents().size(), 1);
        const auto event = finishedEvents().front();
        EXPECT_EQ(parameter(event, "flow"), c.flowValue);
        EXPECT_EQ(parameter(event, "duration_bucket"), c.durationBucket) << c.duration;
        EXPECT_EQ(parameter(event, "read_count_bucket"), c.readBucket) << c.reads;
        EXPECT_EQ(parameter(event, "candidate_count_bucket"), c.candidateBucket) << c.candidates;
        EXPECT_EQ(parameter(event, "result"), "no_candidate");
        EXPECT_EQ(parameter(event, "cancellation_reason"), "deadline");
        EXPECT_EQ(parameter(event, "app_category"), "other") << "no delivery context was set";
    }
}

} // namespace
} // namespace venkal
