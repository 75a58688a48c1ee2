// Candidate searches and scores, surface predicates and the result-time probes.
#include "insertion/focus/focus_target_search.h"

#include "insertion/focus/focus_workspace.h"
#include "insertion/focus/write_policies.h"

#include <algorithm>

namespace venkal {
namespace {

const QString kCandidateAXValue = QStringLiteral("AXValue");
const QString kCandidateAXEditable = QStringLiteral("AXEditable");
const QString kCandidateInsertionLine = QStringLiteral("AXInsertionPointLineNumber");

bool candidateContainsAny(const QString& text, std::initializer_list<const char*> fragments)
{
    return std::any_of(fragments.begin(), fragments.end(), [&](const char* f) { return text.contains(QLatin1String(f)); });
}

} // namespace

bool NonStandardTextInputCandidateEvidence::accepted() const
{
    return frame && frame->width() >= 240 && frame->height() >= 16 && (valueSettable || editableAttribute);
}

int FocusTargetSearch::recoverySearchDepth(const RunningApplication& application) const
{
    return m_configuration.insertionProfile(application.bundleIdentifier, application.localizedName)
            == AppInsertionProfile::axPastePreferred
        ? 18
        : 10;
}

void FocusTargetSearch::collectRecoveredInsertionTargetCandidates(const AccessibilityElement& element,
    const RunningApplication& application, int depth, int maximumDepth, std::vector<RecoveredInsertionTargetCandidate>& candidates)
{
    if (depth > maximumDepth)
        return;
    const QString nodeRole = role(element).value_or(QString());
    const std::optional<QString> nodeSubrole = subrole(element);
    std::optional<RecoveredInsertionTargetCandidate> candidate;
    if (const auto resolved = resolvedInsertionTarget(element, application)) {
        candidate = RecoveredInsertionTargetCandidate { resolved->element, resolved->verificationElement, resolved->mode,
            recoveredInsertionTargetScore(nodeRole, nodeSubrole, resolved->element, depth, false) };
    } else if (isRecoverableWeakEditableCandidate(element) && isPlausibleRecoveredWeakSurface(element)) {
        candidate = RecoveredInsertionTargetCandidate { element, resolvedVerificationElement(element),
            ExternalTargetMode::editableCandidate, recoveredInsertionTargetScore(nodeRole, nodeSubrole, element, depth, true) };
    }
    if (candidate) {
        const bool known = std::any_of(candidates.begin(), candidates.end(),
            [&](const RecoveredInsertionTargetCandidate& c) { return c.element == candidate->element; });
        if (!known)
            candidates.push_back(*candidate);
    }
    for (const AccessibilityElement& child : childElements(element, 384))
        collectRecoveredInsertionTargetCandidates(child, application, depth + 1, maximumDepth, candidates);
}

int FocusTargetSearch::recoveredInsertionTargetScore(const QString& nodeRole, const std::optional<QString>& nodeSubrole,
    const AccessibilityElement& element, int depth, bool weak)
{
    int score = 0;
    if (isStrongTextInputRole(nodeRole))
        score = weak ? 300 : 410;
    else if (nodeRole == QLatin1String("AXWebArea"))
        score = weak ? 280 : 390;
    else if (m_configuration.knownNonStandardEditorRoles.contains(nodeRole))
        score = weak ? 250 : 360;
    else
        score = (weak ? 210 : 320) + (nodeRole.toLower().contains(QLatin1String("group")) ? 10 : 0);
    if (canCopy(kCandidateInsertionLine, element))
        score += 45;
    if (m_reader.boolAttribute(kCandidateAXEditable, element).value_or(false))
        score += 35;
    if (canCopy(kCandidateAXValue, element))
        score += 12;
    if (hasAnyTextSelectionSignals(element))
        score += 18;
    if (nodeSubrole && nodeSubrole->toLower().contains(QLatin1String("landmark")))
        score -= 140;
    const auto position = m_reader.pointAttribute(QStringLiteral("AXPosition"), element);
    const auto size = m_reader.sizeAttribute(QStringLiteral("AXSize"), element);
    if (position && size) {
        const double area = size->width() * size->height();
        if (area >= 2'000'000)
            score -= weak ? 120 : 55;
        else if (area <= 12'000)
            score -= weak ? 80 : 35;
    }
    return score - 4 * depth;
}

bool FocusTargetSearch::isRecoverableWeakEditableCandidate(const AccessibilityElement& element)
{
    if (editableInputRole(element) || strictEditableInputRole(element))
        return true;
    const std::optional<QString> elementRole = role(element);
    if (!elementRole || m_configuration.highLevelRoles.contains(*elementRole))
        return false;
    if (m_configuration.isObviousNonTextControl(elementRole, subrole(element)))
        return false;
    if (canCopy(kCandidateAXValue, element))
        return hasAnyTextSelectionSignals(element);
    const std::optional<RunningApplication> frontmost = m_workspace.frontmostApplication();
    const std::optional<QString> bundle = frontmost ? frontmost->bundleIdentifier : std::nullopt;
    const std::optional<QString> name = frontmost ? frontmost->localizedName : std::nullopt;
    return isPasteCapableSurface(element, bundle, name) && hasAnyTextSelectionSignals(element);
}

bool FocusTargetSearch::isPlausibleRecoveredWeakSurface(const AccessibilityElement& element)
{
    const std::optional<QString> elementRole = role(element);
    if (!elementRole)
        return false;
    if (*elementRole == QLatin1String("AXWebArea"))
        return true;
    const std::optional<QString> elementSubrole = subrole(element);
    if (elementSubrole && elementSubrole->toLower().contains(QLatin1String("landmark")))
        return false;
    const auto size = m_reader.sizeAttribute(QStringLiteral("AXSize"), element);
    return size && size->height() >= 18 && size->height() <= 260 && size->width() >= 180;
}

std::optional<AccessibilityElement> FocusTargetSearch::editableCandidate(
    const AccessibilityElement& element, const RunningApplication& application)
{
    const std::vector<AccessibilityElement> lineage = elementLineage(element, 3);
    for (std::size_t index = 0; index < lineage.size(); ++index) {
        const AccessibilityElement& node = lineage[index];
        const QString nodeRole = role(node).value_or(QString());
        const auto size = m_reader.sizeAttribute(QStringLiteral("AXSize"), node);
        if (isStrongTextInputRole(nodeRole) && hasDirectEditingSignals(node))
            return node;
        if (m_configuration.knownNonStandardEditorRoles.contains(nodeRole) && hasDirectEditingSignals(node) && size
            && size->width() >= 240 && (size->height() >= 48 || size->width() >= 528))
            return node;
        if (index <= 1 && nodeRole == QLatin1String("AXWebArea") && hasWebEditingSignals(node))
            return node;
        if (index == 0 && isPasteCapableSurface(element, application.bundleIdentifier, application.localizedName))
            return element;
    }
    const bool aggressive
        = m_configuration.prefersAggressiveEditorRecovery(application.bundleIdentifier, application.localizedName);
    const AppInsertionProfile profile = m_configuration.insertionProfile(application.bundleIdentifier, application.localizedName);
    const int depth = aggressive || profile == AppInsertionProfile::axPastePreferred ? 10 : 4;
    const auto child = m_reader.withAccessibilityReadBudget([&] { return findEditableChildWithinBudget(element, depth); });
    if (child)
        return *child;
    if (aggressive || profile != AppInsertionProfile::standard) {
        const auto best = m_reader.withAccessibilityReadBudget([&] { return bestNeighborhoodEditableCandidateWithinBudget(element); });
        if (best)
            return *best;
    }
    return std::nullopt;
}

std::vector<EditableNeighborhoodCandidate> FocusTargetSearch::neighborhoodCandidatesWithinBudget(const AccessibilityElement& element)
{
    const std::vector<AccessibilityElement> lineage = elementLineage(element, 5);
    std::vector<AccessibilitySearchSeed<AccessibilityElement>> seeds { { element, 0, 6 } };
    for (std::size_t k = 1; k < lineage.size(); ++k)
        seeds.push_back({ lineage[k], int(14 * k), 3 });
    const std::function<size_t(const AccessibilityElement&)> hash = [](const AccessibilityElement& e) { return qHash(e, 0); };
    const std::function<bool(const AccessibilityElement&, const AccessibilityElement&)> equal
        = [](const AccessibilityElement& a, const AccessibilityElement& b) { return a == b; };
    const AccessibilityNeighborhoodTraversal::Children<AccessibilityElement> children
        = [this](const AccessibilityElement& node, int maximumCount) -> std::optional<std::vector<AccessibilityElement>> {
        std::vector<AccessibilityElement> found = childElements(node, maximumCount);
        if (m_reader.deadlineHasPassed() || budgetExhausted())
            return std::nullopt;
        return found;
    };
    const auto traversed = AccessibilityNeighborhoodTraversal::candidates(
        seeds, AccessibilityReader::neighborhoodLimit, hash, equal, children);
    if (!traversed) {
        m_reader.exhaustReadBudget();
        return {};
    }
    std::vector<EditableNeighborhoodCandidate> candidates;
    for (const auto& candidate : *traversed)
        candidates.push_back({ candidate.element, candidate.distance });
    return candidates;
}

int FocusTargetSearch::editableCandidateScore(const AccessibilityElement& element, int distance)
{
    const std::optional<QString> elementRole = role(element);
    if ((elementRole && m_configuration.highLevelRoles.contains(*elementRole))
        || m_configuration.isObviousNonTextControl(elementRole, subrole(element)))
        return 0;
    const QString roleText = elementRole.value_or(QString());
    const bool editable = m_reader.boolAttribute(kCandidateAXEditable, element).value_or(false);
    int base = 0;
    if (isStrongTextInputRole(roleText) && hasDirectEditingSignals(element))
        base = editable ? 178 : 160;
    else if (roleText == QLatin1String("AXWebArea") && hasWebEditingSignals(element))
        base = editable ? 163 : 145;
    else if (m_configuration.knownNonStandardEditorRoles.contains(roleText) && hasDirectEditingSignals(element))
        base = editable ? 153 : 135;
    else if (isTextEditingSurface(element))
        base = editable ? 136 : 118;
    else {
        const std::optional<RunningApplication> frontmost = m_workspace.frontmostApplication();
        if (isPasteCapableSurface(element, frontmost ? frontmost->bundleIdentifier : std::nullopt,
                frontmost ? frontmost->localizedName : std::nullopt))
            base = editable ? 120 : 102;
        else
            return 0;
    }
    int score = base;
    if (canCopy(kCandidateAXValue, element))
        score += 10;
    if (canCopy(kCandidateInsertionLine, element))
        score += 16;
    switch (selectionObservation(element).signalKind) {
    case TextSelectionSignalKind::singleRange:
        score += 18;
        break;
    case TextSelectionSignalKind::multipleRanges:
        score += 20;
        break;
    case TextSelectionSignalKind::textMarkerRange:
        score += 24;
        break;
    case TextSelectionSignalKind::selectedTextOnly:
        score += 8;
        break;
    case TextSelectionSignalKind::none:
        break;
    }
    return score - distance;
}

bool FocusTargetSearch::isTextEditingSurface(const AccessibilityElement& element)
{
    const std::optional<QString> elementRole = role(element);
    if (m_configuration.isObviousNonTextControl(elementRole, subrole(element)))
        return false;
    const QString roleText = elementRole.value_or(QString());
    if (isStrongTextInputRole(roleText) || roleText == QLatin1String("AXWebArea")
        || m_configuration.knownNonStandardEditorRoles.contains(roleText))
        return true;
    if (m_configuration.highLevelRoles.contains(roleText) || !hasAnyTextSelectionSignals(element))
        return false;
    if (m_reader.boolAttribute(kCandidateAXEditable, element).value_or(false) || canCopy(kCandidateAXValue, element))
        return true;
    return candidateContainsAny(roleText.toLower(), { "text", "group", "area" });
}

std::optional<AccessibilityElement> FocusTargetSearch::bestNeighborhoodEditableCandidateWithinBudget(
    const AccessibilityElement& element)
{
    const auto neighbours = m_reader.withAccessibilityReadBudget([&] { return neighborhoodCandidatesWithinBudget(element); });
    if (!neighbours)
        return std::nullopt;
    struct Scored {
        AccessibilityElement element;
        int score = 0;
    };
    std::vector<Scored> scored;
    for (const EditableNeighborhoodCandidate& candidate : *neighbours) {
        const int score = editableCandidateScore(candidate.element, candidate.distance);
        if (score > 0)
            scored.push_back({ candidate.element, score });
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score)
            return a.score > b.score;
        return qHash(a.element, 0) < qHash(b.element, 0);
    });
    if (scored.empty())
        return std::nullopt;
    if (scored.size() == 1 || scored[1].score < scored[0].score - 6 || scored[1].element == scored[0].element)
        return scored[0].element;
    return std::nullopt;
}

