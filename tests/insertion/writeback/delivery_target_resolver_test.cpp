#include "insertion/writeback/target/delivery_target_resolver.h"
#include "insertion/writeback/identity/expression_writeback_request.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace venkal;

namespace {

const WritebackProcessIdentity resolverProcess { 812, 1'700'000'000'000, QStringLiteral("org.example.Editor") };
const WritebackWindowToken resolverWindow { QStringLiteral("ax:window-1") };
const QUuid resolverRequest = QUuid::fromString(QStringLiteral("{0e4b6f2a-1c3d-4e5f-8a9b-0c1d2e3f4a5b}"));

TargetEvidence resolverField(const QString& surface = QStringLiteral("surface-1"))
{
    TargetEvidence evidence;
    evidence.source = TargetEvidenceSource::axFocus;
    evidence.processIdentity = resolverProcess;
    evidence.windowToken = resolverWindow;
    evidence.surfaceToken = { surface };
    evidence.surfaceKind = TargetSurfaceKind::textField;
    evidence.editableState = EditableState::confirmed;
    evidence.expectedDeltaCapability = ExpectedDeltaCapability::boundedRange;
    evidence.acceptedWriteChannels = { WriteChannel::axValue, WriteChannel::nativePaste };
    evidence.protectionAssessment = ProtectionAssessment::ordinary;
    return evidence;
}

TargetEvidence resolverReceiver()
{
    TargetEvidence evidence;
    evidence.source = TargetEvidenceSource::axFocus;
    evidence.processIdentity = resolverProcess;
    evidence.windowToken = resolverWindow;
    evidence.surfaceToken = { QStringLiteral("system-paste-window:ax:window-1") };
    evidence.surfaceKind = TargetSurfaceKind::currentFrontmostPasteReceiver;
    evidence.editableState = EditableState::unknown;
    evidence.expectedDeltaCapability = ExpectedDeltaCapability::none;
    evidence.acceptedWriteChannels = { WriteChannel::nativePaste };
    evidence.protectionAssessment = ProtectionAssessment::noKnownProtectedSignal;
    return evidence;
}

TargetEvidence resolverWithFrame(TargetEvidence evidence, QRectF surface)
{
    evidence.source = TargetEvidenceSource::axHitTest;
    evidence.geometryEvidence = TargetGeometryEvidence { surface, std::nullopt, std::nullopt, std::nullopt };
    return evidence;
}

FocusObservation resolverObservation(QList<TargetEvidence> evidence)
{
    FocusObservation observation;
    observation.observationGeneration = 31;
    observation.processIdentity = resolverProcess;
    observation.windowToken = resolverWindow;
    if (!evidence.isEmpty())
        observation.axFocusCandidate = evidence.takeFirst();
    observation.hitTestCandidates = evidence;
    return observation;
}

std::optional<DeliveryTargetRejection> resolverRejection(const FocusObservation& observation)
{
    const auto resolution = DefaultDeliveryTargetResolver().resolve(observation, resolverRequest);
    if (resolution.resolved)
        return std::nullopt;
    return resolution.rejection;
}

} // namespace

