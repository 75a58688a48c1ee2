#include "insertion/injector/text_injector.h"

#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/focus/external_focus_snapshot.h"
#include "insertion/focus/focus_workspace.h"
#include "insertion/focus/target_identity_tokens.h"
#include "insertion/writeback/target/delivery_target_resolver.h"

#include <QSet>

namespace venkal {
namespace {

std::optional<QString> evidenceBundle(const FocusedExternalTarget& target)
{
    return target.appBundleIdentifier ? target.appBundleIdentifier : target.snapshot.appBundleIdentifier;
}

bool evidenceIsTextFieldRole(const std::optional<QString>& role)
{
    static const QSet<QString> roles { QStringLiteral("AXTextField"), QStringLiteral("AXSearchField"), QStringLiteral("AXComboBox") };
    return role && roles.contains(*role);
}

bool evidenceIsTextAreaRole(const std::optional<QString>& role)
{
    static const QSet<QString> roles { QStringLiteral("AXTextArea"), QStringLiteral("AXTextView"), QStringLiteral("AXTextEditor"),
        QStringLiteral("AXTextInput") };
    return role && roles.contains(*role);
}

std::optional<QRectF> evidenceFrame(const std::optional<QPointF>& position, const std::optional<QSizeF>& size)
{
    if (!position || !size)
        return std::nullopt;
    return QRectF(*position, *size);
}

} // namespace

TargetSurfaceKind TextInjector::expressionSurfaceKind(const FocusedExternalTarget& target)
{
    const std::optional<QString>& role = target.snapshot.role;
    if (target.targetMode == ExternalTargetMode::currentFrontmostPasteReceiver)
        return TargetSurfaceKind::currentFrontmostPasteReceiver;
    if (evidenceBundle(target) == m_configuration.excelBundleIdentifier && role == QStringLiteral("AXCell"))
        return TargetSurfaceKind::spreadsheetCell;
    if (target.targetMode == ExternalTargetMode::windowFallback || target.snapshot.routeHint == VoiceDeliveryRouteHint::windowPaste)
        return TargetSurfaceKind::weakComposer;
    if (m_search->belongsToWebContent(target.editableElement)) {
        if (evidenceIsTextFieldRole(role))
            return TargetSurfaceKind::textField;
        if (evidenceIsTextAreaRole(role))
            return TargetSurfaceKind::textArea;
        return TargetSurfaceKind::contentEditable;
    }
    if (evidenceIsTextFieldRole(role))
        return TargetSurfaceKind::textField;
    if (evidenceIsTextAreaRole(role))
        return TargetSurfaceKind::textArea;
    if (role == QStringLiteral("AXWebArea"))
        return TargetSurfaceKind::contentEditable;
    if (role == QStringLiteral("AXWindow") || role == QStringLiteral("AXApplication") || role == QStringLiteral("AXGroup"))
        return TargetSurfaceKind::shell;
    return TargetSurfaceKind::nonInput;
}

ExpectedDeltaCapability TextInjector::expressionExpectedDeltaCapability(const FocusedExternalTarget& target, TargetSurfaceKind kind)
{
    switch (kind) {
    case TargetSurfaceKind::currentFrontmostPasteReceiver:
        return ExpectedDeltaCapability::none;
    case TargetSurfaceKind::weakComposer:
        return ExpectedDeltaCapability::notificationOnly;
    case TargetSurfaceKind::spreadsheetCell:
        return ExpectedDeltaCapability::cellValue;
    case TargetSurfaceKind::textField:
    case TargetSurfaceKind::textArea:
    case TargetSurfaceKind::contentEditable: {
        const std::optional<ExpressionFocusObservationBudget> budget = m_reader->activeExpressionFocusObservationBudget;
        if (!budget)
            return ExpectedDeltaCapability::none;
        if (hasBoundedRangeReadCapability(target.editableElement, *budget))
            return ExpectedDeltaCapability::boundedRange;
        return m_search->belongsToWebContent(target.editableElement) ? ExpectedDeltaCapability::notificationOnly
                                                                     : ExpectedDeltaCapability::none;
    }
    case TargetSurfaceKind::shell:
    case TargetSurfaceKind::nonInput:
        break;
    }
    return ExpectedDeltaCapability::none;
}

QSet<WriteChannel> TextInjector::expressionAcceptedWriteChannels(
    const FocusedExternalTarget& target, TargetSurfaceKind kind, const std::optional<TargetToken>& token)
{
    if (kind == TargetSurfaceKind::currentFrontmostPasteReceiver)
        return { WriteChannel::nativePaste };
    const std::optional<QString> bundle = evidenceBundle(target);
    if (bundle
        && (BrowserNativePastePolicy::bundleIdentifiers().contains(*bundle)
            || m_configuration.expressionNativePastePreferredBundleIdentifiers.contains(*bundle)))
        return { WriteChannel::nativePaste };
    if (m_search->belongsToWebContent(target.editableElement))
        return { WriteChannel::nativePaste };
    if (kind == TargetSurfaceKind::spreadsheetCell)
        return {};
    if (kind == TargetSurfaceKind::weakComposer)
        return { WriteChannel::nativePaste };
    if (target.snapshot.routeHint == VoiceDeliveryRouteHint::axProbePaste)
        return { WriteChannel::nativePaste };
    if (target.snapshot.routeHint == VoiceDeliveryRouteHint::windowTyping)
        return { WriteChannel::keyboardTyping };
    if (token && m_reader->activeExpressionFocusObservationBudget && m_dependencies.selectedTextAXWriteTargetAvailable
        && m_dependencies.selectedTextAXWriteTargetAvailable(*this, target, *token))
        return { WriteChannel::axSelectedText, WriteChannel::nativePaste };
    return { WriteChannel::nativePaste };
}

TargetEvidence TextInjector::expressionTargetEvidence(
    const FocusedExternalTarget& target, std::optional<TargetEvidenceSource> source, const std::optional<TargetToken>& token)
{
    TargetEvidence evidence;
    evidence.source = source.value_or(TargetEvidenceSource::axFocus);
    evidence.processIdentity = expressionProcessIdentity(target, workspace());
    evidence.windowToken = expressionWindowToken(target);
    evidence.surfaceToken = expressionSurfaceToken(target);
    evidence.surfaceKind = expressionSurfaceKind(target);
    evidence.editableState = target.snapshot.editabilityConfirmed ? EditableState::confirmed : EditableState::unknown;
    evidence.expectedDeltaCapability = expressionExpectedDeltaCapability(target, evidence.surfaceKind);
    evidence.acceptedWriteChannels = expressionAcceptedWriteChannels(target, evidence.surfaceKind, token);
    if (evidence.surfaceKind == TargetSurfaceKind::spreadsheetCell)
        evidence.spreadsheetCellSafety = spreadsheetCellSafetyEvidence(target);
    // A cell stays `unknown` here: grading its safety evidence is the correction learning's.
    RoleProtectionAssessor assessor;
    evidence.protectionAssessment = assessor.expressionProtectionAssessment(target);
    if (evidenceBundle(target) == ExternalFocusSnapshot::ownBundleIdentifier())
        evidence.disqualifiers.insert(TargetDisqualifier::venkalOwned);
    if (target.snapshot.role == QStringLiteral("AXWindow") && evidence.surfaceKind != TargetSurfaceKind::currentFrontmostPasteReceiver)
        evidence.disqualifiers.insert(TargetDisqualifier::bareWindow);
    if (evidence.surfaceKind == TargetSurfaceKind::weakComposer)
        evidence.disqualifiers.insert(TargetDisqualifier::supersededInteraction);
    else if (evidence.surfaceKind == TargetSurfaceKind::nonInput)
        evidence.disqualifiers.insert(TargetDisqualifier::nonInput);
    else if (evidence.surfaceKind == TargetSurfaceKind::shell)
        evidence.disqualifiers.insert(TargetDisqualifier::shellControl);
    TargetGeometryEvidence geometry;
    geometry.surfaceFrame = evidenceFrame(target.snapshot.position, target.snapshot.size);
    geometry.windowFrame = evidenceFrame(target.snapshot.windowPosition, target.snapshot.windowSize);
    evidence.geometryEvidence = geometry;
    return evidence;
}

bool TextInjector::recordedWriteAuthorityPermits(const QUuid& requestID, const FocusedExternalTarget& target)
{
    FocusWorkspace& desktop = workspace();
    if (!desktop.isAccessibilityTrusted() || desktop.isSecureEventInputEnabled())
        return false;
    if (m_records.expressionSystemPasteCaptureFailures.contains(requestID))
        return false;
    const auto guard = m_records.expressionSystemPasteFocusGuards.constFind(requestID);
    if (guard == m_records.expressionSystemPasteFocusGuards.constEnd())
        return false;
    const std::optional<RunningApplication> frontmost = desktop.frontmostApplication();
    if (!frontmost || frontmost->processIdentifier != guard->processIdentity.pid
        || frontmost->bundleIdentifier != guard->processIdentity.bundleIdentifier)
        return false;
    // Without a launch date a relaunch under the same pid could not be told apart.
    if (!frontmost->launchDate || expressionLaunchGeneration(frontmost->launchDate) != guard->processIdentity.launchGeneration)
        return false;
    if (!target.appPID || *target.appPID != guard->processIdentity.pid)
        return false;
    if (!guard->windowElement || !target.windowElement || *target.windowElement != *guard->windowElement)
        return false;
    // Another field of the same window is another target, as another window is.
    return !guard->focusedElement || target.focusedElement == *guard->focusedElement;
}

std::optional<TextInjector::QualifiedObservation> TextInjector::qualifiedNativeObservation(
    const ExpressionWritebackRequest& request, quint64 generation, const FocusedExternalTarget& matching)
{
    if (!recordedWriteAuthorityPermits(request.sessionID, matching))
        return std::nullopt;
    const auto captured = captureExpressionFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::resultTimeCompatible);
    const FocusedExternalTarget* target = std::get_if<FocusedExternalTarget>(&captured);
    if (!target || target->targetMode != ExternalTargetMode::editableCandidate || target->appPID != matching.appPID
        || !target->windowElement || !matching.windowElement || *target->windowElement != *matching.windowElement)
        return std::nullopt;
    TargetToken token;
    token.requestID = request.sessionID;
    token.processIdentity = expressionProcessIdentity(*target, workspace());
    token.windowToken = expressionWindowToken(*target);
    token.surfaceToken = expressionSurfaceToken(*target);
    token.observationGeneration = generation;
    const TargetEvidence evidence = expressionTargetEvidence(*target, TargetEvidenceSource::axFocus, token);
    const bool candidate = evidence.isCurrentEditableTargetCandidate() || evidence.isCurrentFrontmostPasteReceiverCandidate();
    const bool inputKind = evidence.surfaceKind == TargetSurfaceKind::textField || evidence.surfaceKind == TargetSurfaceKind::textArea
        || evidence.surfaceKind == TargetSurfaceKind::contentEditable;
    if (!candidate || evidence.protectionAssessment != ProtectionAssessment::ordinary
        || evidence.expectedDeltaCapability != ExpectedDeltaCapability::boundedRange || !evidence.disqualifiers.isEmpty() || !inputKind)
        return std::nullopt;
    if (!recordedWriteAuthorityPermits(request.sessionID, *target))
        return std::nullopt;
    QualifiedObservation qualified;
    FocusObservation& observation = qualified.observation;
    observation.observationID = QUuid::createUuid();
    observation.observedAt = currentDate();
    observation.observationGeneration = generation;
    observation.processIdentity = evidence.processIdentity;
    observation.windowToken = evidence.windowToken;
    observation.axFocusCandidate = evidence;
    observation.applicationProfile = WritebackApplicationProfile::unavailable;
    qualified.targets.insert(evidence.surfaceToken, *target);
    return qualified;
}

} // namespace venkal