std::optional<QList<int>> FocusTargetSearch::childPathWithinBudget(
    const AccessibilityElement& root, const AccessibilityElement& target)
{
    std::vector<AccessibilityElement> chain { target };
    while (!(chain.back() == root)) {
        if (chain.size() > 63)
            return std::nullopt;
        const std::optional<AccessibilityElement> parent = m_reader.uiElementAttribute(QStringLiteral("AXParent"), chain.back());
        if (!parent || m_reader.deadlineHasPassed() || budgetExhausted())
            return std::nullopt;
        if (std::find(chain.begin(), chain.end(), *parent) != chain.end())
            return std::nullopt;
        chain.push_back(*parent);
    }
    QList<int> path;
    for (std::size_t i = chain.size() - 1; i > 0; --i) {
        const std::optional<std::vector<AccessibilityElement>> children
            = m_reader.uiElementArrayAttribute(QStringLiteral("AXChildren"), chain[i], 384);
        if (!children)
            return std::nullopt;
        const auto found = std::find(children->begin(), children->end(), chain[i - 1]);
        if (found == children->end())
            return std::nullopt;
        path.append(int(found - children->begin()));
    }
    return path;
}

bool FocusTargetSearch::isPasteCapableSurface(const AccessibilityElement& element,
    const std::optional<QString>& bundleIdentifier, const std::optional<QString>& appName)
{
    const QString roleText = role(element).value_or(QString());
    const std::optional<QString> elementSubrole = subrole(element);
    const AppInsertionProfile profile = m_configuration.insertionProfile(bundleIdentifier, appName);
    if (m_configuration.highLevelRoles.contains(roleText) || m_configuration.isObviousNonTextControl(roleText, elementSubrole))
        return false;
    if (isTextEditingSurface(element))
        return true;
    const bool editable = m_reader.boolAttribute(kCandidateAXEditable, element).value_or(false);
    const bool selection = hasAnyTextSelectionSignals(element);
    const bool value = canCopy(kCandidateAXValue, element);
    const QString lowered = roleText.toLower();
    if (candidateContainsAny(lowered, { "text", "editor", "document", "group" })) {
        if (editable || selection || value)
            return true;
    } else if (editable || selection || (value && lowered.contains(QLatin1String("area")))) {
        return true;
    }
    if (profile == AppInsertionProfile::axPastePreferred)
        return candidateContainsAny(lowered, { "group", "area", "unknown" });
    return false;
}

