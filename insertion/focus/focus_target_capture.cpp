// Focus primitives, insertion-target resolution, the bounded capture and the snapshot builder.
#include "insertion/focus/focus_target_search.h"

#include "insertion/focus/focus_workspace.h"
#include "insertion/focus/write_policies.h"

#include <cmath>
#include <limits>

namespace venkal {
namespace {

const QString kCaptureFocusedUIElement = QStringLiteral("AXFocusedUIElement");
const QString kCaptureAXRole = QStringLiteral("AXRole");
const QString kCaptureAXValue = QStringLiteral("AXValue");

uint64_t captureSaturatingAdd(uint64_t a, uint64_t b)
{
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

bool captureRejectsSnapshot(const ExternalFocusSnapshot& snapshot)
{
    return snapshot.hasStrongNegativeSignalForInsertion()
        || snapshot.surfaceCategory == TextInputSurfaceCategory::staleOrShellControl
        || snapshot.surfaceCategory == TextInputSurfaceCategory::unresolvedTarget;
}

} // namespace

std::optional<AccessibilityElement> FocusTargetSearch::applicationElement(const RunningApplication& application)
{
    // A process's application element is its bus connection's root, the same for the whole
    // life of that process: found once, it is kept (a reused pid has another launch date).
    if (m_applicationElementCache && m_applicationElementCache->first == application)
        return m_applicationElementCache->second;
    const AccessibilityReply reply = m_reader.withExpressionFocusObservationTimeout(
        [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
            return client.applicationElement(application.processIdentifier, timeout);
        });
    const auto* element = reply.succeeded() ? reply.value.get<AccessibilityElement>() : nullptr;
    if (!element || element->isNull())
        return std::nullopt;
    m_applicationElementCache.emplace(application, *element);
    return *element;
}

void FocusTargetSearch::prepareAccessibilityForFrontmostAppIfNeeded(
    const RunningApplication& application, const AccessibilityElement&)
{
    if (m_configuration.insertionProfile(application.bundleIdentifier, application.localizedName)
        != AppInsertionProfile::axPastePreferred)
        return;
    const uint64_t now = m_reader.uptimeNanoseconds();
    const auto interval = uint64_t(m_configuration.manualAccessibilityRetryInterval * 1e9);
    const auto last = m_manualAccessibilityLastAttemptAt.constFind(application.processIdentifier);
    if (last != m_manualAccessibilityLastAttemptAt.cend() && now - *last < interval)
        return;
    m_manualAccessibilityLastAttemptAt.insert(application.processIdentifier, now);
    // The bus has no such switch: applications expose their tree once the bus is enabled, so
    // nothing is sent and the (unused) result of the request is not awaited.
    ++m_manualAccessibilityAttempts;
}

std::optional<AccessibilityElement> FocusTargetSearch::focusedElement(ExpressionWritebackFocusReadPolicy policy)
{
    std::optional<AccessibilityElement> application;
    if (const std::optional<RunningApplication> frontmost = m_workspace.frontmostApplication()) {
        application = applicationElement(*frontmost);
        if (application && policy == ExpressionWritebackFocusReadPolicy::resultTimeCompatible)
            prepareAccessibilityForFrontmostAppIfNeeded(*frontmost, *application);
    }
    auto isHighLevel = [this](const std::optional<QString>& nodeRole) {
        return nodeRole && m_configuration.highLevelRoles.contains(*nodeRole);
    };
    const std::optional<AccessibilityElement> systemFocus
        = m_reader.uiElementAttribute(kCaptureFocusedUIElement, AccessibilityElement::systemWide());
    if (systemFocus) {
        if (!isHighLevel(role(*systemFocus)) || !application)
            return systemFocus;
        const std::optional<AccessibilityElement> own = m_reader.uiElementAttribute(kCaptureFocusedUIElement, *application);
        if (own && !isHighLevel(role(*own)))
            return own;
        return systemFocus;
    }
    if (application)
        return m_reader.uiElementAttribute(kCaptureFocusedUIElement, *application);
    return std::nullopt;
}

std::optional<AccessibilityElement> FocusTargetSearch::focusedWindowElement(const AccessibilityElement& applicationElement)
{
    return m_reader.uiElementAttribute(QStringLiteral("AXFocusedWindow"), applicationElement);
}

std::optional<AccessibilityElement> FocusTargetSearch::hitTestElement(
    QPointF point, const std::optional<AccessibilityElement>& applicationElement)
{
    auto ask = [&](const AccessibilityElement& asked) -> std::optional<AccessibilityElement> {
        const AccessibilityReply reply = m_reader.withExpressionFocusObservationTimeout(
            [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
                return client.elementAtPosition(asked, point, timeout);
            });
        const auto* found = reply.succeeded() ? reply.value.get<AccessibilityElement>() : nullptr;
        if (!found || found->isNull())
            return std::nullopt;
        return *found;
    };
    if (applicationElement) {
        if (auto found = ask(*applicationElement))
            return found;
    }
    return ask(AccessibilityElement::systemWide());
}

FocusedExternalTargetResult FocusTargetSearch::captureFocusedExternalTarget(ExpressionWritebackFocusReadPolicy policy)
{
    // One capture asks about the same few elements many times (the field's role, text and
    // selection above all): each fact crosses the bus once, and is forgotten when it ends.
    const std::unique_ptr<AccessibilityReadMemo> memo = m_reader.client().openReadMemo();
    const auto savedDeadline = m_reader.activeExpressionFocusObservationBudget;
    const auto savedBudget = m_reader.activeAccessibilityReadBudget;
    if (!m_reader.activeExpressionFocusObservationBudget)
        m_reader.activeExpressionFocusObservationBudget = ExpressionFocusObservationBudget {
            captureSaturatingAdd(m_reader.uptimeNanoseconds(), AccessibilityReader::scopeDurationNanoseconds)
        };
    if (!m_reader.activeAccessibilityReadBudget)
        m_reader.activeAccessibilityReadBudget = AccessibilityReadBudget {
            AccessibilityReader::freshBudgetMessages, false, AccessibilityReader::freshBudgetElements
        };
    FocusedExternalTargetResult result = captureFocusedExternalTargetWithinBudget(policy);
    if (!m_reader.activeExpressionFocusObservationBudget || m_reader.deadlineHasPassed() || budgetExhausted())
        result = ManualCopyReason::noFocusedEditableElement;
    m_reader.activeExpressionFocusObservationBudget = savedDeadline;
    if (!savedBudget)
        m_reader.activeAccessibilityReadBudget.reset();
    return result;
}

FocusedExternalTargetResult FocusTargetSearch::captureFocusedExternalTargetWithinBudget(ExpressionWritebackFocusReadPolicy)
{
    const std::optional<RunningApplication> frontmost = m_workspace.frontmostApplication();
    if (!frontmost)
        return ManualCopyReason::noFocusedEditableElement;
    if (!m_workspace.isAccessibilityTrusted())
        return ManualCopyReason::noAccessibilityPermission;
    const std::optional<AccessibilityElement> application = applicationElement(*frontmost);
    if (!application)
        return ManualCopyReason::noFocusedEditableElement;

    // This capture never switches another application's tree on: it reads as it stands.
    std::optional<AccessibilityElement> focused = focusedElement(ExpressionWritebackFocusReadPolicy::readOnly);
    if (focused) {
        const std::optional<QString> identifier = m_reader.stringAttribute(QStringLiteral("AXIdentifier"), *focused);
        if (WeChatFocusedTargetPolicy::bypassesDirectFocusedTarget(frontmost->bundleIdentifier, identifier))
            focused.reset();
    }

    std::optional<InsertionTargetCandidate> candidate;
    if (focused) {
        candidate = resolvedInsertionTarget(*focused, *frontmost);
        if (candidate)
            candidate->focusedElement = *focused;
    }
    if (!candidate)
        candidate = recoveredWindowInsertionTarget(focused, *frontmost, *application);
    if (!candidate)
        candidate = windowFallbackInsertionTarget(focused, *frontmost, *application);
    if (!candidate)
        return ManualCopyReason::noFocusedEditableElement;

    ExternalFocusSnapshot snapshot
        = externalSnapshot(*frontmost, *application, candidate->element, candidate->verificationElement, candidate->mode);
    if (captureRejectsSnapshot(snapshot))
        return ManualCopyReason::noFocusedEditableElement;

    FocusedExternalTarget target;
    target.appPID = qint32(frontmost->processIdentifier);
    target.appBundleIdentifier = frontmost->bundleIdentifier;
    target.appName = frontmost->localizedName;
    target.appElement = *application;
    target.focusedElement = candidate->focusedElement;
    target.windowElement = focusedWindowElement(*application);
    target.editableElement = candidate->element;
    target.verificationElement = candidate->verificationElement;
    target.targetMode = candidate->mode;
    target.snapshot = std::move(snapshot);
    return target;
}

std::optional<InsertionTargetCandidate> FocusTargetSearch::resolvedInsertionTarget(
    const AccessibilityElement& element, const RunningApplication& application)
{
    if (const std::optional<AccessibilityElement> editable = editableCandidate(element, application))
        return InsertionTargetCandidate { element, *editable, resolvedVerificationElement(*editable),
            ExternalTargetMode::editableCandidate };
    if (canUseFocusedElementForSoftInsertion(element, application.bundleIdentifier, application.localizedName))
        return InsertionTargetCandidate { element, element, resolvedVerificationElement(element),
            ExternalTargetMode::focusedFallback };
    return std::nullopt;
}

std::optional<InsertionTargetCandidate> FocusTargetSearch::expressionResolvedInsertionTarget(
    const AccessibilityElement& element, bool allowWeakSurface)
{
    auto found = [&](const AccessibilityElement& node, ExternalTargetMode mode) {
        return InsertionTargetCandidate { element, node, resolvedVerificationElement(node), mode };
    };
    const std::vector<AccessibilityElement> lineage = elementLineage(element, 3);
    for (std::size_t index = 0; index < lineage.size(); ++index) {
        const AccessibilityElement& node = lineage[index];
        const QString nodeRole = role(node).value_or(QString());
        const SurfaceGeometry geometry { m_reader.pointAttribute(QStringLiteral("AXPosition"), node),
            m_reader.sizeAttribute(QStringLiteral("AXSize"), node) };
        if (isStrongTextInputRole(nodeRole) && hasDirectEditingSignals(node))
            return found(node, ExternalTargetMode::editableCandidate);
        if (m_configuration.knownNonStandardEditorRoles.contains(nodeRole)
            && nonStandardTextInputCandidateEvidence(node, geometry).accepted())
            return found(node, ExternalTargetMode::editableCandidate);
        if (index <= 1 && nodeRole == QLatin1String("AXWebArea") && hasWebEditingSignals(node))
            return found(node, ExternalTargetMode::editableCandidate);
    }
    const auto child = m_reader.withAccessibilityReadBudget([&] { return findExpressionEditableChildWithinBudget(element, 6); });
    if (child)
        return found(*child, ExternalTargetMode::editableCandidate);
    if (allowWeakSurface) {
        const std::optional<QString> elementRole = role(element);
        const std::optional<QString> elementSubrole = subrole(element);
        if (elementRole && !m_configuration.highLevelRoles.contains(*elementRole)
            && m_configuration.defaultWindowLevelFallbackRoles.contains(*elementRole)
            && !m_configuration.isObviousNonTextControl(elementRole, elementSubrole))
            return found(element, ExternalTargetMode::focusedFallback);
    }
    return std::nullopt;
}

std::optional<InsertionTargetCandidate> FocusTargetSearch::recoveredWindowInsertionTarget(
    const std::optional<AccessibilityElement>& focused, const RunningApplication& application,
    const AccessibilityElement& applicationElement)
{
    const int depthLimit = recoverySearchDepth(application);
    const auto best = &FocusTargetSearch::bestRecoveredCandidate;
    std::vector<RecoveredInsertionTargetCandidate> candidates;
    if (focused) {
        collectRecoveredInsertionTargetCandidates(*focused, application, 0, depthLimit, candidates);
        if (!candidates.empty()) {
            const RecoveredInsertionTargetCandidate winner = best(candidates);
            return InsertionTargetCandidate { *focused, winner.element, winner.verificationElement, winner.mode };
        }
    }
    const std::optional<AccessibilityElement> window = focusedWindowElement(applicationElement);
    if (!window)
        return std::nullopt;
    collectRecoveredInsertionTargetCandidates(*window, application, 0, depthLimit, candidates);
    if (candidates.empty())
        return std::nullopt;
    const RecoveredInsertionTargetCandidate winner = best(candidates);
    return InsertionTargetCandidate { focused.value_or(*window), winner.element, winner.verificationElement, winner.mode };
}

RecoveredInsertionTargetCandidate FocusTargetSearch::bestRecoveredCandidate(
    const std::vector<RecoveredInsertionTargetCandidate>& candidates)
{
    const RecoveredInsertionTargetCandidate* winner = &candidates.front();
    for (const RecoveredInsertionTargetCandidate& candidate : candidates) {
        if (candidate.score > winner->score
            || (candidate.score == winner->score && qHash(candidate.element, 0) > qHash(winner->element, 0)))
            winner = &candidate;
    }
    return *winner;
}

std::optional<InsertionTargetCandidate> FocusTargetSearch::windowFallbackInsertionTarget(
    const std::optional<AccessibilityElement>& focused, const RunningApplication& application,
    const AccessibilityElement& applicationElement)
{
    if (m_configuration.isWeChat(application.bundleIdentifier, application.localizedName)
        || !m_configuration.supportsWindowFallbackProfile(application.bundleIdentifier, application.localizedName))
        return std::nullopt;
    if (const std::optional<AccessibilityElement> window = focusedWindowElement(applicationElement)) {
        const AccessibilityElement start = focused.value_or(*window);
        return InsertionTargetCandidate { start, *window, start, ExternalTargetMode::windowFallback };
    }
    if (focused && role(*focused) == QStringLiteral("AXWindow"))
        return InsertionTargetCandidate { *focused, *focused, *focused, ExternalTargetMode::windowFallback };
    return std::nullopt;
}

AccessibilityElement FocusTargetSearch::resolvedVerificationElement(const AccessibilityElement& element)
{
    for (const AccessibilityElement& node : elementLineage(element, 3)) {
        if (canCopy(kCaptureAXValue, node))
            return node;
        const TextSelectionObservation observation = selectionObservation(node);
        if (observation.primaryRange || (observation.allRanges && !observation.allRanges->empty())
            || observation.textMarkerRangeSignature || observation.hasSelectedTextAttribute)
            return node;
        if (canCopy(QStringLiteral("AXInsertionPointLineNumber"), node))
            return node;
    }
    return element;
}

std::optional<DirectWriteTarget> FocusTargetSearch::captureDirectWriteTarget(const FocusedExternalTarget& target)
{
    const AccessibilityElement& element = target.editableElement;
    if (!editableInputRole(element) && !strictEditableInputRole(element))
        return std::nullopt;
    if (!isSettable(kCaptureAXValue, element))
        return std::nullopt;
    const std::optional<QString> value = m_reader.stringAttribute(kCaptureAXValue, element);
    const std::optional<AccessibilityRange> range = m_reader.rangeAttribute(QStringLiteral("AXSelectedTextRange"), element);
    if (!value || !range)
        return std::nullopt;
    if (!isStrongTextInputRole(strictEditableInputRole(element)))
        return std::nullopt;
    const std::optional<RunningApplication> frontmost = m_workspace.frontmostApplication();
    if (frontmost && frontmost->bundleIdentifier
        && m_configuration.pastePreferredBundleIdentifiers.contains(*frontmost->bundleIdentifier))
        return std::nullopt;
    if (looksLikeDecorativeShellValue(*value, *range) || looksLikePlaceholderBackedValue(*value, *range, element))
        return std::nullopt;
    return DirectWriteTarget { element, target.verificationElement, *value, *range };
}

ExternalFocusSnapshot FocusTargetSearch::externalSnapshot(const RunningApplication& application,
    const AccessibilityElement& applicationElement, const AccessibilityElement& editableElement,
    const AccessibilityElement& verificationElement, ExternalTargetMode mode,
    std::optional<VoiceDeliveryRouteHint> routeHintOverride)
{
    ExternalFocusSnapshot snapshot;
    const std::optional<AccessibilityElement> window = focusedWindowElement(applicationElement);
    if (window) {
        snapshot.windowTitle = m_reader.stringAttribute(QStringLiteral("AXTitle"), *window);
        snapshot.windowPosition = m_reader.pointAttribute(QStringLiteral("AXPosition"), *window);
        snapshot.windowSize = m_reader.sizeAttribute(QStringLiteral("AXSize"), *window);
    }

    const TextContextSnapshot context = textContextSnapshot(verificationElement);
    snapshot.selectedRange = context.selectedRange;
    snapshot.selectedRanges = context.selectedRanges;
    snapshot.insertionPointLine = context.insertionPointLine;
    snapshot.textMarkerRangeSignature = context.textMarkerRangeSignature;
    snapshot.selectionSignalKind = context.selectionSignalKind;
    snapshot.prefixAnchor = context.prefixAnchor;
    snapshot.suffixAnchor = context.suffixAnchor;
    snapshot.selectedTextAnchor = context.selectedTextAnchor;

    snapshot.role = role(editableElement);
    snapshot.subrole = subrole(editableElement);
    if (!snapshot.subrole)
        snapshot.subrole = subrole(verificationElement);
    snapshot.position = m_reader.pointAttribute(QStringLiteral("AXPosition"), editableElement);
    if (!snapshot.position)
        snapshot.position = m_reader.pointAttribute(QStringLiteral("AXPosition"), verificationElement);
    snapshot.size = m_reader.sizeAttribute(QStringLiteral("AXSize"), editableElement);
    if (!snapshot.size)
        snapshot.size = m_reader.sizeAttribute(QStringLiteral("AXSize"), verificationElement);

    snapshot.surfaceCategory = [&] {
        const auto& r = snapshot.role;
        auto roleIs = [&](const char* name) { return r && r->compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        if (r == QStringLiteral("AXCell"))
            return TextInputSurfaceCategory::probeConfirmedSurface;
        if (m_configuration.isObviousNonTextControl(r, snapshot.subrole))
            return TextInputSurfaceCategory::staleOrShellControl;
        if (mode != ExternalTargetMode::editableCandidate)
            return TextInputSurfaceCategory::probeConfirmedSurface;
        if (roleIs("AXWebArea") || roleIs("AXGroup"))
            return TextInputSurfaceCategory::probeConfirmedSurface;
        if (roleIs("AXStaticText")) {
            if (!snapshot.size || snapshot.size->width() < 240)
                return TextInputSurfaceCategory::staleOrShellControl;
            return snapshot.size->width() >= 528 || snapshot.size->height() >= 48
                ? TextInputSurfaceCategory::probeConfirmedSurface
                : TextInputSurfaceCategory::staleOrShellControl;
        }
        if (!r)
            return TextInputSurfaceCategory::unresolvedTarget;
        if (!isStrongTextInputRole(r) && !m_configuration.knownNonStandardEditorRoles.contains(*r))
            return TextInputSurfaceCategory::staleOrShellControl;
        if (!snapshot.hasSelectionSignal())
            return TextInputSurfaceCategory::probeConfirmedSurface;
        if ((snapshot.subrole && snapshot.subrole->toLower().contains(QLatin1String("search"))) || roleIs("AXSearchField"))
            return TextInputSurfaceCategory::probeConfirmedSurface;
        if (roleIs("AXTextField") || roleIs("AXComboBox")) {
            if (!snapshot.size || !snapshot.position)
                return TextInputSurfaceCategory::probeConfirmedSurface;
            const double w = snapshot.size->width();
            const double h = snapshot.size->height();
            const bool compact = (h <= 32 && w <= 420) || (h <= 22 && w <= 520);
            return compact ? TextInputSurfaceCategory::probeConfirmedSurface : TextInputSurfaceCategory::verifiedCaretTarget;
        }
        return TextInputSurfaceCategory::verifiedCaretTarget;
    }();

    snapshot.routeHint = routeHintOverride.value_or(m_configuration.deliveryRouteHint(
        snapshot.surfaceCategory, mode, snapshot.role, application.bundleIdentifier, application.localizedName));

    snapshot.appPID = qint32(application.processIdentifier);
    snapshot.appBundleIdentifier = application.bundleIdentifier;
    snapshot.appName = application.localizedName;
    // Applications here carry no version text of their own.
    snapshot.appVersion = std::nullopt;

    const std::vector<AccessibilityElement> labelled { editableElement, verificationElement };
    snapshot.identifier = m_reader.preferredStringAttribute({ QStringLiteral("AXIdentifier") }, labelled);
    if (window) {
        const auto path = m_reader.withAccessibilityReadBudget([&] { return childPathWithinBudget(*window, editableElement); });
        if (path)
            snapshot.childPath = *path;
    }
    snapshot.title = m_reader.preferredStringAttribute({ QStringLiteral("AXTitle") }, labelled);
    snapshot.placeholderValue = m_reader.preferredStringAttribute({ QStringLiteral("AXPlaceholderValue") }, labelled);
    snapshot.descriptionValue = m_reader.preferredStringAttribute({ QStringLiteral("AXDescription") }, labelled);

    snapshot.requiresExplicitEditabilityProbe = !isWindowLevel(snapshot.routeHint)
        && snapshot.surfaceCategory != TextInputSurfaceCategory::verifiedCaretTarget;
    snapshot.editabilityConfirmed = !snapshot.requiresExplicitEditabilityProbe;
    snapshot.interactionAnchorQualified = !snapshot.requiresExplicitEditabilityProbe;
    return snapshot;
}

} // namespace venkal
