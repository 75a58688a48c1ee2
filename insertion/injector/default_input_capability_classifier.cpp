#include "insertion/injector/default_input_capability_classifier.h"

#include <algorithm>

namespace venkal {
namespace {

bool classifierEvidenceAgrees(const TargetEvidence& evidence, const TargetEvidence& first, ProtectionAssessment protection)
{
    return evidence.protectionAssessment == protection && evidence.disqualifiers.isEmpty() && !evidence.adapterID
        && evidence.expectedDeltaCapability == first.expectedDeltaCapability
        && evidence.acceptedWriteChannels == first.acceptedWriteChannels && evidence.surfaceKind == first.surfaceKind
        && evidence.editableState == first.editableState;
}

bool classifierOrdinaryEditable(const TargetEvidence& evidence)
{
    return evidence.protectionAssessment == ProtectionAssessment::ordinary && evidence.editableState == EditableState::confirmed
        && evidence.disqualifiers.isEmpty() && evidence.surfaceKind != TargetSurfaceKind::shell
        && evidence.surfaceKind != TargetSurfaceKind::nonInput;
}

CapabilityDescriptor classifierDescriptor(InputCapabilityClass capabilityClass, WriteStrategy strategy, ConfirmationPolicy policy,
    CommitEvidenceRequirement protectionRequirement)
{
    CapabilityDescriptor descriptor;
    descriptor.capabilityClass = capabilityClass;
    descriptor.writeStrategy = strategy;
    descriptor.confirmationPolicy = policy;
    descriptor.requiredCommitEvidence = { CommitEvidenceRequirement::sameProcess, CommitEvidenceRequirement::sameWindow,
        CommitEvidenceRequirement::sameSurface, protectionRequirement };
    return descriptor;
}

} // namespace

DefaultInputCapabilityClassifier::DefaultInputCapabilityClassifier(SelectedTextAXRoutingPolicy policy)
    : m_policy(std::move(policy))
{
}

CapabilityDescriptor DefaultInputCapabilityClassifier::ineligible()
{
    return CapabilityDescriptor {};
}

CapabilityDescriptor DefaultInputCapabilityClassifier::classify(const ResolvedDeliveryTarget& target) const
{
    if (target.adapterID || !target.negativeEvidence.isEmpty() || target.winningEvidence.isEmpty()
        || !permitsWrite(target.protection))
        return ineligible();
    const TargetEvidence& first = target.winningEvidence.first();
    for (const TargetEvidence& evidence : target.winningEvidence) {
        if (!classifierEvidenceAgrees(evidence, first, target.protection))
            return ineligible();
    }

    const bool allReceivers = std::all_of(target.winningEvidence.cbegin(), target.winningEvidence.cend(),
        [](const TargetEvidence& evidence) { return evidence.isCurrentFrontmostPasteReceiverCandidate(); });
    if (allReceivers)
        return classifierDescriptor(InputCapabilityClass::pasteOpaque, WriteStrategy::nativePaste, ConfirmationPolicy::none,
            CommitEvidenceRequirement::noKnownProtectedSignal);

    if (target.protection != ProtectionAssessment::ordinary
        || !std::all_of(target.winningEvidence.cbegin(), target.winningEvidence.cend(), classifierOrdinaryEditable)
        || first.expectedDeltaCapability != ExpectedDeltaCapability::boundedRange
        || !first.acceptedWriteChannels.contains(WriteChannel::nativePaste))
        return ineligible();

    const std::optional<QString>& bundle = target.targetToken.processIdentity.bundleIdentifier;
    const bool selectedTextRoute = m_policy.isEnabled && (!bundle || !m_policy.deniedBundleIdentifiers.contains(*bundle))
        && first.acceptedWriteChannels.contains(WriteChannel::axSelectedText)
        && (first.surfaceKind == TargetSurfaceKind::textField || first.surfaceKind == TargetSurfaceKind::textArea);
    if (selectedTextRoute)
        return classifierDescriptor(InputCapabilityClass::selectedTextAXQualified, WriteStrategy::axSelectedText,
            ConfirmationPolicy::strongExpectedDelta, CommitEvidenceRequirement::ordinaryProtection);
    return classifierDescriptor(InputCapabilityClass::pasteReadable, WriteStrategy::nativePaste,
        ConfirmationPolicy::strongExpectedDelta, CommitEvidenceRequirement::ordinaryProtection);
}

} // namespace venkal