bool FocusTargetSearch::canUseFocusedElementForSoftInsertion(const AccessibilityElement& element,
    const std::optional<QString>& bundleIdentifier, const std::optional<QString>& appName)
{
    const AppInsertionProfile profile = m_configuration.insertionProfile(bundleIdentifier, appName);
    const QString roleText = role(element).value_or(QString());
    const QString subroleText = subrole(element).value_or(QString());
    if (m_configuration.highLevelRoles.contains(roleText) || m_configuration.isObviousNonTextControl(roleText, subroleText))
        return false;
    const QString joined = (roleText + QLatin1Char(' ') + subroleText).toLower();
    if (joined.contains(QLatin1String("secure")) || joined.contains(QLatin1String("password")))
        return false;
    if (isPasteCapableSurface(element, bundleIdentifier, appName))
        return true;
    const bool value = canCopy(kCandidateAXValue, element);
    const bool selection = hasAnyTextSelectionSignals(element);
    const bool editable = m_reader.boolAttribute(kCandidateAXEditable, element).value_or(false);
    const QString lowered = roleText.toLower();
    const bool textual = candidateContainsAny(lowered, { "text", "editor", "document", "group", "area", "layout", "unknown" });
    const bool controlLike
        = candidateContainsAny(lowered, { "button", "checkbox", "radio", "image", "menu", "toolbar", "tab", "link" });
    switch (profile) {
    case AppInsertionProfile::standard:
        return textual;
    case AppInsertionProfile::axPastePreferred:
        return controlLike ? textual : (textual || editable || value || selection);
    case AppInsertionProfile::windowPastePreferred:
        return m_configuration.isWeChat(bundleIdentifier, appName) && textual && !controlLike;
    }
    return false;
}

