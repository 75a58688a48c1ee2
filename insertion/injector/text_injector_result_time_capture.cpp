#include "insertion/injector/text_injector.h"

#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/focus/external_focus_snapshot.h"
#include "insertion/focus/target_identity_tokens.h"
#include "insertion/focus/focus_workspace.h"
#include "insertion/focus/voice_selection_replacement_intent.h"
#include "insertion/focus/write_policies.h"
#include "insertion/injector/current_frontmost_paste_receiver_safety.h"
#include "insertion/writer/correction_observation_runtime_target.h"

#include <algorithm>
#include <limits>

namespace venkal {
namespace {

constexpr qsizetype resultTimeTextLimit = 4096;

bool resultTimeAcceptable(const ExternalFocusSnapshot& snapshot)
{
    return !snapshot.hasStrongNegativeSignalForInsertion() && snapshot.surfaceCategory != TextInputSurfaceCategory::staleOrShellControl
        && snapshot.surfaceCategory != TextInputSurfaceCategory::unresolvedTarget;
}

// A fact that reads true is clear, false vetoes: the opposite sense of the window flags.
CurrentFrontmostPasteReceiverSafetyFact resultTimePositiveFact(AccessibilityReader& reader, const AccessibilityElement& element,
    const QString& attribute)
{
    const AccessibilityReply reply = reader.withExpressionFocusObservationTimeout(
        [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) { return client.copyAttributeValue(element, attribute, timeout); });
    if (reply.status == AccessibilityStatus::noValue || reply.status == AccessibilityStatus::attributeUnsupported)
        return CurrentFrontmostPasteReceiverSafetyFact::clear;
    if (!reply.succeeded())
        return CurrentFrontmostPasteReceiverSafetyFact::unavailable;
    if (const bool* flag = reply.value.get<bool>())
        return *flag ? CurrentFrontmostPasteReceiverSafetyFact::clear : CurrentFrontmostPasteReceiverSafetyFact::veto;
    if (const qint64* number = reply.value.get<qint64>())
        return *number != 0 ? CurrentFrontmostPasteReceiverSafetyFact::clear : CurrentFrontmostPasteReceiverSafetyFact::veto;
    return CurrentFrontmostPasteReceiverSafetyFact::unavailable;
}

} // namespace

std::variant<FocusedExternalTarget, ManualCopyReason> TextInjector::captureExpressionFocusedExternalTarget(
    ExpressionWritebackFocusReadPolicy policy)
{
    FocusWorkspace& desktop = workspace();
    const std::optional<RunningApplication> frontmost = desktop.frontmostApplication();
    if (!frontmost)
        return ManualCopyReason::noFocusedEditableElement;
    if (!desktop.isAccessibilityTrusted())
        return ManualCopyReason::noAccessibilityPermission;
    const std::optional<AccessibilityElement> application = m_search->applicationElement(*frontmost);
    if (!application)
        return ManualCopyReason::noFocusedEditableElement;
    const std::optional<AccessibilityElement> focused = m_search->focusedElement(policy);
    if (!focused)
        return ManualCopyReason::noFocusedEditableElement;
    const std::optional<QString> role = m_reader->stringAttribute(QStringLiteral("AXRole"), *focused);
    const std::optional<QString> subrole = m_reader->stringAttribute(QStringLiteral("AXSubrole"), *focused);
    if (SublimeEditorAnchorPolicy::rejectsAnchorlessDirectControl(frontmost->bundleIdentifier, role, subrole))
        return ManualCopyReason::noFocusedEditableElement;
    const std::optional<AccessibilityElement> window = m_search->focusedWindowElement(*application);

    auto build = [&](const AccessibilityElement& editable, const AccessibilityElement& verification, ExternalTargetMode mode,
                     std::optional<VoiceDeliveryRouteHint> hint) -> std::optional<FocusedExternalTarget> {
        const ExternalFocusSnapshot snapshot = m_search->externalSnapshot(*frontmost, *application, editable, verification, mode, hint);
        if (!resultTimeAcceptable(snapshot))
            return std::nullopt;
        FocusedExternalTarget target;
        if (frontmost->processIdentifier > 0 && frontmost->processIdentifier <= std::numeric_limits<qint32>::max())
            target.appPID = qint32(frontmost->processIdentifier);
        target.appBundleIdentifier = frontmost->bundleIdentifier;
        target.appName = frontmost->localizedName;
        target.appElement = *application;
        target.focusedElement = *focused;
        target.windowElement = window;
        target.editableElement = editable;
        target.verificationElement = verification;
        target.targetMode = mode;
        target.snapshot = snapshot;
        return target;
    };

    if (frontmost->bundleIdentifier == m_configuration.excelBundleIdentifier && role == QStringLiteral("AXCell")) {
        if (auto cell = build(*focused, *focused, ExternalTargetMode::editableCandidate, VoiceDeliveryRouteHint::blocked))
            return cell->withEditabilityConfirmation(true);
    }
    if (const auto candidate = m_search->expressionResolvedInsertionTarget(*focused, false)) {
        const VoiceDeliveryRouteHint hint = m_search->expressionRouteHint(candidate->element, candidate->mode);
        if (auto target = build(candidate->element, candidate->verificationElement, candidate->mode, hint))
            return *target;
    }
    if (const auto weak = m_search->expressionResolvedInsertionTarget(*focused, true); weak && weak->mode == ExternalTargetMode::focusedFallback) {
        const VoiceDeliveryRouteHint hint = m_search->expressionRouteHint(weak->element, weak->mode);
        if (auto target = build(weak->element, weak->verificationElement, ExternalTargetMode::focusedFallback, hint))
            return *target;
    }
    return ManualCopyReason::noFocusedEditableElement;
}

bool TextInjector::currentTargetPassesCommonOrdinarySafetyScan(
    const FocusedExternalTarget& target, const VoiceSelectionReplacementIntent* replacementIntent)
{
    FocusWorkspace& desktop = workspace();
    if (!desktop.isAccessibilityTrusted() || desktop.isSecureEventInputEnabled() || !target.appPID)
        return false;
    const std::optional<RunningApplication> frontmost = desktop.frontmostApplication();
    if (!frontmost || frontmost->processIdentifier != *target.appPID)
        return false;
    const std::optional<QString> bundle = target.appBundleIdentifier ? target.appBundleIdentifier : target.snapshot.appBundleIdentifier;
    const std::optional<QString> own = ExternalFocusSnapshot::ownBundleIdentifier();
    if (bundle ? (bundle == own || isSystemAuthorizationApplication(bundle)) : !own)
        return false;
    if (!target.windowElement)
        return false;
    const std::optional<AccessibilityElement> focusedWindow = m_search->focusedWindowElement(target.appElement);
    if (!focusedWindow || *focusedWindow != *target.windowElement
        || currentFrontmostPasteReceiverWindowStateFact(*m_reader, *target.windowElement) != CurrentFrontmostPasteReceiverSafetyFact::clear)
        return false;
    std::vector<AccessibilityElement> checked { target.focusedElement };
    if (target.editableElement != target.focusedElement)
        checked.push_back(target.editableElement);
    for (const AccessibilityElement& element : checked) {
        for (const QString& attribute : { QStringLiteral("AXEnabled"), QStringLiteral("AXEditable") }) {
            if (resultTimePositiveFact(*m_reader, element, attribute) != CurrentFrontmostPasteReceiverSafetyFact::clear)
                return false;
        }
    }
    const TargetSurfaceKind kind = expressionSurfaceKind(target);
    const auto profile = kind == TargetSurfaceKind::spreadsheetCell ? CurrentFrontmostPasteReceiverLineageProfile::spreadsheetCell
                                                                    : CurrentFrontmostPasteReceiverLineageProfile::standard;
    if (currentFrontmostPasteReceiverFocusedLineage(*m_reader, target.focusedElement, *target.windowElement, profile).fact
        != CurrentFrontmostPasteReceiverSafetyFact::clear)
        return false;
    if (kind == TargetSurfaceKind::spreadsheetCell)
        return true;
    const CurrentFrontmostPasteReceiverSelectionAssessment selection
        = currentFrontmostPasteReceiverSelectionAssessment(*m_reader, target.verificationElement);
    return replacementIntent || selection == CurrentFrontmostPasteReceiverSelectionAssessment::caret;
}

bool TextInjector::hasBoundedRangeReadCapability(const AccessibilityElement& element, ExpressionFocusObservationBudget budget)
{
    AccessibilityReader& reader = *m_reader;
    const std::optional<ExpressionFocusObservationBudget> saved = reader.activeExpressionFocusObservationBudget;
    const uint64_t limit = saved ? std::min(saved->deadlineUptimeNanoseconds, budget.deadlineUptimeNanoseconds) : budget.deadlineUptimeNanoseconds;
    if (uptimeNanoseconds() >= limit)
        return false;
    reader.activeExpressionFocusObservationBudget = ExpressionFocusObservationBudget { limit };
    bool probed = false;
    const std::optional<AccessibilityRange> range = reader.rangeAttribute(QStringLiteral("AXSelectedTextRange"), element);
    if (range && range->location >= 0 && range->length >= 0 && range->location != std::numeric_limits<qint64>::max()) {
        const std::optional<qint64> count = reader.intAttribute(QStringLiteral("AXNumberOfCharacters"), element);
        if (count && *count >= 0 && *count >= range->location + range->length) {
            const AccessibilityRange probe = *count == 0 ? AccessibilityRange { 0, 0 }
                                                         : AccessibilityRange { std::min(*count - 1, range->location), 1 };
            probed = boundedCorrectionObservationText(element, probe).has_value();
        }
    }
    reader.activeExpressionFocusObservationBudget = saved;
    return probed && uptimeNanoseconds() < limit;
}

std::optional<QString> TextInjector::boundedCorrectionObservationText(const AccessibilityElement& element, AccessibilityRange requested)
{
    const std::optional<qint64> count = m_reader->intAttribute(QStringLiteral("AXNumberOfCharacters"), element);
    if (!count || *count < 0 || *count < requested.location || requested.location < 0 || requested.length < 0)
        return std::nullopt;
    const std::optional<QString> text = parameterizedString(
        QStringLiteral("AXStringForRange"), { requested.location, std::min(*count - requested.location, requested.length) }, element);
    if (!text || text->size() > resultTimeTextLimit)
        return std::nullopt;
    return text;
}

std::optional<QString> TextInjector::parameterizedString(const QString& attribute, AccessibilityRange range, const AccessibilityElement& element)
{
    if (attribute != QLatin1String("AXStringForRange") || range.location < 0 || range.length < 0)
        return std::nullopt;
    return m_reader->stringForRange(range, element);
}

std::optional<FocusedExternalTarget> TextInjector::correctionObservationTarget(
    const CorrectionObservationRuntimeTargetCapability& capability, ExpressionFocusObservationBudget budget)
{
    AccessibilityReader& reader = *m_reader;
    const std::optional<ExpressionFocusObservationBudget> saved = reader.activeExpressionFocusObservationBudget;
    // Narrowed, never extended: the earlier of the running deadline and the budget's.
    const uint64_t limit = saved ? std::min(saved->deadlineUptimeNanoseconds, budget.deadlineUptimeNanoseconds) : budget.deadlineUptimeNanoseconds;
    if (uptimeNanoseconds() >= limit)
        return std::nullopt;
    reader.activeExpressionFocusObservationBudget = ExpressionFocusObservationBudget { limit };
    const auto check = [&]() -> std::optional<FocusedExternalTarget> {
        const TargetToken& token = capability.targetToken;
        FocusWorkspace& desktop = workspace();
        if (!desktop.isAccessibilityTrusted() || desktop.isSecureEventInputEnabled())
            return std::nullopt;
        const std::optional<RunningApplication> frontmost = desktop.frontmostApplication();
        // The same process, not merely the same pid: a relaunch under a reused pid has another
        // launch generation.
        if (!frontmost || frontmost->processIdentifier != token.processIdentity.pid
            || frontmost->bundleIdentifier != token.processIdentity.bundleIdentifier
            || expressionLaunchGeneration(frontmost->launchDate) != token.processIdentity.launchGeneration)
            return std::nullopt;
        const auto captured = captureExpressionFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
        const FocusedExternalTarget* target = std::get_if<FocusedExternalTarget>(&captured);
        if (!target || target->targetMode != ExternalTargetMode::editableCandidate)
            return std::nullopt;
        if (expressionProcessIdentity(*target, desktop) != token.processIdentity
            || expressionWindowToken(*target).rawValue != token.windowToken.rawValue)
            return std::nullopt;
        if (!target->windowElement || !capability.windowElement || *target->windowElement != *capability.windowElement
            || target->editableElement != capability.editableElement)
            return std::nullopt;
        if (!currentTargetPassesCommonOrdinarySafetyScan(*target, nullptr))
            return std::nullopt;
        RoleProtectionAssessor assessor;
        if (assessor.expressionProtectionAssessment(*target) != ProtectionAssessment::ordinary)
            return std::nullopt;
        return *target;
    };
    std::optional<FocusedExternalTarget> answer;
    {
        // One reading of the field: the capture and the safety scan ask its role, states and
        // parents once each.
        const std::unique_ptr<AccessibilityReadMemo> memo = reader.client().openReadMemo();
        answer = check();
    }
    reader.activeExpressionFocusObservationBudget = saved;
    if (uptimeNanoseconds() >= limit)
        return std::nullopt;
    return answer;
}

std::optional<FocusedExternalTarget> TextInjector::resolveExpressionPostEffectTarget(const WritePlan& plan)
{
    const ExpressionWritebackRequest request = writePlanRequest(plan);
    // The write has just changed the field: its content may differ from the observation's.
    const auto resolved = resolveCurrentExpressionWritebackTargetAndToken(plan.targetToken, request, true);
    if (!resolved)
        return std::nullopt;
    if (plan.selectionReplacementIntent) {
        const auto anchor = m_records.expressionWritebackAnchors.constFind(plan.requestID);
        if (anchor != m_records.expressionWritebackAnchors.constEnd()
            && anchor->recordedAt > plan.selectionReplacementIntent->capturedAt)
            return std::nullopt;
    }
    return resolved->first;
}

} // namespace venkal
