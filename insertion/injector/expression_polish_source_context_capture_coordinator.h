#pragma once

#include "insertion/injector/voice_source_context_snapshot.h"
#include "platform/system/tasks/cancellation_token.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class LabelledSerialWorker;
class TextInjector;
struct TextInjectorDependencies;

// Reads, at a recording start, which application and what kind of field the user dictates
// into, for the polish request; on a worker thread of its own, one read at a time, and the
// caller is released after its time-out whatever the worker is doing.
class ExpressionPolishSourceContextCaptureCoordinator {
public:
    using Operation = std::function<std::optional<VoiceSourceContextSnapshot>(const VoiceSourceApplicationIdentity&)>;

    static constexpr const char* workerLabel = "com.venkal.expression-source-context";
    static constexpr double minimumTimeoutSeconds = 0.01;
    // What the recording start gives the capture.
    static constexpr double recordingStartTimeoutSeconds = 0.15;

    explicit ExpressionPolishSourceContextCaptureCoordinator(Operation operation);
    ~ExpressionPolishSourceContextCaptureCoordinator();

    // The capture on an injector of its own (messaging time-out 0.12 s); used on the worker only.
    static std::unique_ptr<ExpressionPolishSourceContextCaptureCoordinator> withOwnInjector(const TextInjectorDependencies& collaborators);

    // None for a busy worker, a time-out (at least 10 ms), a cancellation or nothing found.
    // Must be awaited on a thread with a Qt event loop.
    QCoro::Task<std::optional<VoiceSourceContextSnapshot>> capture(
        VoiceSourceApplicationIdentity source, double timeoutSeconds, CancellationToken token = {});

    bool isBusy() const;

private:
    Operation m_operation;
    std::unique_ptr<LabelledSerialWorker> m_worker;
};

} // namespace venkal
