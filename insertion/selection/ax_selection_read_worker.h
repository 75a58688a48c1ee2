#pragma once

#include "insertion/selection/ax_selection_access.h"
#include "insertion/selection/clipboard_selection_target_lease.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace venkal {

class BoundedInputReadCoordinator;

// The selection worker's state: touched only on the worker's thread. A target counts only when
// two observations (before and after the work) agree. An application that is not on the
// accessibility bus (many are not) is leased by its focused X window and its process: its
// selection can then only be copied, and that is where the copy is needed most.
class AXSelectionWorkerState {
public:
    struct Target {
        ClipboardSelectionTargetLease lease;
        std::optional<AccessibilityElement> element;
        std::optional<AccessibilityElement> window;
        std::optional<AccessibilityRange> range;
        // Set only for an application without an accessibility element.
        std::optional<std::uint32_t> clientWindow;
    };

    AXSelectionWorkerState(std::shared_ptr<AXSelectionAccess> access, std::int32_t ownProcessID);

    // None: the focus moved while reading (not to be trusted).
    std::optional<SelectedTextProbeResult> probe(std::int32_t processID, bool preserveRawText);
    std::optional<ClipboardSelectionTargetLease> captureTarget(std::int32_t processID);
    // Only the most recently captured lease can be current.
    bool isCurrent(const ClipboardSelectionTargetLease& lease);

    std::optional<Target> capture(std::int32_t processID);
    bool matches(const Target& target);

private:
    std::shared_ptr<AXSelectionAccess> m_access;
    std::int32_t m_ownProcessID;
    std::optional<Target> m_retainedTarget;
};

// Every accessibility conversation of the selection reads runs on one bounded coordinator
// ("com.venkal.selection.ax-read") within `timeout`; the GUI thread only waits.
class AXSelectionReadWorker {
public:
    explicit AXSelectionReadWorker(std::shared_ptr<AXSelectionAccess> access, double timeoutSeconds = 0.75, std::int32_t ownProcessID = 0);
    ~AXSelectionReadWorker();

    // Outer none: no answer in time (busy, time-out, cancelled); inner none: the focus moved.
    QCoro::Task<std::optional<std::optional<SelectedTextProbeResult>>> probe(std::int32_t processID, bool preserveRawText);
    QCoro::Task<std::optional<ClipboardSelectionTargetLease>> captureTarget(std::int32_t processID);
    // `timeoutSeconds` is cut at the worker's own time-out.
    QCoro::Task<bool> isCurrent(ClipboardSelectionTargetLease lease, std::optional<double> timeoutSeconds = std::nullopt);

    double timeoutSeconds() const { return m_timeout; }

private:
    std::unique_ptr<BoundedInputReadCoordinator> m_coordinator;
    std::shared_ptr<AXSelectionWorkerState> m_state;
    double m_timeout;
};

} // namespace venkal
