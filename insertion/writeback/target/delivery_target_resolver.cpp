#include "insertion/writeback/target/delivery_target_resolver.h"

#include "insertion/writeback/identity/expression_writeback_request.h"

#include <cmath>

namespace venkal {

namespace {

bool resolverSamePlace(const TargetEvidence& a, const TargetEvidence& b)
{
    return isSameWritebackProcess(a.processIdentity, b.processIdentity) && a.windowToken == b.windowToken
        && a.surfaceToken == b.surfaceToken;
}

std::optional<QRectF> resolverWindowFrame(const TargetEvidence& evidence)
{
    return evidence.geometryEvidence ? evidence.geometryEvidence->windowFrame : std::nullopt;
}

std::optional<QRectF> resolverSurfaceFrame(const TargetEvidence& evidence)
{
    return evidence.geometryEvidence ? evidence.geometryEvidence->surfaceFrame : std::nullopt;
}

bool resolverSameWindow(const TargetEvidence& a, const TargetEvidence& b)
{
    if (a.windowToken == b.windowToken)
        return true;
    const auto fa = resolverWindowFrame(a);
    const auto fb = resolverWindowFrame(b);
    if (!fa || !fb)
        return false;
    const QRectF ra = fa->normalized();
    const QRectF rb = fb->normalized();
    return std::abs(ra.left() - rb.left()) <= 32 && std::abs(ra.top() - rb.top()) <= 32
        && std::abs(ra.width() - rb.width()) <= 48 && std::abs(ra.height() - rb.height()) <= 48;
}

bool resolverSameSurface(const TargetEvidence& a, const TargetEvidence& b)
{
    if (a.surfaceToken == b.surfaceToken)
        return true;
    const auto fa = resolverSurfaceFrame(a);
    const auto fb = resolverSurfaceFrame(b);
    if (!fa || !fb)
        return false;
    const QRectF ra = fa->normalized();
    const QRectF rb = fb->normalized();
    // A box that grew or shrank while one horizontal edge stayed.
    if (std::abs(ra.left() - rb.left()) <= 8 && std::abs(ra.width() - rb.width()) <= 40
        && std::abs(ra.height() - rb.height()) <= 220
        && (std::abs(ra.bottom() - rb.bottom()) <= 12 || std::abs(ra.top() - rb.top()) <= 12))
        return true;
    const QRectF overlap = ra.intersected(rb);
    if (overlap.isEmpty())
        return false;
    const double smaller = std::min(ra.width() * ra.height(), rb.width() * rb.height());
    if (!(smaller > 0))
        return false;
    return overlap.width() * overlap.height() / smaller >= 0.8;
}

bool resolverEquivalent(const TargetEvidence& anchor, const TargetEvidence& other)
{
    if (resolverSamePlace(anchor, other))
        return true;
    const bool epochsCompatible = !anchor.interactionEpoch || !other.interactionEpoch
        || *anchor.interactionEpoch == *other.interactionEpoch;
    return anchor.surfaceKind != TargetSurfaceKind::currentFrontmostPasteReceiver
        && other.surfaceKind != TargetSurfaceKind::currentFrontmostPasteReceiver
        && isSameWritebackProcess(anchor.processIdentity, other.processIdentity)
        && anchor.surfaceKind == other.surfaceKind && resolverSameWindow(anchor, other)
        && resolverSameSurface(anchor, other) && epochsCompatible;
}

} // namespace

bool isSameWritebackProcess(const WritebackProcessIdentity& a, const WritebackProcessIdentity& b)
{
    return a.pid == b.pid && a.launchGeneration == b.launchGeneration && a.bundleIdentifier == b.bundleIdentifier;
}

TargetResolution DefaultDeliveryTargetResolver::resolve(const FocusObservation& observation, const QUuid& requestID) const
{
    if (observation.rejection)
        return TargetResolution::rejectedWith(*observation.rejection);
    if (!observation.processIdentity || !observation.windowToken)
        return TargetResolution::rejectedWith(DeliveryTargetRejection::noExternalFocus);

    QList<TargetEvidence> matching;
    for (const auto& evidence : observation.allEvidence()) {
        if (isSameWritebackProcess(evidence.processIdentity, *observation.processIdentity)
            && evidence.windowToken == *observation.windowToken)
            matching.append(evidence);
    }
    if (matching.isEmpty())
        return TargetResolution::rejectedWith(DeliveryTargetRejection::noExternalFocus);
    for (const auto& evidence : matching) {
        if (evidence.disqualifiers.contains(TargetDisqualifier::venkalOwned))
            return TargetResolution::rejectedWith(DeliveryTargetRejection::venkalOwnedFocus);
    }
    for (const auto& evidence : matching) {
        if (isProtected(evidence.protectionAssessment))
            return TargetResolution::rejectedWith(DeliveryTargetRejection::protectedInput);
    }
    QSet<FocusContradiction> contradictions = observation.contradictions;
    contradictions.remove(FocusContradiction::shellFocus);
    if (!contradictions.isEmpty()) {
        return TargetResolution::rejectedWith(contradictions.contains(FocusContradiction::protectedPurpose)
                ? DeliveryTargetRejection::protectedInput
                : DeliveryTargetRejection::targetConflict);
    }

    QList<TargetEvidence> qualified;
    bool anyPasteReceiver = false;
    for (const auto& evidence : matching) {
        const bool receiver = evidence.isCurrentFrontmostPasteReceiverCandidate();
        if (evidence.isCurrentEditableTargetCandidate() || receiver) {
            qualified.append(evidence);
            anyPasteReceiver = anyPasteReceiver || receiver;
        }
    }
    if (qualified.isEmpty()) {
        const auto any = [&](auto predicate) { return std::any_of(matching.cbegin(), matching.cend(), predicate); };
        if (any([](const TargetEvidence& e) { return e.disqualifiers.contains(TargetDisqualifier::adapterRevalidationRequired); }))
            return TargetResolution::rejectedWith(DeliveryTargetRejection::adapterRevalidationRequired);
        if (any([](const TargetEvidence& e) { return e.protectionAssessment == ProtectionAssessment::unknown; }))
            return TargetResolution::rejectedWith(DeliveryTargetRejection::protectionUnknown);
        if (any([](const TargetEvidence& e) {
                return e.disqualifiers.contains(TargetDisqualifier::bareWindow)
                    || e.disqualifiers.contains(TargetDisqualifier::shellControl)
                    || e.disqualifiers.contains(TargetDisqualifier::nonInput) || e.surfaceKind == TargetSurfaceKind::shell
                    || e.surfaceKind == TargetSurfaceKind::nonInput;
            }))
            return TargetResolution::rejectedWith(DeliveryTargetRejection::nonInputFocus);
        return TargetResolution::rejectedWith(DeliveryTargetRejection::targetConflict);
    }

    const TargetEvidence& anchor = qualified.first();
    if (anyPasteReceiver) {
        // A paste receiver wins only alone: no contradiction at all and nothing else in the window.
        const bool allReceivers = std::all_of(matching.cbegin(), matching.cend(),
            [](const TargetEvidence& e) { return e.isCurrentFrontmostPasteReceiverCandidate(); });
        if (!observation.contradictions.isEmpty() || !allReceivers)
            return TargetResolution::rejectedWith(DeliveryTargetRejection::targetConflict);
    }
    std::optional<QString> adapter;
    for (const auto& evidence : qualified) {
        if (!resolverEquivalent(anchor, evidence))
            return TargetResolution::rejectedWith(DeliveryTargetRejection::targetConflict);
        if (evidence.adapterID) {
            if (adapter && *adapter != *evidence.adapterID)
                return TargetResolution::rejectedWith(DeliveryTargetRejection::targetConflict);
            adapter = evidence.adapterID;
        }
    }

    ResolvedDeliveryTarget target;
    target.targetToken = { requestID, anchor.processIdentity, anchor.windowToken, anchor.surfaceToken,
        observation.observationGeneration, anchor.interactionEpoch };
    target.winningEvidence = qualified;
    target.negativeEvidence = observation.contradictions;
    target.protection = anchor.protectionAssessment;
    target.adapterID = adapter;
    target.resolutionReason = qualified.size() > 1 ? TargetResolutionReason::equivalentEvidenceMerged
                                                   : TargetResolutionReason::exactCurrentTarget;
    return TargetResolution::of(std::move(target));
}

LearningCardDeliveryTarget ResolvedDeliveryTarget::learningCardDeliveryTarget(const LearningCardDisplayEpochs& epochs) const
{
    QList<TargetGeometryEvidence> geometries;
    for (const auto& evidence : winningEvidence) {
        if (!isSameWritebackProcess(evidence.processIdentity, targetToken.processIdentity)
            || evidence.windowToken != targetToken.windowToken || evidence.surfaceToken != targetToken.surfaceToken)
            continue;
        if (evidence.geometryEvidence && !geometries.contains(*evidence.geometryEvidence))
            geometries.append(*evidence.geometryEvidence);
    }
    LearningCardDeliveryTarget card;
    card.target = targetToken;
    if (geometries.size() == 1)
        card.geometry = geometries.first();
    card.hasConflictingGeometry = geometries.size() >= 2;
    card.spaceGeneration = epochs.space;
    card.interactionGeneration = epochs.interaction;
    card.displayGeneration = epochs.display;
    return card;
}

bool destinationIntentPermits(const ExpressionWritebackDestinationIntent& intent, const ResolvedDeliveryTarget& target,
    const ExpressionWritebackRequest& request)
{
    const TargetToken& token = target.targetToken;
    if (intent.requestKey != request.effectKey())
        return false;
    if (!isSameWritebackProcess(token.processIdentity, intent.processIdentity))
        return false;
    if (token.windowToken != intent.windowToken || token.surfaceToken != intent.surfaceToken)
        return false;
    return !intent.interactionEpoch || (token.interactionEpoch && *token.interactionEpoch == *intent.interactionEpoch);
}

} // namespace venkal