TEST(TargetEvidenceTest, CandidatePredicatesAreStrict)
{
    EXPECT_TRUE(resolverField().isCurrentEditableTargetCandidate());
    EXPECT_TRUE(resolverReceiver().isCurrentFrontmostPasteReceiverCandidate());
    EXPECT_FALSE(resolverReceiver().isCurrentEditableTargetCandidate());

    const std::vector<std::pair<const char*, std::function<void(TargetEvidence&)>>> notEditable {
        { "no known protected signal", [](TargetEvidence& e) { e.protectionAssessment = ProtectionAssessment::noKnownProtectedSignal; } },
        { "disqualified", [](TargetEvidence& e) { e.disqualifiers.insert(TargetDisqualifier::staleProvider); } },
        { "shell", [](TargetEvidence& e) { e.surfaceKind = TargetSurfaceKind::shell; } },
        { "non input", [](TargetEvidence& e) { e.surfaceKind = TargetSurfaceKind::nonInput; } },
        { "editability unknown", [](TargetEvidence& e) { e.editableState = EditableState::unknown; } },
    };
    for (const auto& [name, change] : notEditable) {
        TargetEvidence evidence = resolverField();
        change(evidence);
        EXPECT_FALSE(evidence.isCurrentEditableTargetCandidate()) << name;
    }
    const std::vector<std::pair<const char*, std::function<void(TargetEvidence&)>>> notReceiver {
        { "also typing", [](TargetEvidence& e) { e.acceptedWriteChannels.insert(WriteChannel::keyboardTyping); } },
        { "hit test", [](TargetEvidence& e) { e.source = TargetEvidenceSource::axHitTest; } },
        { "adapter", [](TargetEvidence& e) { e.adapterID = QStringLiteral("a"); } },
        { "epoch", [](TargetEvidence& e) { e.interactionEpoch = 3; } },
        { "ordinary", [](TargetEvidence& e) { e.protectionAssessment = ProtectionAssessment::ordinary; } },
    };
    for (const auto& [name, change] : notReceiver) {
        TargetEvidence evidence = resolverReceiver();
        change(evidence);
        EXPECT_FALSE(evidence.isCurrentFrontmostPasteReceiverCandidate()) << name;
    }
    TargetEvidence placed = resolverReceiver();
    placed.geometryEvidence = TargetGeometryEvidence { QRectF(0, 0, 10, 10), {}, {}, {} };
    EXPECT_TRUE(placed.isCurrentFrontmostPasteReceiverCandidate());
    EXPECT_TRUE(FocusObservation().allEvidence().isEmpty());
}

