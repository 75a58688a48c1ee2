#include "learning/observation/post_writeback_correction_observation_coordinator.h"

#include "insertion/observation/in_memory_correction_observation_authorization_registry.h"
#include "insertion/writeback/outcome/delivery_receipt.h"
#include "tests/learning/observation/scripted_observation_roles.h"
#include "tests/support/runner/test_wait.h"

#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using namespace scripted_observation;
using Outcome = CorrectionObservationTerminalOutcome;
using Reason = CorrectionObservationCancellationReason;

const QString kWritten = QStringLiteral("Hello from Venkul.");
const QString kCorrected = QStringLiteral("Hello from Venkal.");

// One confirmed delivery of kWritten, its token registered, its lease ready, and a coordinator
// whose callbacks are recorded in the order they came.
struct ObservationRig {
    std::shared_ptr<ManualObservationClock> clock = std::make_shared<ManualObservationClock>();
    std::shared_ptr<ScriptedLeaseProvider> provider = std::make_shared<ScriptedLeaseProvider>();
    std::shared_ptr<InMemoryCorrectionObservationAuthorizationRegistry> registry
        = std::make_shared<InMemoryCorrectionObservationAuthorizationRegistry>();
    ScriptedExtractor extractor;
    bool enabled = true;
    // "candidates" and "terminal", in call order.
    std::vector<std::string> calls;
    std::vector<CorrectionObservationTerminalResult> terminals;
    std::vector<QList<CorrectionCandidate>> delivered;
    // Whether the coordinator still counted an observation as active during a callback.
    bool activeDuringCallback = false;
    WritePlan plan;
    DeliveryReceipt receipt;
    std::shared_ptr<RuntimeCorrectionObservationAuthorizationToken> token;
    std::unique_ptr<PostWritebackCorrectionObservationCoordinator> coordinator;

    ObservationRig()
    {
        const QUuid session = QUuid::createUuid();
        plan.requestID = session;
        plan.sourceFlow = ExpressionWritebackInvocationContext::builtInExpressionPolishMicrophone;
        plan.resultText = kWritten;
        plan.targetToken.requestID = session;
        plan.targetToken.windowToken.rawValue = QStringLiteral("window");
        plan.targetToken.surfaceToken.rawValue = QStringLiteral("surface");
        plan.correctionObservationAuthorizedAtWriteStart = true;
        receipt.requestKey = { session, 3 };
        receipt.sourceFlow = plan.sourceFlow;
        receipt.writeState = DeliveryWriteState::confirmed;
        receipt.writeCount = 1;
        receipt.confirmation = DeliveryConfirmation::strong;
        receipt.destinationAppIdentifier = QStringLiteral("org.example.Notes");
        receipt.transportState = DeliveryTransportState::effectProvenConsumed;
        receipt.observerActivation = WriteObserverActivationState::bound();
        token = std::make_shared<RuntimeCorrectionObservationAuthorizationToken>(session, 3);
        registry->registerToken(token, receipt.requestKey);

        ScriptedLease& lease = *provider->lease;
        lease.token = plan.targetToken;
        lease.anchor = { { 6, kWritten.size() }, kWritten };
        lease.segment = kWritten;
        lease.authorization = token;

        coordinator = std::make_unique<PostWritebackCorrectionObservationCoordinator>(clock, provider, registry,
            extractor.function(), [this] { return enabled; },
            [this](const CorrectionObservationIdentity&, const QList<CorrectionCandidate>& candidates) {
                calls.push_back("candidates");
                delivered.push_back(candidates);
                activeDuringCallback |= coordinator->activeIdentity().has_value();
            },
            [this](const CorrectionObservationTerminalResult& result) {
                calls.push_back("terminal");
                terminals.push_back(result);
                activeDuringCallback |= coordinator->activeIdentity().has_value();
            });
    }

    ScriptedLease& lease() { return *provider->lease; }
    void start()
    {
        coordinator->start(plan, receipt);
        drainEvents();
    }
    // The user fixes the word and pauses: two equal reads 400 ms apart, then the extraction.
    void correctAndRest()
    {
        lease().edit(kCorrected);
        clock->advance(1000);
    }
    const CorrectionObservationTerminalResult& onlyTerminal() const
    {
        EXPECT_EQ(terminals.size(), 1u);
        return terminals.back();
    }
    bool tokenRevoked() const { return token->isRevoked() && registry->entryCount() == 0; }
};

