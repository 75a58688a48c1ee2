#pragma once

#include "insertion/writeback/identity/writeback_target_tokens.h"
#include "platform/access/accessibility_value.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

struct WritePlan;

// Where the written text sits in the field: its range in UTF-16 units and the text exactly as
// it was written.
struct CorrectionTargetAnchor {
    AccessibilityRange insertionRange;
    QString insertedText;

    bool operator==(const CorrectionTargetAnchor&) const = default;
};

// What the lease reports about the watched field.
enum class CorrectionTargetEvent {
    valueChanged,
    selectionChanged,
    compositionChanged,
    focusChanged,
    targetInvalidated,
    inputSourceChanged,
};

// The input-method composition state of the field; `unavailable` also once the lease may no
// longer read.
enum class CorrectionCompositionState { inactive, active, unavailable };

// The one way correction learning touches a foreign field: observing its events and reading
// back the written segment, while the delivery's authorization token stands. GUI thread only.
class CorrectionObservationTargetLease {
public:
    using EventHandler = std::function<void(CorrectionTargetEvent)>;

    virtual ~CorrectionObservationTargetLease() = default;

    // The field the lease watches.
    virtual TargetToken targetToken() const = 0;
    virtual bool isInvalidated() const = 0;
    // Before the hand-over the lease saw a change of focus, window, active application or
    // input source, or the element went away.
    virtual bool hasPreHandoffContradiction() const = 0;
    // The lease receives the field's composition notifications.
    virtual bool hasCompositionWakeupSubscription() const = 0;
    // Recorded when the lease was made.
    virtual CorrectionTargetAnchor prearmedAnchor() const = 0;
    // The final check that the anchored segment can be observed.
    virtual bool prepareForObservation(const CorrectionTargetAnchor& anchor) = 0;
    // Events that arrived while no handler was set (at most four) are passed to the new
    // handler at once, oldest first, and the queue is emptied. An empty handler stops delivery.
    virtual void setHandler(EventHandler handler) = 0;
    virtual CorrectionCompositionState compositionState() = 0;
    // The segment's current text; nothing when it cannot be read.
    virtual std::optional<QString> readCurrentSegment(const CorrectionTargetAnchor& anchor) = 0;
    // The field's whole value is now empty; false when it cannot be read.
    virtual bool targetIsEmpty() = 0;
    // Ends all observing and reading for good; later calls do nothing.
    virtual void invalidate() = 0;
};

// Makes the lease on the field a confirmed write went into.
class CorrectionObservationTargetLeaseProviding {
public:
    virtual ~CorrectionObservationTargetLeaseProviding() = default;
    // Nothing when no lease can be made for the write.
    virtual std::shared_ptr<CorrectionObservationTargetLease> makeCorrectionObservationLease(const WritePlan& plan) = 0;
    // Whether a private read of the range written for the request is permitted.
    virtual bool permitsPrivateRead(const QUuid& requestID) const = 0;
};

} // namespace venkal
