#pragma once

#include "insertion/focus/common_text_source_binding.h"
#include "insertion/focus/focused_external_target.h"
#include "insertion/writeback/identity/expression_writeback_physical_input_snapshot.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QDateTime>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AccessibilityClient;
class BoundedInputReadCoordinator;
class DesktopSession;
class ExpressionProtectionAssessor;
class FocusTargetSearch;
class FocusWorkspace;

// The frontmost application and the user's presses at one moment: while a later admission is
// equal, the user has neither switched application nor pressed a key or button.
struct CommonTextReadAdmission {
    qint32 pid = 0;
    std::optional<QDateTime> launchDate;
    ExpressionWritebackPhysicalInputSnapshot physicalInput;
    bool operator==(const CommonTextReadAdmission&) const = default;
};

// The field a snippet would go into: its binding, the target and the proof of a direct write.
struct CommonTextObservation {
    CommonTextSourceBinding binding;
    FocusedExternalTarget target;
    DirectWriteTarget direct;
};

// Reads, without blocking the GUI thread and without side effects on the other application,
// which field of the frontmost application a snippet would go into and whether it takes a
// direct write. The read runs on a worker with a reader of its own; three admissions around
// it make it fail rather than bind a snippet to a field the user has left.
class CommonTextReader {
public:
    // Runs `operation` off the GUI thread within `timeoutSeconds`, one read at a time;
    // nothing when refused (busy), late or cancelled.
    using BoundedRun = std::function<QCoro::Task<std::optional<std::optional<CommonTextObservation>>>(
        double timeoutSeconds, std::function<std::optional<CommonTextObservation>()> operation)>;
    // The read itself, on the worker, for the process that was frontmost.
    using Observe = std::function<std::optional<CommonTextObservation>(qint32 processIdentifier)>;

    struct Dependencies {
        DesktopSession* session = nullptr;
        std::function<bool()> accessibilityTrusted;
        std::function<bool()> secureEventInput;
        BoundedRun run;
        Observe observe;
        // The GUI thread's own search, whose application preparation is asked before the read
        // (no message on this desktop); absent: no preparation.
        FocusTargetSearch* mainSearch = nullptr;
    };

    static constexpr double readTimeoutSeconds = 0.75;

    explicit CommonTextReader(Dependencies dependencies);

    // The worker of the reads: the coordinator's thread, one read at a time, the waiter
    // answered by the time-out whatever the read does.
    static BoundedRun boundedRun(std::shared_ptr<BoundedInputReadCoordinator> coordinator);
    // A run on a coordinator of its own ("com.venkal.common-text-read").
    static BoundedRun standardRun();

    // The admission of this moment: the frontmost application when it is another process,
    // with the input counters; nothing for none, for this application, or unreadable counters.
    QCoro::Task<std::optional<CommonTextReadAdmission>> captureCommonTextReadAdmission();
    QCoro::Task<std::optional<CommonTextObservation>> readCommonTextObservation(
        std::optional<CommonTextReadAdmission> admission, CancellationToken token = {});

private:
    QCoro::Task<bool> admissionStillHolds(const CommonTextReadAdmission& admission);

    std::shared_ptr<Dependencies> m_dependencies;
};

// The worker's read for process P (the frontmost one), on `search` made for this read alone:
// its deadline and budget are fresh and cleared afterwards.
std::optional<CommonTextObservation> observeCommonText(
    FocusTargetSearch& search, qint32 expectedProcessIdentifier, ExpressionProtectionAssessor& assessor);

// An `Observe` that makes a reader and a search of its own for each read.
CommonTextReader::Observe makeCommonTextObserver(std::shared_ptr<AccessibilityClient> client,
    std::shared_ptr<FocusWorkspace> workspace, std::shared_ptr<ExpressionProtectionAssessor> assessor);

} // namespace venkal