TEST(SystemPasteFocusGuardTest, FirstMatchingRowWins)
{
    using O = SystemPasteFocusOwner;
    using R = DeliveryTargetRejection;
    struct Case {
        SystemPasteFocusGuardFacts facts;
        std::optional<R> expected;
    };
    const std::vector<Case> cases {
        { { false, true, false, O::venkal, true }, R::accessibilityUnavailable },
        { { true, true, true, O::frontmostProcess, false }, R::protectedInput },
        { { true, false, true, O::venkal, true }, R::protectedInput },
        { { true, false, false, O::frontmostProcess, false }, R::targetChangedBeforeCommit },
        { { true, false, true, O::frontmostProcess, false }, std::nullopt },
        { { true, false, true, O::unreadable, false }, std::nullopt },
        { { true, false, true, O::venkal, false }, R::venkalOwnedFocus },
        { { true, false, true, O::otherProcess, false }, R::targetChangedBeforeCommit },
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(SystemPasteFocusGuardPolicy::rejection(cases[i].facts), cases[i].expected) << "row " << i;
}

TEST(DeliveryTargetResolverTest, ResolvesOneFieldIntoAToken)
{
    TargetEvidence field = resolverField();
    field.interactionEpoch = 6;
    auto observation = resolverObservation({ field });
    observation.contradictions = { FocusContradiction::shellFocus };
    const auto resolution = DefaultDeliveryTargetResolver().resolve(observation, resolverRequest);
    ASSERT_TRUE(resolution.resolved);
    const ResolvedDeliveryTarget& target = *resolution.resolved;
    EXPECT_EQ(target.targetToken, (TargetToken { resolverRequest, resolverProcess, resolverWindow, field.surfaceToken, 31, 6 }));
    EXPECT_EQ(target.resolutionReason, TargetResolutionReason::exactCurrentTarget);
    EXPECT_EQ(target.protection, ProtectionAssessment::ordinary);
    EXPECT_EQ(target.negativeEvidence, QSet<FocusContradiction> { FocusContradiction::shellFocus });

    const auto receiver = DefaultDeliveryTargetResolver().resolve(resolverObservation({ resolverReceiver() }), resolverRequest);
    ASSERT_TRUE(receiver.resolved);
    EXPECT_EQ(receiver.resolved->protection, ProtectionAssessment::noKnownProtectedSignal);
}

TEST(DeliveryTargetResolverTest, RejectionsFollowTheirPrecedence)
{
    using R = DeliveryTargetRejection;
    const auto with = [](std::function<void(TargetEvidence&)> change) {
        TargetEvidence evidence = resolverField();
        change(evidence);
        return evidence;
    };
    TargetEvidence otherWindow = resolverField();
    otherWindow.windowToken = { QStringLiteral("ax:window-2") };
    TargetEvidence relaunched = resolverField();
    relaunched.processIdentity.launchGeneration += 1;

    struct Case {
        const char* name;
        FocusObservation observation;
        R expected;
    };
    std::vector<Case> cases;
    {
        auto o = resolverObservation({ resolverField() });
        o.rejection = R::accessibilityUnavailable;
        cases.push_back({ "observer refusal first", o, R::accessibilityUnavailable });
    }
    {
        auto o = resolverObservation({ resolverField() });
        o.windowToken.reset();
        cases.push_back({ "no window", o, R::noExternalFocus });
    }
    cases.push_back({ "evidence of another window only", resolverObservation({ otherWindow }), R::noExternalFocus });
    cases.push_back({ "another launch of the pid", resolverObservation({ relaunched }), R::noExternalFocus });
    cases.push_back({ "own focus beats protection",
        resolverObservation({ with([](auto& e) { e.disqualifiers.insert(TargetDisqualifier::venkalOwned); }),
            with([](auto& e) { e.protectionAssessment = ProtectionAssessment::password; }) }),
        R::venkalOwnedFocus });
    {
        auto o = resolverObservation({ with([](auto& e) { e.protectionAssessment = ProtectionAssessment::payment; }) });
        o.contradictions = { FocusContradiction::differentWindow };
        cases.push_back({ "protection beats contradictions", o, R::protectedInput });
    }
    {
        auto o = resolverObservation({ resolverField() });
        o.contradictions = { FocusContradiction::differentWindow, FocusContradiction::protectedPurpose };
        cases.push_back({ "protected purpose", o, R::protectedInput });
        o.contradictions = { FocusContradiction::differentWindow };
        cases.push_back({ "different window", o, R::targetConflict });
    }
    cases.push_back({ "adapter revalidation before unknown protection",
        resolverObservation({ with([](auto& e) { e.protectionAssessment = ProtectionAssessment::unknown; }),
            with([](auto& e) { e.disqualifiers.insert(TargetDisqualifier::adapterRevalidationRequired); }) }),
        R::adapterRevalidationRequired });
    cases.push_back({ "unknown protection before non input",
        resolverObservation({ with([](auto& e) { e.surfaceKind = TargetSurfaceKind::shell; }),
            with([](auto& e) { e.protectionAssessment = ProtectionAssessment::unknown; }) }),
        R::protectionUnknown });
    cases.push_back({ "bare window", resolverObservation({ with([](auto& e) { e.disqualifiers.insert(TargetDisqualifier::bareWindow); }) }),
        R::nonInputFocus });
    cases.push_back({ "nothing qualifies", resolverObservation({ with([](auto& e) { e.editableState = EditableState::contradicted; }) }),
        R::targetConflict });
    cases.push_back({ "field beside a paste receiver", resolverObservation({ resolverReceiver(), resolverField() }), R::targetConflict });
    {
        auto o = resolverObservation({ resolverReceiver() });
        o.contradictions = { FocusContradiction::shellFocus };
        cases.push_back({ "paste receiver with shell focus", o, R::targetConflict });
    }
    cases.push_back({ "two adapters",
        resolverObservation({ with([](auto& e) { e.adapterID = QStringLiteral("a"); }),
            with([](auto& e) { e.adapterID = QStringLiteral("b"); }) }),
        R::targetConflict });
    for (const auto& c : cases)
        EXPECT_EQ(resolverRejection(c.observation), c.expected) << c.name;
}

TEST(DeliveryTargetResolverTest, EquivalentEvidenceMergesByGeometryAndEpoch)
{
    const auto pair = [](QRectF a, QRectF b, std::optional<quint64> epochA = {}, std::optional<quint64> epochB = {}) {
        TargetEvidence first = resolverWithFrame(resolverField(QStringLiteral("s-a")), a);
        TargetEvidence second = resolverWithFrame(resolverField(QStringLiteral("s-b")), b);
        first.interactionEpoch = epochA;
        second.interactionEpoch = epochB;
        return DefaultDeliveryTargetResolver().resolve(resolverObservation({ first, second }), resolverRequest);
    };
    struct Case {
        const char* name;
        TargetResolution resolution;
        bool merges;
    };
    const std::vector<Case> cases {
        { "grown box sharing the top edge", pair(QRectF(100, 100, 300, 40), QRectF(108, 100, 300, 240)), true },
        { "9 points apart without enough overlap", pair(QRectF(100, 100, 300, 40), QRectF(109, 130, 300, 240)), false },
        { "exactly 80 % overlap", pair(QRectF(0, 0, 100, 100), QRectF(20, 300, 100, 100).translated(0, -300)), true },
        { "less than 80 % overlap", pair(QRectF(0, 0, 100, 100), QRectF(21, 30, 100, 100)), false },
        { "epochs 4 and 5", pair(QRectF(0, 0, 100, 40), QRectF(0, 0, 100, 40), 4, 5), false },
        { "epochs 4 and absent", pair(QRectF(0, 0, 100, 40), QRectF(0, 0, 100, 40), 4, std::nullopt), true },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.resolution.resolved.has_value(), c.merges) << c.name;
        if (c.merges)
            EXPECT_EQ(c.resolution.resolved->resolutionReason, TargetResolutionReason::equivalentEvidenceMerged) << c.name;
        else
            EXPECT_EQ(c.resolution.rejection, DeliveryTargetRejection::targetConflict) << c.name;
    }
    // The same place merges whatever the epochs; one adapter is carried on the target.
    TargetEvidence a = resolverField();
    a.interactionEpoch = 4;
    TargetEvidence b = resolverField();
    b.interactionEpoch = 5;
    b.adapterID = QStringLiteral("adapter-x");
    const auto same = DefaultDeliveryTargetResolver().resolve(resolverObservation({ a, b }), resolverRequest);
    ASSERT_TRUE(same.resolved);
    EXPECT_EQ(same.resolved->adapterID, QStringLiteral("adapter-x"));
    EXPECT_EQ(same.resolved->winningEvidence.size(), 2);
}