QList<CorrectionCandidate> venkalCandidate()
{
    const CorrectionExtractionResult result = CorrectionCandidateExtractor::analyze({ kWritten, kCorrected }, true);
    return result.candidates() ? *result.candidates() : QList<CorrectionCandidate> {};
}

TEST(PostWritebackCorrectionObservation, CorrectionThenFocusChangeDeliversCandidatesJustBeforeTheOneTerminal)
{
    ObservationRig rig;
    ASSERT_FALSE(venkalCandidate().isEmpty());
    rig.start();
    ASSERT_TRUE(rig.coordinator->activeIdentity());
    EXPECT_EQ(rig.lease().reads, 0) << "nothing is read before the user's first change";

    rig.correctAndRest();
    EXPECT_EQ(rig.lease().reads, 2);
    ASSERT_EQ(rig.extractor.inputs.size(), 1u);
    EXPECT_EQ(rig.extractor.inputs.front(), (CorrectionExtractionInput { kWritten, kCorrected }));
    EXPECT_TRUE(rig.calls.empty()) << "candidates wait for the end of the observation";

    rig.clock->advance(250);
    rig.lease().send(CorrectionTargetEvent::focusChanged);
    EXPECT_EQ(rig.calls, (std::vector<std::string> { "candidates", "terminal" }));
    ASSERT_EQ(rig.delivered.size(), 1u);
    EXPECT_EQ(rig.delivered.front(), venkalCandidate());
    const auto& end = rig.onlyTerminal();
    EXPECT_EQ(end.outcome, Outcome::candidateReady);
    EXPECT_FALSE(end.cancellationReason);
    EXPECT_EQ(end.candidateCount, venkalCandidate().size());
    EXPECT_EQ(end.readCount, 2);
    EXPECT_EQ(end.durationMilliseconds, 1250);
    EXPECT_EQ(end.requestKey, rig.receipt.requestKey);
    EXPECT_EQ(end.sourceFlow, rig.receipt.sourceFlow);
    EXPECT_FALSE(rig.activeDuringCallback);
    EXPECT_TRUE(rig.lease().invalidated);
    EXPECT_TRUE(rig.tokenRevoked());

    rig.clock->advance(30'000);
    EXPECT_EQ(rig.terminals.size(), 1u) << "the deadline task ended with the observation";
    EXPECT_EQ(rig.clock->sleeping(), 0);
}

// Every refusal: one terminal, nothing read, no candidates, the delivery's token revoked.
TEST(PostWritebackCorrectionObservation, EveryRefusalReportsOnceAndRevokesTheToken)
{
    struct Case {
        const char* name;
        std::function<void(ObservationRig&)> arrange;
        Outcome outcome;
        Reason reason;
        bool leaseInvalidated;
    };
    const QString combining = QString(4096, QChar(u'e')).replace(QChar(u'e'), QStringLiteral("e\u0301"));
    const std::vector<Case> cases {
        { "not enabled", [](ObservationRig& r) { r.enabled = false; }, Outcome::canceled, Reason::featureDisabled, false },
        { "not authorized at write start", [](ObservationRig& r) { r.plan.correctionObservationAuthorizedAtWriteStart = false; },
            Outcome::canceled, Reason::ineligible, false },
        { "observer not bound",
            [](ObservationRig& r) { r.receipt.observerActivation = WriteObserverActivationState::prepared(); }, Outcome::canceled,
            Reason::ineligible, false },
        { "transport not proven",
            [](ObservationRig& r) { r.receipt.transportState = DeliveryTransportState::effectCommitted; }, Outcome::canceled,
            Reason::ineligible, false },
        { "insertion not confirmed", [](ObservationRig& r) { r.receipt.confirmation = DeliveryConfirmation::unverified; },
            Outcome::canceled, Reason::ineligible, false },
        { "receipt of another session", [](ObservationRig& r) { r.plan.requestID = QUuid::createUuid(); }, Outcome::canceled,
            Reason::ineligible, false },
        { "receipt of another flow",
            [](ObservationRig& r) { r.receipt.sourceFlow = ExpressionWritebackInvocationContext::builtInCrossLanguageMicrophone; },
            Outcome::canceled, Reason::ineligible, false },
        { "target token of another request", [](ObservationRig& r) { r.plan.targetToken.requestID = QUuid::createUuid(); },
            Outcome::canceled, Reason::ineligible, false },
        { "written text over 4096 characters",
            [](ObservationRig& r) {
                r.plan.resultText = QString(4097, QChar(u'a'));
                r.lease().anchor.insertedText = r.plan.resultText;
            },
            Outcome::canceled, Reason::ineligible, false },
        { "private read not permitted", [](ObservationRig& r) { r.provider->permits = false; }, Outcome::canceled,
            Reason::ineligible, false },
        { "no lease", [](ObservationRig& r) { r.provider->makesLease = false; }, Outcome::canceled, Reason::ineligible, false },
        { "lease on another field",
            [](ObservationRig& r) { r.lease().token.surfaceToken.rawValue = QStringLiteral("other"); }, Outcome::canceled,
            Reason::ineligible, false },
        { "lease already invalidated", [](ObservationRig& r) { r.lease().invalidated = true; }, Outcome::noCandidate,
            Reason::protectedOrUnreadable, true },
        { "contradiction before the hand-over", [](ObservationRig& r) { r.lease().contradiction = true; }, Outcome::noCandidate,
            Reason::protectedOrUnreadable, true },
        { "no composition subscription", [](ObservationRig& r) { r.lease().subscribed = false; }, Outcome::noCandidate,
            Reason::protectedOrUnreadable, true },
        { "anchor of another text", [](ObservationRig& r) { r.lease().anchor.insertedText = QStringLiteral("Hello"); },
            Outcome::noCandidate, Reason::protectedOrUnreadable, true },
        { "segment cannot be prepared", [](ObservationRig& r) { r.lease().prepares = false; }, Outcome::noCandidate,
            Reason::protectedOrUnreadable, true },
    };
    for (const Case& c : cases) {
        ObservationRig rig;
        c.arrange(rig);
        rig.start();
        EXPECT_FALSE(rig.coordinator->activeIdentity()) << c.name;
        ASSERT_EQ(rig.terminals.size(), 1u) << c.name;
        const auto& end = rig.terminals.front();
        EXPECT_EQ(end.outcome, c.outcome) << c.name;
        EXPECT_EQ(end.cancellationReason, c.reason) << c.name;
        EXPECT_EQ(end.readCount, 0) << c.name;
        EXPECT_EQ(end.candidateCount, 0) << c.name;
        EXPECT_EQ(end.durationMilliseconds, 0) << c.name;
        EXPECT_EQ(end.requestKey, rig.receipt.requestKey) << c.name;
        EXPECT_TRUE(rig.delivered.empty()) << c.name;
        EXPECT_TRUE(rig.tokenRevoked()) << c.name;
        if (c.leaseInvalidated) {
            EXPECT_TRUE(rig.lease().invalidated) << c.name;
        }
        EXPECT_EQ(rig.clock->sleeping(), 0) << c.name;
    }

    // Characters are user-perceived: 4096 accented letters of two UTF-16 units each are allowed.
    ObservationRig rig;
    rig.plan.resultText = combining;
    rig.lease().anchor.insertedText = combining;
    rig.start();
    EXPECT_TRUE(rig.coordinator->activeIdentity());
    EXPECT_TRUE(rig.terminals.empty());
}

// How each end treats a settlement that is fresh and one that later edits made stale.
TEST(PostWritebackCorrectionObservation, EndsDeliverTheSettlementOnlyWhereTheyMay)
{
    struct Case {
        const char* name;
        std::function<void(ObservationRig&)> end;
        Outcome outcomeWithout;
        Reason reason;
        bool deliversFresh;
        bool deliversStale;
    };
    const std::vector<Case> cases {
        { "focus left the field", [](ObservationRig& r) { r.lease().send(CorrectionTargetEvent::focusChanged); },
            Outcome::canceled, Reason::targetChanged, true, false },
        { "element went away", [](ObservationRig& r) { r.lease().send(CorrectionTargetEvent::targetInvalidated); },
            Outcome::noCandidate, Reason::protectedOrUnreadable, true, true },
        { "input source changed", [](ObservationRig& r) { r.lease().send(CorrectionTargetEvent::inputSourceChanged); },
            Outcome::canceled, Reason::inputSourceChanged, false, false },
        { "new recording", [](ObservationRig& r) { r.coordinator->cancel(Reason::newRecording); }, Outcome::canceled,
            Reason::newRecording, true, false },
        { "feature switched off", [](ObservationRig& r) { r.coordinator->cancel(Reason::featureDisabled); }, Outcome::canceled,
            Reason::featureDisabled, false, false },
        { "account left", [](ObservationRig& r) { r.coordinator->cancel(Reason::stale); }, Outcome::canceled, Reason::stale,
            false, false },
        { "deadline", [](ObservationRig& r) { r.clock->advance(20'000); }, Outcome::noCandidate, Reason::deadline, true, false },
    };
    for (const Case& c : cases) {
        for (const bool stale : { false, true }) {
            const std::string name = std::string(c.name) + (stale ? " (stale)" : " (fresh)");
            ObservationRig rig;
            rig.start();
            rig.correctAndRest();
            if (stale)
                rig.lease().edit(kCorrected + QStringLiteral(" More"));
            c.end(rig);
            ASSERT_EQ(rig.terminals.size(), 1u) << name;
            const auto& end = rig.terminals.front();
            const bool delivers = stale ? c.deliversStale : c.deliversFresh;
            if (delivers) {
                EXPECT_EQ(rig.calls, (std::vector<std::string> { "candidates", "terminal" })) << name;
                EXPECT_EQ(end.outcome, Outcome::candidateReady) << name;
                EXPECT_FALSE(end.cancellationReason) << name;
                EXPECT_EQ(end.candidateCount, venkalCandidate().size()) << name;
            } else {
                EXPECT_EQ(rig.calls, (std::vector<std::string> { "terminal" })) << name;
                EXPECT_EQ(end.outcome, c.outcomeWithout) << name;
                EXPECT_EQ(end.cancellationReason, c.reason) << name;
                EXPECT_EQ(end.candidateCount, 0) << name;
            }
            EXPECT_TRUE(rig.tokenRevoked()) << name;
            EXPECT_TRUE(rig.lease().invalidated) << name;
            EXPECT_FALSE(rig.activeDuringCallback) << name;
            rig.clock->advance(30'000);
            EXPECT_EQ(rig.terminals.size(), 1u) << name;
        }
    }
}

TEST(PostWritebackCorrectionObservation, UntouchedFieldEndsAtTheDeadlineWithoutReading)
{
    ObservationRig rig;
    rig.start();
    rig.clock->advance(19'999);
    EXPECT_TRUE(rig.terminals.empty());
    rig.clock->advance(1);
    const auto& end = rig.onlyTerminal();
    EXPECT_EQ(end.outcome, Outcome::noCandidate);
    EXPECT_EQ(end.cancellationReason, Reason::deadline);
    EXPECT_EQ(end.readCount, 0);
    EXPECT_EQ(end.durationMilliseconds, 20'000);
    EXPECT_EQ(rig.lease().reads, 0);
}

// 'cat' replaced by 'cat': a read-back equal to what was written settles without asking the
// extractor and learns nothing.
TEST(PostWritebackCorrectionObservation, TextAsWrittenSettlesWithoutExtraction)
{
    ObservationRig rig;
    rig.plan.resultText = QStringLiteral("cat");
    rig.lease().anchor = { { 0, 3 }, QStringLiteral("cat") };
    rig.lease().segment = QStringLiteral("cat");
    rig.start();
    rig.lease().edit(QStringLiteral("cat"));
    rig.clock->advance(1000);
    EXPECT_EQ(rig.lease().reads, 2);
    EXPECT_TRUE(rig.extractor.inputs.empty());
    rig.lease().send(CorrectionTargetEvent::targetInvalidated);
    EXPECT_TRUE(rig.delivered.empty());
    EXPECT_EQ(rig.onlyTerminal().outcome, Outcome::noCandidate);
}

TEST(PostWritebackCorrectionObservation, ThirteenthReadAttemptEndsTheObservation)
{
    ObservationRig rig;
    rig.start();
    rig.lease().edit(QStringLiteral("Hello from Venkal"));
    // Every read differs from the one before, so no two ever agree.
    for (int step = 0; step < 13 && rig.terminals.empty(); ++step) {
        rig.clock->advance(400);
        rig.lease().segment = QStringLiteral("Hello from Venkal") + QString(step + 1, QChar(u'!'));
    }
    const auto& end = rig.onlyTerminal();
    EXPECT_EQ(end.outcome, Outcome::noCandidate);
    EXPECT_EQ(end.cancellationReason, Reason::readBudget);
    EXPECT_EQ(end.readCount, 12);
    EXPECT_EQ(rig.lease().reads, 12);
}

TEST(PostWritebackCorrectionObservation, SixtyFifthEventEndsTheObservationAfterBeingHandled)
{
    ObservationRig rig;
    rig.start();
    rig.correctAndRest();
    // The correction itself was the first event.
    for (int i = 1; i < 64; ++i)
        rig.lease().send(CorrectionTargetEvent::selectionChanged);
    EXPECT_TRUE(rig.terminals.empty());
    rig.lease().send(CorrectionTargetEvent::selectionChanged);
    const auto& end = rig.onlyTerminal();
    EXPECT_EQ(end.cancellationReason, Reason::eventBudget);
    EXPECT_EQ(end.outcome, Outcome::noCandidate) << "the 65th change made the settlement stale";
    EXPECT_TRUE(rig.delivered.empty());
}

TEST(PostWritebackCorrectionObservation, ChangesEvery350MillisecondsPostponeEveryReadUntilTheDeadline)
{
    ObservationRig rig;
    rig.start();
    for (int elapsed = 0; elapsed < 20'000 && rig.terminals.empty(); elapsed += 350) {
        rig.lease().edit(QStringLiteral("typing %1").arg(elapsed));
        rig.clock->advance(350);
    }
    const auto& end = rig.onlyTerminal();
    EXPECT_EQ(end.cancellationReason, Reason::deadline);
    EXPECT_EQ(end.readCount, 0);
    EXPECT_EQ(rig.lease().reads, 0);
}

TEST(PostWritebackCorrectionObservation, SecondStartEndsTheFirstAsStaleWithoutItsCandidates)
{
    ObservationRig rig;
    rig.start();
    rig.correctAndRest();
    const auto first = rig.coordinator->activeIdentity();
    ASSERT_TRUE(first);

    // The next delivery of the same recording, its own token and lease.
    auto secondLease = std::make_shared<ScriptedLease>(rig.lease());
    secondLease->invalidated = false;
    secondLease->pendingEvents.clear();
    const auto firstLease = rig.provider->lease;
    rig.provider->lease = secondLease;
    rig.receipt.requestKey.generation = 4;
    auto secondToken = std::make_shared<RuntimeCorrectionObservationAuthorizationToken>(rig.plan.requestID, 4);
    secondLease->authorization = secondToken;
    ASSERT_EQ(rig.registry->registerToken(secondToken, rig.receipt.requestKey),
        CorrectionObservationAuthorizationRegistrationResult::registered);
    rig.start();

    ASSERT_EQ(rig.terminals.size(), 1u);
    EXPECT_EQ(rig.terminals.front().outcome, Outcome::canceled);
    EXPECT_EQ(rig.terminals.front().cancellationReason, Reason::stale);
    EXPECT_EQ(rig.terminals.front().requestKey.generation, 3u);
    EXPECT_TRUE(rig.delivered.empty());
    EXPECT_TRUE(firstLease->invalidated);
    EXPECT_TRUE(rig.token->isRevoked());
    const auto second = rig.coordinator->activeIdentity();
    ASSERT_TRUE(second);
    EXPECT_NE(second->id, first->id);
    EXPECT_FALSE(secondToken->isRevoked());

    rig.lease().send(CorrectionTargetEvent::focusChanged);
    ASSERT_EQ(rig.terminals.size(), 2u);
    EXPECT_EQ(rig.terminals.back().requestKey.generation, 4u);
    EXPECT_TRUE(secondToken->isRevoked());
}

TEST(PostWritebackCorrectionObservation, NoReadWhileComposingAndCompositionEndRestarts)
{
    ObservationRig rig;
    rig.start();
    rig.lease().composition = CorrectionCompositionState::active;
    rig.lease().segment = QStringLiteral("Hello from Venk");
    rig.lease().send(CorrectionTargetEvent::compositionChanged);
    rig.clock->advance(2000);
    EXPECT_EQ(rig.lease().reads, 0);

    rig.lease().composition = CorrectionCompositionState::inactive;
    rig.lease().segment = kCorrected;
    rig.lease().send(CorrectionTargetEvent::compositionChanged);
    rig.clock->advance(1000);
    EXPECT_EQ(rig.lease().reads, 2);
    rig.lease().send(CorrectionTargetEvent::focusChanged);
    EXPECT_EQ(rig.onlyTerminal().outcome, Outcome::candidateReady);
}

TEST(PostWritebackCorrectionObservation, QueuedCompositionNoticeWithUnknownStateEndsDuringStart)
{
    ObservationRig rig;
    rig.lease().pendingEvents = { CorrectionTargetEvent::compositionChanged };
    rig.lease().composition = CorrectionCompositionState::unavailable;
    rig.start();
    const auto& end = rig.onlyTerminal();
    EXPECT_EQ(end.outcome, Outcome::noCandidate);
    EXPECT_EQ(end.cancellationReason, Reason::protectedOrUnreadable);
    EXPECT_FALSE(rig.coordinator->activeIdentity());
    rig.clock->advance(30'000);
    EXPECT_EQ(rig.terminals.size(), 1u);
}

TEST(PostWritebackCorrectionObservation, ChangeDuringExtractionDropsItsResult)
{
    ObservationRig rig;
    rig.extractor.holds = true;
    rig.start();
    rig.correctAndRest();
    ASSERT_TRUE(rig.extractor.isHolding());
    rig.lease().edit(kCorrected + QStringLiteral(" And more"));
    rig.extractor.release();
    rig.lease().send(CorrectionTargetEvent::focusChanged);
    EXPECT_TRUE(rig.delivered.empty());
    EXPECT_EQ(rig.onlyTerminal().cancellationReason, Reason::targetChanged);
}

TEST(PostWritebackCorrectionObservation, SwitchedOffAfterTheStableReadDeliversNothing)
{
    {
        ObservationRig rig;
        rig.extractor.holds = true;
        rig.start();
        rig.correctAndRest();
        rig.enabled = false;
        rig.extractor.release();
        const auto& end = rig.onlyTerminal();
        EXPECT_EQ(end.outcome, Outcome::canceled);
        EXPECT_EQ(end.cancellationReason, Reason::featureDisabled);
        EXPECT_TRUE(rig.delivered.empty());
    }
    {
        ObservationRig rig;
        rig.start();
        rig.correctAndRest();
        rig.enabled = false;
        rig.lease().send(CorrectionTargetEvent::focusChanged);
        EXPECT_EQ(rig.onlyTerminal().outcome, Outcome::canceled);
        EXPECT_TRUE(rig.delivered.empty());
    }
}

TEST(PostWritebackCorrectionObservation, FailedReadOfAnEmptiedFieldStillDeliversTheStaleSettlement)
{
    for (const bool emptied : { true, false }) {
        ObservationRig rig;
        rig.start();
        rig.correctAndRest();
        // The message is sent: the field empties and the segment can no longer be read.
        rig.lease().segment.reset();
        rig.lease().empty = emptied;
        rig.lease().send(CorrectionTargetEvent::valueChanged);
        rig.clock->advance(400);
        const auto& end = rig.onlyTerminal();
        EXPECT_EQ(end.readCount, 3);
        if (emptied) {
            EXPECT_EQ(end.outcome, Outcome::candidateReady);
            EXPECT_EQ(rig.delivered.size(), 1u);
        } else {
            EXPECT_EQ(end.outcome, Outcome::noCandidate);
            EXPECT_EQ(end.cancellationReason, Reason::protectedOrUnreadable);
            EXPECT_TRUE(rig.delivered.empty());
        }
    }
}

TEST(PostWritebackCorrectionObservation, SegmentOverTheLimitIsUnreadable)
{
    ObservationRig rig;
    rig.start();
    rig.lease().edit(QString(4097, QChar(u'x')));
    rig.clock->advance(400);
    EXPECT_EQ(rig.onlyTerminal().cancellationReason, Reason::protectedOrUnreadable);
    EXPECT_TRUE(rig.extractor.inputs.empty());
}

// Withdrawn consent revokes every token: the field can no longer be read, before the
// coordinator itself hears of it.
TEST(PostWritebackCorrectionObservation, RevokedTokenStopsEveryReadAtOnce)
{
    ObservationRig rig;
    rig.start();
    rig.registry->revokeAll();
    EXPECT_EQ(rig.lease().compositionState(), CorrectionCompositionState::unavailable);
    EXPECT_FALSE(rig.lease().readCurrentSegment(rig.lease().anchor));
    rig.lease().edit(kCorrected);
    rig.clock->advance(1000);
    const auto& end = rig.onlyTerminal();
    EXPECT_EQ(end.outcome, Outcome::noCandidate);
    EXPECT_EQ(end.cancellationReason, Reason::protectedOrUnreadable);
    EXPECT_TRUE(rig.extractor.inputs.empty());
}

TEST(PostWritebackCorrectionObservation, CoordinatorGoingAwayEndsItsWorkQuietly)
{
    ObservationRig rig;
    rig.start();
    rig.lease().edit(kCorrected);
    rig.coordinator.reset();
    EXPECT_TRUE(rig.lease().invalidated);
    EXPECT_TRUE(rig.tokenRevoked());
    rig.clock->advance(30'000);
    EXPECT_TRUE(rig.terminals.empty());
    EXPECT_EQ(rig.clock->sleeping(), 0);
}

TEST(PostWritebackCorrectionObservation, DefaultExtractionRunsTheExtractorAndResumesOnTheGuiThread)
{
    auto extract = PostWritebackCorrectionObservationCoordinator::extractorOffMainThread();
    auto running = extract({ kWritten, kCorrected });
    const CorrectionExtractionResult result = testing::resultOf(running);
    ASSERT_TRUE(result.candidates());
    EXPECT_EQ(*result.candidates(), venkalCandidate());
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
}

TEST(InMemoryCorrectionObservationAuthorizationRegistry, RegistersClaimsOnceAndRevokes)
{
    InMemoryCorrectionObservationAuthorizationRegistry registry;
    const WritebackEffectKey key { QUuid::createUuid(), 2 };
    auto first = std::make_shared<RuntimeCorrectionObservationAuthorizationToken>(key.sessionID, 2);
    auto second = std::make_shared<RuntimeCorrectionObservationAuthorizationToken>(key.sessionID, 2);
    EXPECT_EQ(registry.registerToken(first, key), CorrectionObservationAuthorizationRegistrationResult::registered);
    EXPECT_EQ(registry.registerToken(second, key), CorrectionObservationAuthorizationRegistrationResult::rejected);
    EXPECT_TRUE(second->isRevoked());
    EXPECT_FALSE(first->isRevoked()) << "the first registration stays";

    const WritebackEffectKey other { QUuid::createUuid(), 1 };
    auto wrongGeneration = std::make_shared<RuntimeCorrectionObservationAuthorizationToken>(other.sessionID, 2);
    EXPECT_EQ(registry.registerToken(wrongGeneration, other), CorrectionObservationAuthorizationRegistrationResult::rejected);
    EXPECT_TRUE(wrongGeneration->isRevoked());
    auto revokedBefore = std::make_shared<RuntimeCorrectionObservationAuthorizationToken>(other.sessionID, 1);
    revokedBefore->revoke();
    EXPECT_EQ(registry.registerToken(revokedBefore, other), CorrectionObservationAuthorizationRegistrationResult::rejected);

    EXPECT_FALSE(registry.claim(key, QUuid::createUuid())) << "another request";
    EXPECT_FALSE(registry.claim({ key.sessionID, 3 }, key.sessionID)) << "another generation";
    EXPECT_EQ(registry.claim(key, key.sessionID), first);
    EXPECT_FALSE(registry.claim(key, key.sessionID)) << "claimed once";

    EXPECT_TRUE(registry.revoke(key));
    EXPECT_TRUE(first->isRevoked());
    EXPECT_FALSE(registry.revoke(key));
}

TEST(InMemoryCorrectionObservationAuthorizationRegistry, RevokeAllRevokesEveryTokenAndNoClaimSucceeds)
{
    InMemoryCorrectionObservationAuthorizationRegistry registry;
    std::vector<std::pair<WritebackEffectKey, std::shared_ptr<RuntimeCorrectionObservationAuthorizationToken>>> entries;
    for (quint64 generation = 1; generation <= 3; ++generation) {
        const WritebackEffectKey key { QUuid::createUuid(), generation };
        auto token = std::make_shared<RuntimeCorrectionObservationAuthorizationToken>(key.sessionID, generation);
        registry.registerToken(token, key);
        entries.emplace_back(key, token);
    }
    ASSERT_TRUE(registry.claim(entries[0].first, entries[0].first.sessionID));
    registry.revokeAll();
    EXPECT_EQ(registry.entryCount(), 0);
    for (const auto& [key, token] : entries) {
        EXPECT_TRUE(token->isRevoked());
        EXPECT_FALSE(registry.claim(key, key.sessionID));
    }
}

} // namespace
} // namespace venkal
