#include "insertion/focus/target_identity_tokens.h"
#include "insertion/injector/text_injector_correction_observation_lease.h"
#include "insertion/writeback/outcome/write_plan.h"
#include "insertion/writer/text_write_core.h"
#include "tests/support/runner/test_wait.h"
#include "platform/fake/scripted_accessibility_observers.h"
#include "platform/fake/scripted_input_source_probe.h"
#include "tests/insertion/injector/injector_desk.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::InjectorDesk;

// The scripted editor's field as one text and a selection, kept consistent for every read
// the capability makes, with the injector that serves correction observation over it.
struct ObservedFieldDesk {
    InjectorDesk desk;
    std::shared_ptr<ScriptedAccessibilityObservers> observers = std::make_shared<ScriptedAccessibilityObservers>();
    std::shared_ptr<ScriptedInputSourceProbe> probe = std::make_shared<ScriptedInputSourceProbe>();
    bool plainLayoutObservation = true;
    std::shared_ptr<RuntimeCorrectionObservationAuthorizationToken> token
        = std::make_shared<RuntimeCorrectionObservationAuthorizationToken>(QUuid::createUuid(), 3);
    TargetToken targetToken;

    ObservedFieldDesk()
    {
        TextInjectorDependencies dependencies;
        dependencies.accessibilityClient = desk.client;
        dependencies.workspace = desk.workspace;
        dependencies.accessibilityMessagingTimeout = 0.25F;
        dependencies.uptime = [clock = desk.clock] { return clock->load(); };
        dependencies.accessibilityObservers = observers;
        dependencies.inputSourceProbe = probe;
        dependencies.plainLayoutObservation = [this] { return plainLayoutObservation; };
        desk.injector = std::make_unique<TextInjector>(std::move(dependencies));
    }

    TextInjector& injector() { return *desk.injector; }

    void setField(const QString& text, AccessibilityRange selection)
    {
        desk.client->setValue(desk.field, QStringLiteral("AXValue"), text);
        desk.client->setValue(desk.field, QStringLiteral("AXNumberOfCharacters"), qint64(text.size()));
        desk.client->setValue(desk.field, QStringLiteral("AXSelectedTextRange"), selection);
    }
    void setField(const QString& text, qint64 caret) { setField(text, AccessibilityRange { caret, 0 }); }

    FocusedExternalTarget capture()
    {
        const auto captured = injector().captureExpressionFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
        const FocusedExternalTarget target = std::get<FocusedExternalTarget>(captured);
        targetToken.requestID = token->requestID();
        targetToken.processIdentity = expressionProcessIdentity(target, *desk.workspace);
        targetToken.windowToken = expressionWindowToken(target);
        targetToken.surfaceToken = expressionSurfaceToken(target);
        return target;
    }

    ExpressionFocusObservationBudget in(uint64_t milliseconds) const { return { desk.now() + milliseconds * 1'000'000 }; }

