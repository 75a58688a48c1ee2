#pragma once

#include "insertion/focus/accessibility_reader.h"
#include "insertion/writeback/identity/expression_writeback_physical_input_snapshot.h"
#include "insertion/writeback/identity/writeback_process_identity.h"
#include "insertion/writeback/identity/writeback_raw_values.h"
#include "platform/access/accessibility_element.h"

#include <QDateTime>
#include <QUuid>

#include <optional>

namespace venkal {

class FocusWorkspace;

// The desktop at the moment a recording starts or its capture reports back: which other
// application is frontmost, the user's presses, and whether input may be read at all.
struct SystemPasteFocusCaptureEnvironment {
    // Absent for no frontmost application, an invalid pid, this process or this application,
    // and for an application without any identifier.
    std::optional<WritebackProcessIdentity> processIdentity;
    std::optional<QDateTime> processLaunchDate;
    ExpressionWritebackPhysicalInputSnapshot input;
    bool accessibilityTrusted = false;
    // A password field has the keyboard, or an authorization prompt is frontmost.
    bool protectedInput = false;

    bool operator==(const SystemPasteFocusCaptureEnvironment&) const = default;

    static SystemPasteFocusCaptureEnvironment capture(FocusWorkspace& workspace);
};

// One capture of the focused window, handed from the GUI thread to the capture worker.
struct SystemPasteFocusCaptureRequest {
    QUuid requestID;
    // New for every capture: only the result of the capture still pending is accepted.
    QUuid token;
    WritebackProcessIdentity processIdentity;
    std::optional<QDateTime> processLaunchDate;
    ExpressionWritebackPhysicalInputSnapshot input;
    ExpressionFocusObservationBudget budget;

    bool operator==(const SystemPasteFocusCaptureRequest&) const = default;
};

struct SystemPasteFocusCaptureObservation {
    AccessibilityElement window;
    uint64_t completedAtUptimeNanoseconds = 0;
    // The element that held the focus in that window: the field the person dictates for.
    // None when it could not be read within the capture's budget.
    std::optional<AccessibilityElement> focusedElement = std::nullopt;

    bool operator==(const SystemPasteFocusCaptureObservation&) const = default;
};

// How one system-paste capture ended.
enum class SystemPasteFocusCaptureOutcome { captured, noObservation, timedOut, workerBusy, budgetExpired, cancelled };
template <> struct WritebackRawValues<SystemPasteFocusCaptureOutcome> {
    static constexpr std::array<const char*, 6> names { "captured", "no_observation", "timed_out", "worker_busy",
        "budget_expired", "cancelled" };
};

struct SystemPasteFocusCaptureReport {
    // Present only with `captured`.
    std::optional<SystemPasteFocusCaptureObservation> observation;
    SystemPasteFocusCaptureOutcome outcome = SystemPasteFocusCaptureOutcome::noObservation;
    uint64_t elapsedMilliseconds = 0;

    bool operator==(const SystemPasteFocusCaptureReport&) const = default;
};

// Identifiers of the prompts that ask for a password or an authorization: never a source of
// context and never typed into; a frontmost one makes input protected.
bool isSystemAuthorizationApplication(const std::optional<QString>& bundleIdentifier);

// Launch date in whole milliseconds since 1970, halves away from zero; 0 without one.
quint64 expressionLaunchGeneration(const std::optional<QDateTime>& launchDate);

} // namespace venkal
