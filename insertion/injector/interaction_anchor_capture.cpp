#include "insertion/injector/interaction_anchor_capture.h"

#include "insertion/injector/text_injector.h"

#include "insertion/focus/focus_workspace.h"

#include <limits>

namespace venkal {
namespace {

std::optional<qint32> anchorProcessIdentifier(qint64 processIdentifier)
{
    if (processIdentifier <= 0 || processIdentifier > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(processIdentifier);
}

} // namespace

std::optional<InteractionAnchorElementIdentity> InteractionAnchorCapture::captureInteractionAnchorSearchIdentity(
    const std::optional<QPointF>& location, bool followsFocusNavigation)
{
    const std::optional<RunningApplication> frontmost = m_injector.workspace().frontmostApplication();
    if (!frontmost || !frontmost->launchDate)
        return std::nullopt;
    const std::optional<qint32> pid = anchorProcessIdentifier(frontmost->processIdentifier);
    const std::optional<AccessibilityElement> application = m_injector.search().applicationElement(*frontmost);
    if (!pid || !application)
        return std::nullopt;
    const std::optional<AccessibilityElement> window = m_injector.search().focusedWindowElement(*application);
    if (!window)
        return std::nullopt;
    InteractionAnchorElementIdentity identity;
    identity.window = *window;
    identity.location = location;
    identity.followsFocusNavigation = followsFocusNavigation;
    if (!location) {
        if (!followsFocusNavigation) {
            identity.surface = m_injector.search().focusedElement(ExpressionWritebackFocusReadPolicy::resultTimeCompatible);
            if (!identity.surface)
                return std::nullopt;
        }
    } else {
        identity.surface = m_injector.search().hitTestElement(*location, *application);
        if (!identity.surface)
            return std::nullopt;
        identity.focusedFallback = m_injector.search().focusedElement(ExpressionWritebackFocusReadPolicy::resultTimeCompatible);
    }
    identity.process = WritebackProcessIdentity { *pid, expressionLaunchGeneration(frontmost->launchDate), frontmost->bundleIdentifier };
    return identity;
}

std::optional<InteractionAnchorElementDiscovery> InteractionAnchorCapture::discoverInteractionAnchor(const InteractionAnchorElementIdentity& identity,
    InteractionAnchorKind kind, const QDateTime& recordedAt, const std::optional<QUuid>& requestID)
{
    AccessibilityReader& reader = m_injector.reader();
    auto freshIdentityMatches = [&] {
        const auto fresh = reader.withAccessibilityReadBudget(
            [&] { return captureInteractionAnchorSearchIdentity(identity.location, identity.followsFocusNavigation); });
        return fresh && fresh->matches(identity);
    };
    if (!freshIdentityMatches())
        return std::nullopt;
    const std::optional<PhysicalInputCounters> before = m_injector.workspace().physicalInputCounters();
    if (!before)
        return std::nullopt;
    InteractionAnchorElementDiscovery discovery;
    if (kind == InteractionAnchorKind::mouseDown && requestID && identity.location) {
        discovery.pendingRecapture = reader.withAccessibilityReadBudget(
            [&] { return capturePendingExpressionMouseAnchorRecapture(*requestID, recordedAt, *identity.location); });
    }
    discovery.anchor = reader.withAccessibilityReadBudget([&] { return captureInteractionAnchorSnapshot(kind, recordedAt, identity.location); });
    // Any press or focus change during the discovery voids it: the anchor may describe a
    // place the user already left.
    if (!freshIdentityMatches() || m_injector.workspace().physicalInputCounters() != before)
        return std::nullopt;
    return discovery;
}

std::optional<InteractionAnchorSnapshot> InteractionAnchorCapture::captureInteractionAnchorSnapshot(
    InteractionAnchorKind kind, const QDateTime& recordedAt, const std::optional<QPointF>& location)
{
    const std::optional<RunningApplication> frontmost = m_injector.workspace().frontmostApplication();
    if (!frontmost)
        return std::nullopt;
    const std::optional<AccessibilityElement> application = m_injector.search().applicationElement(*frontmost);
    if (!application)
        return std::nullopt;
    AccessibilityReader& reader = m_injector.reader();
    InteractionAnchorSnapshot snapshot;
    snapshot.recordedAt = recordedAt;
    snapshot.kind = kind;
    snapshot.appPID = anchorProcessIdentifier(frontmost->processIdentifier);
    snapshot.appBundleIdentifier = frontmost->bundleIdentifier;
    snapshot.appName = frontmost->localizedName;
    snapshot.location = location;
    const std::optional<AccessibilityElement> window = m_injector.search().focusedWindowElement(*application);
    if (window) {
        snapshot.windowTitle = reader.stringAttribute(QStringLiteral("AXTitle"), *window);
        snapshot.windowPosition = reader.pointAttribute(QStringLiteral("AXPosition"), *window);
        snapshot.windowSize = reader.sizeAttribute(QStringLiteral("AXSize"), *window);
    }
    const std::optional<AccessibilityElement> focused = m_injector.search().focusedElement(ExpressionWritebackFocusReadPolicy::resultTimeCompatible);
    std::optional<AccessibilityElement> target;
    if (location) {
        if (const std::optional<AccessibilityElement> hit = m_injector.search().hitTestElement(*location, *application)) {
            if (const auto resolved = m_injector.search().resolvedInsertionTarget(*hit, *frontmost))
                target = resolved->element;
        }
    }
    if (!target && focused) {
        const auto resolved = m_injector.search().resolvedInsertionTarget(*focused, *frontmost);
        target = resolved ? resolved->element : *focused;
    }
    if (!target)
        target = window;
    if (!target)
        return snapshot;
    snapshot.targetRole = reader.stringAttribute(QStringLiteral("AXRole"), *target);
    snapshot.targetSubrole = reader.stringAttribute(QStringLiteral("AXSubrole"), *target);
    snapshot.targetIdentifier = reader.preferredStringAttribute({ QStringLiteral("AXIdentifier") }, { *target });
    if (window) {
        snapshot.targetChildPath = reader.withAccessibilityReadBudget([&] { return m_injector.search().childPathWithinBudget(*window, *target); });
    }
    snapshot.targetPosition = reader.pointAttribute(QStringLiteral("AXPosition"), *target);
    snapshot.targetSize = reader.sizeAttribute(QStringLiteral("AXSize"), *target);
    return snapshot;
}

std::optional<PendingExpressionMouseAnchorRecapture> InteractionAnchorCapture::capturePendingExpressionMouseAnchorRecapture(
    const QUuid& requestID, const QDateTime& recordedAt, QPointF location)
{
    const std::optional<RunningApplication> frontmost = m_injector.workspace().frontmostApplication();
    if (!frontmost || !frontmost->launchDate)
        return std::nullopt;
    const std::optional<qint32> pid = anchorProcessIdentifier(frontmost->processIdentifier);
    const std::optional<AccessibilityElement> application = m_injector.search().applicationElement(*frontmost);
    if (!pid || !application)
        return std::nullopt;
    const std::optional<AccessibilityElement> window = m_injector.search().focusedWindowElement(*application);
    if (!window)
        return std::nullopt;
    AccessibilityReader& reader = m_injector.reader();
    const std::optional<QString> title = reader.stringAttribute(QStringLiteral("AXTitle"), *window);
    const std::optional<QPointF> position = reader.pointAttribute(QStringLiteral("AXPosition"), *window);
    const std::optional<QSizeF> size = reader.sizeAttribute(QStringLiteral("AXSize"), *window);
    if (!title || !position || !size)
        return std::nullopt;
    return PendingExpressionMouseAnchorRecapture { requestID, recordedAt,
        WritebackProcessIdentity { *pid, expressionLaunchGeneration(frontmost->launchDate), frontmost->bundleIdentifier }, *title,
        *position, *size, location };
}

} // namespace venkal
