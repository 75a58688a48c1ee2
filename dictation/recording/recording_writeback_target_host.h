#pragma once

#include "insertion/injector/voice_source_context_snapshot.h"

#include <QDateTime>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <optional>

namespace venkal {

struct InteractionAnchorSnapshot;
struct InternalEditorContextSnapshot;

// What the recording start asks of text insertion and focus capture to fix, at the moment a
// recording starts, where its result may go: our own focused text view, the application the
// user dictates into, and the evidence the result-time writeback checks later (the focused
// window for the paste guard, the physical input counters). The injector and the capture
// coordinators stand behind it; with none, every recording goes to manual copy.
class RecordingWritebackTargetHost {
public:
    // The system-wide counts of key presses and of left, right and other mouse presses.
    using InputCounters = std::array<quint32, 4>;

    virtual ~RecordingWritebackTargetHost() = default;

    // The application's own text view that has the focus; none when another application has it.
    virtual std::shared_ptr<const InternalEditorContextSnapshot> captureInternalEditorContext() = 0;
    // The frontmost other application, whose context may go with the request.
    virtual std::optional<VoiceSourceApplicationIdentity> expressionPolishSourceApplication() = 0;
    virtual InputCounters readInputCounters() = 0;
    // Begins the result-time writeback of a recording; the later delivery consumes it or
    // finishExpressionWriteback ends it.
    virtual void beginExpressionWriteback(const QUuid& requestID, const std::optional<InteractionAnchorSnapshot>& anchor) = 0;
    // Captures the focused window for the system-paste guard on the capture queue; the
    // observation is kept for the request until applySystemPasteFocusGuard. False when the
    // request needs no capture.
    virtual QCoro::Task<bool> captureSystemPasteFocus(QUuid requestID) = 0;
    virtual void applySystemPasteFocusGuard(const QUuid& requestID, bool cancelled) = 0;
    // The user typed or clicked while the recording was starting.
    virtual void invalidateExpressionWritebackPrewarm(const QUuid& requestID, const QDateTime& at) = 0;
    virtual void finishExpressionWriteback(const QUuid& requestID) = 0;
    // The source application's window title and input kind, within `timeoutSeconds`; none
    // when the capture does not finish in time.
    virtual QCoro::Task<std::optional<VoiceSourceContextSnapshot>> captureSourceContext(
        VoiceSourceApplicationIdentity application, double timeoutSeconds) = 0;
};

} // namespace venkal