    // The capability made before an effect that puts `inserted` into `before` at the selection.
    std::optional<TextInjector::BoundedReadCapability> capabilityFor(const QString& before, AccessibilityRange selection, const QString& inserted)
    {
        setField(before, selection);
        const FocusedExternalTarget target = capture();
        return injector().makeBoundedReadCapability(target, targetToken, inserted, in(20), in(20'000), token);
    }

    // Written and armed: the field `before` with `inserted` at its caret.
    struct Written {
        TextInjector::BoundedReadCapability made;
        CorrectionTargetAnchor anchor;
    };
    std::optional<Written> write(const QString& before, qint64 caret, const QString& inserted)
    {
        std::optional<TextInjector::BoundedReadCapability> made = capabilityFor(before, { caret, 0 }, inserted);
        if (!made)
            return std::nullopt;
        QString after = before;
        after.insert(caret, inserted);
        setField(after, caret + inserted.size());
        const std::optional<CorrectionTargetAnchor> anchor = made->read->arm(inserted);
        if (!anchor)
            return std::nullopt;
        return Written { *made, *anchor };
    }

    WritePlan planFor(const QString& text) const
    {
        WritePlan plan;
        plan.requestID = token->requestID();
        plan.resultText = text;
        plan.targetToken = targetToken;
        return plan;
    }

    ConfirmedWritebackRangeSeed seedOf(const Written& written, const QString& text) const
    {
        return { token->requestID(), targetToken, text, written.anchor, written.made.runtimeTarget, written.made.read, nullptr };
    }
};

TEST(CorrectionObservationCapabilityTest, TheSegmentIsFoundAgainOnlyWhileTheTextAroundItStands)
{
    // 'world' written at 6: the envelope is the whole field, 'Hello ' and ', this i' the contexts.
    struct Edit {
        const char* name;
        QString field;
        qint64 caret;
        std::optional<QString> expected;
    };
    const Edit edits[] = {
        { "same length", QStringLiteral("Hello there, this is it."), 11, QStringLiteral("there") },
        { "grown by three", QStringLiteral("Hello everyone, this is it."), 14, QStringLiteral("everyone") },
        { "shrunk", QStringLiteral("Hello all, this is it."), 9, QStringLiteral("all") },
        { "an edit before the segment", QStringLiteral("Hi world, this is it."), 2, std::nullopt },
        { "an edit after the segment", QStringLiteral("Hello world, that is it."), 15, std::nullopt },
        { "the segment deleted", QStringLiteral("Hello , this is it."), 6, std::nullopt },
    };
    for (const Edit& edit : edits) {
        ObservedFieldDesk d;
        const auto written = d.write(QStringLiteral("Hello , this is it."), 6, QStringLiteral("world"));
        ASSERT_TRUE(written) << edit.name;
        EXPECT_EQ(written->anchor, (CorrectionTargetAnchor { { 6, 5 }, QStringLiteral("world") }));
        ASSERT_TRUE(written->made.read->prepareForObservation(written->anchor)) << edit.name;
        const CorrectionTargetSegmentContinuityWitness& witness = *written->made.read->continuityWitness;
        EXPECT_EQ(witness.envelopeRange, (AccessibilityRange { 0, 24 }));
        EXPECT_EQ(witness.leftExteriorLength, 6);
        EXPECT_EQ(witness.rightExteriorLength, 13);
        EXPECT_EQ(witness.rightContextLength, 8);
        d.setField(edit.field, edit.caret);
        EXPECT_EQ(written->made.read->readCurrentSegment(written->anchor), edit.expected) << edit.name;
    }
}

TEST(CorrectionObservationCapabilityTest, ItsReadsAskForRangesNeverForTheWholeValue)
{
    ObservedFieldDesk d;
    const auto written = d.write(QStringLiteral("Hello , this is it."), 6, QStringLiteral("world"));
    ASSERT_TRUE(written);
    const TextInjectorCorrectionObservationReadCapability::Operations& operations = *written->made.read->operations;
    d.desk.client->clearMessages();
    EXPECT_EQ(operations.readRange(d.desk.field, { 6, 5 }), QStringLiteral("world"));
    EXPECT_EQ(operations.readRange(d.desk.field, { 20, 9 }), QStringLiteral(" it.")) << "cut to the field";
    EXPECT_EQ(operations.readCharacterCount(d.desk.field), 24);
    EXPECT_EQ(operations.readSelection(d.desk.field), (AccessibilityRange { 11, 0 }));
    EXPECT_FALSE(operations.readRange(d.desk.field, { 0, 4097 })) << "more than 4096 units is never asked";
    int ranged = 0;
    for (const ScriptedAccessibilityClient::SentMessage& message : d.desk.client->sentMessages()) {
        EXPECT_NE(message.attribute, QStringLiteral("AXValue"));
        ranged += message.kind == ScriptedAccessibilityClient::MessageKind::parameterized ? 1 : 0;
    }
    EXPECT_EQ(ranged, 2);
}

TEST(CorrectionObservationCapabilityTest, ArmingProvesTheEffectOrGivesNothing)
{
    {
        // 'cat' replaced by 'cat': the text stands, yet no effect can be told from none.
        ObservedFieldDesk d;
        auto made = d.capabilityFor(QStringLiteral("a cat sat"), { 2, 3 }, QStringLiteral("cat"));
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->read->preselectedContentDigest);
        d.setField(QStringLiteral("a cat sat"), 5);
        EXPECT_FALSE(made->read->arm(QStringLiteral("cat")));
    }
    {
        // 'cat' replaced by 'dog' arms.
        ObservedFieldDesk d;
        auto made = d.capabilityFor(QStringLiteral("a cat sat"), { 2, 3 }, QStringLiteral("dog"));
        ASSERT_TRUE(made);
        d.setField(QStringLiteral("a dog sat"), 5);
        EXPECT_EQ(made->read->arm(QStringLiteral("dog")), (CorrectionTargetAnchor { { 2, 3 }, QStringLiteral("dog") }));
    }
    {
        // An empty selection: the field must have grown by the text, at the expected place.
        ObservedFieldDesk d;
        auto made = d.capabilityFor(QStringLiteral("ab"), { 1, 0 }, QStringLiteral("X"));
        ASSERT_TRUE(made);
        d.setField(QStringLiteral("Xab"), 1);
        EXPECT_FALSE(made->read->arm(QStringLiteral("X"))) << "the text landed elsewhere";
        d.setField(QStringLiteral("aXb"), 2);
        EXPECT_TRUE(made->read->arm(QStringLiteral("X")));
    }
    {
        // 4096 units are armed, 4097 never.
        for (const int length : { 4096, 4097 }) {
            ObservedFieldDesk d;
            const QString text(length, QLatin1Char('x'));
            auto made = d.capabilityFor(QString(), { 0, 0 }, text);
            ASSERT_TRUE(made);
            d.setField(text, length);
            EXPECT_EQ(made->read->arm(text).has_value(), length == 4096) << length;
        }
    }
    {
        // A revoked token: nothing is read and nothing armed, the capability not invalidated.
        ObservedFieldDesk d;
        auto made = d.capabilityFor(QStringLiteral("ab"), { 1, 0 }, QStringLiteral("X"));
        ASSERT_TRUE(made);
        d.setField(QStringLiteral("aXb"), 2);
        d.token->revoke();
        const int before = d.desk.client->messageCount();
        EXPECT_FALSE(made->read->arm(QStringLiteral("X")));
        EXPECT_EQ(d.desk.client->messageCount(), before);
        EXPECT_FALSE(made->read->isInvalidated);
    }
    {
        // A revoked token makes no capability at all.
        ObservedFieldDesk d;
        d.token->revoke();
        EXPECT_FALSE(d.capabilityFor(QStringLiteral("ab"), { 1, 0 }, QStringLiteral("X")));
    }
}

TEST(CorrectionObservationCapabilityTest, SegmentsWithoutRoomAroundThemAreObservedOnlyAsTheWholeField)
{
    {
        // Appended at the end of a field: nothing after it, no witness.
        ObservedFieldDesk d;
        const auto written = d.write(QStringLiteral("Note: "), 6, QStringLiteral("Hello"));
        ASSERT_TRUE(written);
        EXPECT_FALSE(written->made.read->prepareForObservation(written->anchor));
    }
    {
        // Three units of text after it are too few.
        ObservedFieldDesk d;
        const auto written = d.write(QStringLiteral("Note: end"), 6, QStringLiteral("Hello"));
        ASSERT_TRUE(written);
        EXPECT_FALSE(written->made.read->prepareForObservation(written->anchor));
    }
    {
        // A context that occurs twice in the envelope.
        ObservedFieldDesk d;
        const auto written = d.write(QStringLiteral("ab ab ab ab  ab ab ab ab"), 12, QStringLiteral("X"));
        ASSERT_TRUE(written);
        EXPECT_FALSE(written->made.read->prepareForObservation(written->anchor));
    }
    {
        // The whole field: read back with the caret at its end, nothing with it elsewhere;
        // typing on at the end keeps the answer while the field grows.
        ObservedFieldDesk d;
        const auto written = d.write(QString(), 0, QStringLiteral("Hello"));
        ASSERT_TRUE(written);
        ASSERT_TRUE(written->made.read->prepareForObservation(written->anchor));
        EXPECT_TRUE(written->made.read->continuityWitness->isWholeField);
        d.setField(QStringLiteral("Hallo"), 5);
        EXPECT_EQ(written->made.read->readCurrentSegment(written->anchor), QStringLiteral("Hallo"));
        d.setField(QStringLiteral("Hallo"), 2);
        EXPECT_FALSE(written->made.read->readCurrentSegment(written->anchor));
        d.setField(QStringLiteral("Hello there"), 11);
        EXPECT_EQ(written->made.read->readCurrentSegment(written->anchor), QStringLiteral("Hello"));
        EXPECT_EQ(written->made.read->ignoredTrailingExteriorLength, 6);
    }
    {
        // 4096 units: an envelope of exactly that, no exterior.
        const CorrectionTargetAnchor anchor { { 10, 4096 }, QString(4096, QLatin1Char('x')) };
        EXPECT_EQ(CorrectionTargetSegmentRangePolicy::envelopeRange(anchor, 5000), (AccessibilityRange { 10, 4096 }));
    }
}

TEST(CorrectionObservationCapabilityTest, SeedsAreStoredOnlyWhileTheyMayStillRead)
{
    ObservedFieldDesk d;
    const auto first = d.write(QStringLiteral("Hello , this is it."), 6, QStringLiteral("world"));
    const auto second = d.write(QStringLiteral("Hello , this is it."), 6, QStringLiteral("world"));
    ASSERT_TRUE(first && second);
    ConfirmedWritebackRangeSeedStore& store = d.injector().requestRecords().confirmedWritebackRangeSeedStore;
    EXPECT_TRUE(store.put(d.seedOf(*first, QStringLiteral("world"))));
    EXPECT_TRUE(store.put(d.seedOf(*second, QStringLiteral("world"))));
    EXPECT_TRUE(first->made.read->isInvalidated) << "the replaced seed can no longer read";
    EXPECT_TRUE(d.injector().permitsPrivateRead(d.token->requestID()));
    d.token->revoke();
    EXPECT_FALSE(d.injector().permitsPrivateRead(d.token->requestID()));
    EXPECT_TRUE(store.seeds.contains(d.token->requestID())) << "revocation leaves the seed, inert";
    const auto third = ConfirmedWritebackRangeSeed { d.token->requestID(), d.targetToken, QStringLiteral("x"), {}, {},
        std::make_shared<TextInjectorCorrectionObservationReadCapability>(), nullptr };
    EXPECT_FALSE(store.put(third));
    EXPECT_TRUE(third.readCapability->isInvalidated);
}

TEST(CorrectionObservationLeaseTest, OneLeasePerSeedAndOnlyForTheWriteItWasMadeFor)
{
    {
        ObservedFieldDesk d;
        const auto written = d.write(QStringLiteral("Hello , this is it."), 6, QStringLiteral("world"));
        ASSERT_TRUE(written);
        ASSERT_TRUE(d.injector().requestRecords().confirmedWritebackRangeSeedStore.put(d.seedOf(*written, QStringLiteral("world"))));
        const std::shared_ptr<CorrectionObservationTargetLease> lease = d.injector().makeCorrectionObservationLease(d.planFor(QStringLiteral("world")));
        ASSERT_TRUE(lease);
        EXPECT_TRUE(lease->hasCompositionWakeupSubscription());
        EXPECT_FALSE(lease->hasPreHandoffContradiction());
        EXPECT_EQ(lease->prearmedAnchor(), written->anchor);
        EXPECT_FALSE(d.injector().makeCorrectionObservationLease(d.planFor(QStringLiteral("world")))) << "the seed was taken";
        lease->invalidate();
        EXPECT_TRUE(d.observers->active().empty()) << "invalidation unregisters everything";
        EXPECT_TRUE(written->made.read->isInvalidated);
        EXPECT_EQ(d.observers->liveObservers(), 0);
        EXPECT_EQ(d.observers->liveActivationObservations(), 0);
    }
    {
        // Another result text than the seed's: no lease, and the seed can never read again.
        ObservedFieldDesk d;
        const auto written = d.write(QStringLiteral("Hello , this is it."), 6, QStringLiteral("world"));
        ASSERT_TRUE(written);
        ASSERT_TRUE(d.injector().requestRecords().confirmedWritebackRangeSeedStore.put(d.seedOf(*written, QStringLiteral("world"))));
        EXPECT_FALSE(d.injector().makeCorrectionObservationLease(d.planFor(QStringLiteral("word"))));
        EXPECT_TRUE(written->made.read->isInvalidated);
    }
}

TEST(CorrectionObservationLeaseTest, EventsWaitForTheHandlerAndContradictionsAreRemembered)
{
    ObservedFieldDesk d;
    const auto written = d.write(QStringLiteral("Hello , this is it."), 6, QStringLiteral("world"));
    ASSERT_TRUE(written);
    auto lease = d.injector().makeCorrectionObservationLease(d.seedOf(*written, QStringLiteral("world")), d.in(20'000));
    ASSERT_TRUE(lease);
    for (const char* name : { "AXValueChanged", "AXSelectedTextChanged", "AXValueChanged", "AXSelectedTextSelectionChanged" })
        d.observers->post(812, d.desk.field, QString::fromLatin1(name));
    EXPECT_FALSE(lease->hasPreHandoffContradiction());
    d.observers->post(812, d.desk.field, QStringLiteral("AXUIElementDestroyed"));
    EXPECT_TRUE(lease->hasPreHandoffContradiction()) << "the fifth event is lost, its contradiction kept";
    std::vector<CorrectionTargetEvent> seen;
    lease->setHandler([&](CorrectionTargetEvent event) { seen.push_back(event); });
    EXPECT_EQ(seen, (std::vector { CorrectionTargetEvent::valueChanged, CorrectionTargetEvent::selectionChanged,
                        CorrectionTargetEvent::valueChanged, CorrectionTargetEvent::selectionChanged }));
    seen.clear();
    d.observers->activate(812);
    EXPECT_TRUE(seen.empty()) << "the target's own activation is no focus change";
    d.observers->activate(900);
    d.observers->changeInputSource();
    d.observers->post(812, d.desk.app, QStringLiteral("AXFocusedUIElementChanged"));
    EXPECT_EQ(seen, (std::vector { CorrectionTargetEvent::focusChanged, CorrectionTargetEvent::inputSourceChanged,
                        CorrectionTargetEvent::focusChanged }));
}

TEST(CorrectionObservationLeaseTest, TheBusTellsNoCompositionSoTheLayoutDecides)
{
    struct Case {
        CorrectionInputSourceKind kind;
        bool plainLayoutObservation;
        bool leaseMade;
        CorrectionCompositionState state;
    };
    const Case cases[] = {
        { CorrectionInputSourceKind::plainKeyboardLayout, true, true, CorrectionCompositionState::inactive },
        { CorrectionInputSourceKind::inputMethod, true, false, CorrectionCompositionState::unavailable },
        { CorrectionInputSourceKind::unknown, true, false, CorrectionCompositionState::unavailable },
        { CorrectionInputSourceKind::plainKeyboardLayout, false, false, CorrectionCompositionState::unavailable },
    };
    for (const Case& c : cases) {
        ObservedFieldDesk d;
        d.probe->kind = c.kind;
        d.plainLayoutObservation = c.plainLayoutObservation;
        d.observers->addAnswers.insert(QStringLiteral("AXTextInputMarkedTextMarkerRangeChanged"), AccessibilityNotificationStatus::unsupported);
        const auto written = d.write(QStringLiteral("Hello , this is it."), 6, QStringLiteral("world"));
        ASSERT_TRUE(written);
        auto lease = d.injector().makeCorrectionObservationLease(d.seedOf(*written, QStringLiteral("world")), d.in(20'000));
        EXPECT_EQ(lease != nullptr, c.leaseMade) << int(c.kind) << c.plainLayoutObservation;
        if (!lease) {
            EXPECT_TRUE(written->made.read->isInvalidated) << "a lease given up ends its capability";
            continue;
        }
        EXPECT_EQ(lease->compositionState(), c.state);
        // A revoked token: the lease answers nothing, yet stands.
        EXPECT_FALSE(lease->targetIsEmpty());
        d.token->revoke();
        EXPECT_EQ(lease->compositionState(), CorrectionCompositionState::unavailable);
        EXPECT_FALSE(lease->readCurrentSegment(written->anchor));
        EXPECT_FALSE(lease->isInvalidated());
    }
}

class ScriptedWitnessTap final : public PassivePasteWitnessTap {
public:
    bool permitsConfirmation() override { return permits; }
    void invalidate() override { ++invalidations; }
    bool permits = true;
    int invalidations = 0;
};

// The paste's witness made before the chord turns into the seed of the confirmed write, and the
// lease it registered then is the one correction learning gets, not a second.
TEST(CorrectionObservationLeaseTest, AWitnessesSeedCarriesTheLeaseItRegisteredBeforeThePaste)
{
    ObservedFieldDesk d;
    auto made = d.capabilityFor(QStringLiteral("Hello , this is it."), { 6, 0 }, QStringLiteral("world"));
    ASSERT_TRUE(made);
    const CorrectionTargetAnchor expected { *made->read->expectedInsertionRange, QStringLiteral("world") };
    const ConfirmedWritebackRangeSeed before { d.token->requestID(), d.targetToken, QStringLiteral("world"), expected, made->runtimeTarget,
        made->read, nullptr };
    const std::shared_ptr<TextInjectorCorrectionObservationLease> registered = d.injector().makeCorrectionObservationLease(before, d.in(20'000));
    ASSERT_TRUE(registered);
    TextInjectorPassivePasteWitness witness;
    witness.requestID = d.token->requestID();
    witness.authorizationGeneration = d.token->generation();
    witness.runtimeTarget = made->runtimeTarget;
    witness.readCapability = made->read;
    witness.anchor = expected;
    witness.lease = registered;
    witness.authorization = d.token;
    auto tap = std::make_shared<ScriptedWitnessTap>();
    ASSERT_TRUE(witness.bindInputFence([&] { return tap; }));
    EXPECT_FALSE(witness.bindInputFence([&] { return tap; })) << "one fence per witness";

    // The paste lands; the field's change reaches the lease before anyone observes.
    d.setField(QStringLiteral("Hello world, this is it."), 11);
    d.observers->post(812, d.desk.field, QStringLiteral("AXValueChanged"));
    ASSERT_EQ(made->read->arm(QStringLiteral("world")), expected);
    WritePlan plan = d.planFor(QStringLiteral("world"));
    WritePlan other = plan;
    other.requestID = QUuid::createUuid();
    EXPECT_FALSE(witness.transferSeed(other)) << "another request";
    tap->permits = false;
    EXPECT_FALSE(witness.transferSeed(plan)) << "input other than our chord";
    tap->permits = true;
    const std::optional<ConfirmedWritebackRangeSeed> seed = witness.transferSeed(plan);
    ASSERT_TRUE(seed);
    EXPECT_EQ(tap->invalidations, 1) << "the tap stops with the transfer";
    EXPECT_FALSE(witness.transferSeed(plan)) << "once";
    ASSERT_TRUE(d.injector().requestRecords().confirmedWritebackRangeSeedStore.put(*seed));

    const std::shared_ptr<CorrectionObservationTargetLease> lease = d.injector().makeCorrectionObservationLease(plan);
    EXPECT_EQ(lease.get(), registered.get());
    EXPECT_EQ(d.observers->observersMade, 1);
    std::vector<CorrectionTargetEvent> seen;
    lease->setHandler([&](CorrectionTargetEvent event) { seen.push_back(event); });
    EXPECT_EQ(seen, std::vector { CorrectionTargetEvent::valueChanged });
    ASSERT_TRUE(lease->prepareForObservation(lease->prearmedAnchor()));
    d.setField(QStringLiteral("Hello there, this is it."), 11);
    EXPECT_EQ(lease->readCurrentSegment(lease->prearmedAnchor()), QStringLiteral("there"));
}

// The writer over the desk's injector: the field still the one written to, and every wait of
// its observers moving the desk's clock to its end at once.
std::unique_ptr<TextWriteCore> writerOver(ObservedFieldDesk& d)
{
    TextWriteCore::Dependencies dependencies;
    dependencies.injector = &d.injector();
    dependencies.postEffectTargetMatches = [](const WritePlan&, const FocusedExternalTarget&) { return std::optional<bool>(true); };
    dependencies.waitUntilUptime = [clock = d.desk.clock](quint64 at) -> QCoro::Task<void> {
        if (clock->load() < at)
            clock->store(at);
        co_return;
    };
    return std::make_unique<TextWriteCore>(std::move(dependencies));
}

// The strong read-back of a paste arms the capability on the written text and, the field
// still the same, stores the seed a lease is later made from; without the authorization it
// stores nothing and leaves the capability unable to read.
TEST(CorrectionObservationCapabilityTest, TheStrongReadBackStoresTheSeedItArmed)
{
    for (const bool revoked : { false, true }) {
        ObservedFieldDesk d;
        auto made = d.capabilityFor(QStringLiteral("Hello , this is it."), { 6, 0 }, QStringLiteral("world"));
        ASSERT_TRUE(made);
        d.setField(QStringLiteral("Hello world, this is it."), 11);
        if (revoked)
            d.token->revoke();
        const std::unique_ptr<TextWriteCore> writer = writerOver(d);
        TextWriteCore& core = *writer;
        const WritePlan plan = d.planFor(QStringLiteral("world"));
        const MonotonicConfirmationBudget budget { d.desk.now(), d.desk.now() + 260'000'000ULL };
        const WriteConfirmationObservation observation = venkal::testing::resultOf(
            core.observeStrongExpressionNativePasteConfirmation(plan, FocusedExternalTarget {}, made->runtimeTarget, made->read, budget));
        EXPECT_EQ(observation.observed, !revoked) << revoked;
        EXPECT_EQ(observation.targetIdentityResult, ConfirmationTargetIdentityResult::matched) << revoked;
        EXPECT_EQ(d.injector().permitsPrivateRead(plan.requestID), !revoked) << revoked;
        EXPECT_EQ(made->read->isInvalidated, revoked) << revoked;
        if (!revoked) {
            const auto lease = d.injector().makeCorrectionObservationLease(plan);
            ASSERT_TRUE(lease);
            EXPECT_EQ(lease->prearmedAnchor(), (CorrectionTargetAnchor { { 6, 5 }, QStringLiteral("world") }));
        }
    }
}

QStringList witnessLines;

void captureWitnessLines(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QLatin1String(context.category) == QLatin1String("venkal.writeback.witness"))
        witnessLines.append(message);
}

// A paste whose text never shows in the field within the confirmation window: the paste's
// read-back and the correction witness each give up unconfirmed, and say so in one line that
// tells which of them, the text's length, how long it waited and its window, never the text.
TEST(CorrectionObservationCapabilityTest, AWitnessOutOfTimeSaysSoInOneLineWithoutTheText)
{
    for (const bool passive : { false, true }) {
        SCOPED_TRACE(passive ? "the correction witness" : "the paste's read-back");
        ObservedFieldDesk d;
        auto made = d.capabilityFor(QStringLiteral("Hello , this is it."), { 6, 0 }, QStringLiteral("world"));
        ASSERT_TRUE(made);
        const std::unique_ptr<TextWriteCore> writer = writerOver(d);
        TextWriteCore& core = *writer;
        const WritePlan plan = d.planFor(QStringLiteral("world"));
        const quint64 issuedAt = d.desk.now();
        const MonotonicConfirmationBudget budget { issuedAt, issuedAt + 260'000'000ULL };
        auto tap = std::make_shared<ScriptedWitnessTap>();
        if (passive) {
            TextInjectorPassivePasteWitness witness;
            witness.requestID = plan.requestID;
            witness.authorizationGeneration = d.token->generation();
            witness.runtimeTarget = made->runtimeTarget;
            witness.readCapability = made->read;
            witness.anchor = CorrectionTargetAnchor { *made->read->expectedInsertionRange, QStringLiteral("world") };
            const ConfirmedWritebackRangeSeed expected { d.token->requestID(), d.targetToken, QStringLiteral("world"), *witness.anchor,
                made->runtimeTarget, made->read, nullptr };
            witness.lease = d.injector().makeCorrectionObservationLease(expected, d.in(20'000));
            ASSERT_TRUE(witness.lease);
            witness.authorization = d.token;
            ASSERT_TRUE(witness.bindInputFence([&] { return tap; }));
            d.injector().requestRecords().passivePasteWitnesses.insert(plan.requestID, witness);
        }

        witnessLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureWitnessLines);
        const WriteConfirmationObservation observation = venkal::testing::resultOf(passive
                ? core.observePassivePasteWitnessConfirmation(plan, FocusedExternalTarget {}, budget)
                : core.observeStrongExpressionNativePasteConfirmation(plan, FocusedExternalTarget {}, made->runtimeTarget, made->read, budget));
        qInstallMessageHandler(previous);

        EXPECT_FALSE(observation.observed);
        ASSERT_EQ(witnessLines.size(), 1) << witnessLines.join(QLatin1Char('\n')).toStdString();
        const QString line = witnessLines.first();
        EXPECT_TRUE(line.startsWith(passive ? QStringLiteral("the correction witness gave up unconfirmed for want of time")
                                            : QStringLiteral("the paste's read-back gave up unconfirmed for want of time")))
            << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("text of 5 units"))) << line.toStdString();
        const qint64 waited = qint64((d.desk.now() - issuedAt) / 1'000'000ULL);
        EXPECT_GT(waited, 0);
        EXPECT_TRUE(line.contains(QStringLiteral("waited %1 ms of its 260 ms window").arg(waited))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("world"))) << "never the text";
    }
}

} // namespace
} // namespace venkal