TEST(DeliveryTargetResolverTest, LearningCardAndDestinationIntent)
{
    TargetEvidence a = resolverWithFrame(resolverField(), QRectF(0, 0, 100, 20));
    TargetEvidence b = resolverWithFrame(resolverField(), QRectF(0, 0, 100, 22));
    const auto conflicting = DefaultDeliveryTargetResolver().resolve(resolverObservation({ a, b }), resolverRequest);
    ASSERT_TRUE(conflicting.resolved);
    const auto card = conflicting.resolved->learningCardDeliveryTarget({ 1, 2, 3 });
    EXPECT_FALSE(card.geometry);
    EXPECT_TRUE(card.hasConflictingGeometry);
    EXPECT_EQ(card.displayGeneration, 3u);

    TargetEvidence bare = resolverField();
    const auto single = DefaultDeliveryTargetResolver().resolve(resolverObservation({ a, bare }), resolverRequest);
    ASSERT_TRUE(single.resolved);
    EXPECT_EQ(single.resolved->learningCardDeliveryTarget({}).geometry, a.geometryEvidence);
    EXPECT_FALSE(single.resolved->learningCardDeliveryTarget({}).hasConflictingGeometry);

    ExpressionWritebackRequest request;
    request.sessionID = resolverRequest;
    request.lifecycleGeneration = 2;
    ExpressionWritebackDestinationIntent intent;
    intent.requestKey = request.effectKey();
    intent.processIdentity = resolverProcess;
    intent.windowToken = resolverWindow;
    intent.surfaceToken = bare.surfaceToken;
    ResolvedDeliveryTarget withEpoch = *single.resolved;
    withEpoch.targetToken.interactionEpoch = 9;
    EXPECT_TRUE(destinationIntentPermits(intent, withEpoch, request));
    intent.interactionEpoch = 9;
    EXPECT_TRUE(destinationIntentPermits(intent, withEpoch, request));
    EXPECT_FALSE(destinationIntentPermits(intent, *single.resolved, request));
    intent.interactionEpoch.reset();
    intent.requestKey.generation = 3;
    EXPECT_FALSE(destinationIntentPermits(intent, withEpoch, request));
}