VoiceDeliveryRouteHint FocusTargetSearch::expressionRouteHint(const AccessibilityElement& element, ExternalTargetMode mode)
{
    if (mode == ExternalTargetMode::focusedFallback || mode == ExternalTargetMode::windowFallback)
        return VoiceDeliveryRouteHint::windowPaste;
    if (belongsToWebContent(element))
        return VoiceDeliveryRouteHint::axProbePaste;
    const auto value = m_reader.stringAttribute(kCandidateAXValue, element);
    const auto range = m_reader.rangeAttribute(QStringLiteral("AXSelectedTextRange"), element);
    return !value && !range ? VoiceDeliveryRouteHint::axProbePaste : VoiceDeliveryRouteHint::axStrict;
}

bool FocusTargetSearch::belongsToWebContent(const AccessibilityElement& element)
{
    for (const AccessibilityElement& node : elementLineage(element, 8)) {
        if (role(node) == QStringLiteral("AXWebArea"))
            return true;
    }
    return false;
}

SublimeOverlayScanResult FocusTargetSearch::sublimeAnchorlessOverlayScan(
    const AccessibilityElement& root, int maximumDepth, int maximumNodes)
{
    std::vector<std::pair<AccessibilityElement, int>> stack { { root, 0 } };
    int visited = 0;
    while (!stack.empty()) {
        // Named copies, not a structured binding: the reads below capture the node in lambdas.
        const AccessibilityElement node = stack.back().first;
        const int depth = stack.back().second;
        stack.pop_back();
        if (++visited > maximumNodes)
            return SublimeOverlayScanResult::inconclusive;
        const std::optional<QString> nodeRole = role(node);
        if (!nodeRole || budgetExhausted() || m_reader.deadlineHasPassed())
            return SublimeOverlayScanResult::inconclusive;
        if (m_reader.boolAttribute(QStringLiteral("AXHidden"), node).value_or(false))
            continue;
        const std::optional<QString> nodeSubrole = subrole(node);
        const std::optional<bool> focused = m_reader.boolAttribute(QStringLiteral("AXFocused"), node);
        if (SublimeEditorAnchorPolicy::blocksAnchorlessOverlayNode(nodeRole, nodeSubrole, focused))
            return SublimeOverlayScanResult::overlayDetected;
        const AccessibilityReply names = m_reader.withExpressionFocusObservationTimeout(
            [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
                return client.copyAttributeNames(node, timeout);
            });
        const auto* list = names.succeeded() ? names.value.get<AccessibilityValue::List>() : nullptr;
        if (!list)
            return SublimeOverlayScanResult::inconclusive;
        bool visible = false;
        bool all = false;
        for (const AccessibilityValue& name : *list) {
            if (const auto* text = name.get<QString>()) {
                visible = visible || *text == QLatin1String("AXVisibleChildren");
                all = all || *text == QLatin1String("AXChildren");
            }
        }
        if (!visible && !all)
            continue;
        const auto children = m_reader.uiElementArrayAttribute(
            visible ? QStringLiteral("AXVisibleChildren") : QStringLiteral("AXChildren"), node, 384);
        if (!children)
            return SublimeOverlayScanResult::inconclusive;
        if (depth >= maximumDepth && !children->empty())
            return SublimeOverlayScanResult::inconclusive;
        for (const AccessibilityElement& child : *children)
            stack.emplace_back(child, depth + 1);
    }
    return SublimeOverlayScanResult::clear;
}

