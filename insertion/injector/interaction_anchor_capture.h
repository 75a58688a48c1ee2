#pragma once

#include "insertion/injector/pending_expression_mouse_anchor_recapture.h"
#include "insertion/focus/interaction_anchor_snapshot.h"
#include "insertion/writeback/identity/writeback_process_identity.h"
#include "platform/access/accessibility_element.h"

#include <QDateTime>
#include <QPointF>
#include <QUuid>

#include <optional>

namespace venkal {

class TextInjector;

// Where an interaction happened, cheap enough to take at the event and again later: process,
// window, the element under the pointer (or the focus) and the focus as a fallback. Two
// identities match when all of these are the same; the location is not compared.
struct InteractionAnchorElementIdentity {
    WritebackProcessIdentity process;
    AccessibilityElement window;
    std::optional<AccessibilityElement> surface;
    std::optional<AccessibilityElement> focusedFallback;
    std::optional<QPointF> location;
    bool followsFocusNavigation = false;

    bool matches(const InteractionAnchorElementIdentity& other) const
    {
        return process == other.process && window == other.window && surface == other.surface
            && focusedFallback == other.focusedFallback;
    }
};

// An anchor found for an interaction, and for a mouse-down of a running writeback the record
// of its window from which the target can be captured again.
struct InteractionAnchorElementDiscovery {
    std::optional<InteractionAnchorSnapshot> anchor;
    std::optional<PendingExpressionMouseAnchorRecapture> pendingRecapture;
};

// The accessibility side of the user's last mouse-down or key-down in another application, read
// through one injector's reader on the GUI thread. Callers run them inside one
// `withAccessibilityReadBudget` scope, so a whole discovery shares one deadline and budget.
class InteractionAnchorCapture {
public:
    explicit InteractionAnchorCapture(TextInjector& injector)
        : m_injector(injector)
    {
    }

    std::optional<InteractionAnchorElementIdentity> captureInteractionAnchorSearchIdentity(
        const std::optional<QPointF>& location, bool followsFocusNavigation);
    // Absent when the identity moved, or any key or button went down, during the discovery.
    std::optional<InteractionAnchorElementDiscovery> discoverInteractionAnchor(const InteractionAnchorElementIdentity& identity,
        InteractionAnchorKind kind, const QDateTime& recordedAt, const std::optional<QUuid>& requestID);
    std::optional<InteractionAnchorSnapshot> captureInteractionAnchorSnapshot(
        InteractionAnchorKind kind, const QDateTime& recordedAt, const std::optional<QPointF>& location);
    std::optional<PendingExpressionMouseAnchorRecapture> capturePendingExpressionMouseAnchorRecapture(
        const QUuid& requestID, const QDateTime& recordedAt, QPointF location);

private:
    TextInjector& m_injector;
};

} // namespace venkal
