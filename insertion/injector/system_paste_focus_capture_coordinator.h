#pragma once

#include "insertion/injector/system_paste_focus_capture.h"
#include "platform/system/tasks/cancellation_token.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class LabelledSerialWorker;
class TextInjector;
struct FocusedExternalTarget;
struct TextInjectorDependencies;

// Takes, at a recording start, the focused window of the application the user works in,
// without letting that application hold the start up: the capture runs on a worker thread of
// its own, one at a time, and the caller is released at the request's deadline whatever the
// worker is doing. The report says why nothing came back.
class SystemPasteFocusCaptureCoordinator {
public:
    using Operation = std::function<std::optional<SystemPasteFocusCaptureObservation>(const SystemPasteFocusCaptureRequest&)>;
    // The focused field, read by the deadline (uptime); nothing when none was read in time.
    using FieldOperation = std::function<std::optional<FocusedExternalTarget>(uint64_t deadline)>;
    using Clock = std::function<uint64_t()>;

    static constexpr const char* workerLabel = "com.venkal.system-paste-focus-capture";

    // `clock` is the monotonic uptime in nanoseconds (CLOCK_MONOTONIC when empty); the
    // deadline timer runs on the caller's thread against the same clock.
    explicit SystemPasteFocusCaptureCoordinator(Operation operation, Clock clock = {}, FieldOperation field = {});
    ~SystemPasteFocusCaptureCoordinator();

    // The capture on an injector of its own (messaging time-out 0.08 s), made from the
    // application's collaborators; it is used on the worker thread only.
    static std::unique_ptr<SystemPasteFocusCaptureCoordinator> withOwnInjector(const TextInjectorDependencies& collaborators);

    // Never fails; must be awaited on a thread with a Qt event loop.
    QCoro::Task<SystemPasteFocusCaptureReport> captureReportingOutcome(
        SystemPasteFocusCaptureRequest request, CancellationToken token = {});

    // The focused field of that application, read on the same worker while the user speaks, for
    // the paste's witness later: the field's first reading is the slow one, and it is done off
    // every deadline. Nothing when the worker is busy, no field is focused or `deadline` passed.
    QCoro::Task<std::optional<FocusedExternalTarget>> captureFocusedField(uint64_t deadline);

    bool isBusy() const;

private:
    uint64_t now() const;

    Operation m_operation;
    FieldOperation m_fieldOperation;
    Clock m_clock;
    std::unique_ptr<LabelledSerialWorker> m_worker;
};

} // namespace venkal