NonStandardTextInputCandidateEvidence FocusTargetSearch::nonStandardTextInputCandidateEvidence(
    const AccessibilityElement& element, const SurfaceGeometry& geometry)
{
    NonStandardTextInputCandidateEvidence evidence;
    evidence.valueSettable = isSettable(kCandidateAXValue, element);
    evidence.editableAttribute = m_reader.boolAttribute(kCandidateAXEditable, element).value_or(false);
    if (geometry.position && geometry.size)
        evidence.frame = QRectF(*geometry.position, *geometry.size);
    return evidence;
}

std::optional<AccessibilityElement> FocusTargetSearch::findExpressionEditableChildWithinBudget(
    const std::optional<AccessibilityElement>& element, int maximumDepth)
{
    if (!element)
        return std::nullopt;
    const std::vector<AccessibilityElement> children = childElements(*element, 384);
    if (children.empty())
        return std::nullopt;
    for (const AccessibilityElement& child : children) {
        const QString childRole = role(child).value_or(QString());
        if (isStrongTextInputRole(childRole) && hasDirectEditingSignals(child))
            return child;
        if (childRole == QLatin1String("AXWebArea") && hasWebEditingSignals(child))
            return child;
        if (m_configuration.knownNonStandardEditorRoles.contains(childRole)) {
            const SurfaceGeometry geometry { m_reader.pointAttribute(QStringLiteral("AXPosition"), child),
                m_reader.sizeAttribute(QStringLiteral("AXSize"), child) };
            if (nonStandardTextInputCandidateEvidence(child, geometry).accepted())
                return child;
        }
    }
    if (maximumDepth > 1) {
        for (const AccessibilityElement& child : children) {
            const auto found = m_reader.withAccessibilityReadBudget(
                [&] { return findExpressionEditableChildWithinBudget(child, maximumDepth - 1); });
            if (found)
                return *found;
        }
    }
    return std::nullopt;
}

} // namespace venkal
