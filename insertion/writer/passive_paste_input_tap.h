#pragma once

#include "insertion/injector/text_injector_request_records.h"
#include "insertion/writeback/identity/synthetic_paste_input_fence.h"

#include <QByteArray>

#include <memory>
#include <mutex>

namespace venkal {

class XRawInputStream;
struct RawInputEvent;

// The passive witness's view of the desktop's input while one paste chord is delivered: every
// key and button press reaching the X server goes into the request's fence, which stays
// whole only while exactly our own paste key went down and up and nothing else happened.
// Modifier keys are left out (the chord's own Control and Shift, and a user letting go of
// the dictation shortcut), as are releases of buttons.
//
// X events carry no sender: "own" means the raw input stream matched the event to a
// registration our keyboard made right before posting it. A lost or stopped stream
// invalidates the fence, and a confirmation first waits until the stream has seen every
// event the server made before it asks: input that went unseen never confirms.
//
// Events arrive on the stream's thread; the witness asks on the GUI thread. One lock guards all.
class PassivePasteInputTap final : public PassivePasteWitnessTap {
public:
    enum class EventKind { keyDown, keyUp, buttonDown };
    struct Event {
        EventKind kind = EventKind::keyDown;
        quint16 keyCode = 0;
        bool own = false;
        bool modifier = false;
    };

    PassivePasteInputTap(WritebackEffectKey effectKey, qint64 tag, quint16 keyCode);
    ~PassivePasteInputTap() override;

    // A tap fed by the display's raw input stream; none when the stream is unavailable.
    static std::shared_ptr<PassivePasteInputTap> overStream(
        const std::shared_ptr<XRawInputStream>& stream, WritebackEffectKey effectKey, qint64 tag, quint16 keyCode);

    void record(const Event& event);
    void record(const RawInputEvent& event);
    // The stream stopped or lost its connection: events may have gone unseen.
    void streamLost();

    // The fence holds exactly our own pair, the tap is live, and (over a stream) every event
    // the server made until now has been seen.
    bool permitsConfirmation() override;
    void invalidate() override;

    SyntheticPasteInputFence fence() const;
    bool isInvalidated() const;

private:
    struct StreamLink;

    mutable std::mutex m_lock;
    SyntheticPasteInputFence m_fence;
    quint64 m_handledRevision = 0;
    bool m_invalidated = false;
    bool m_lost = false;
    std::unique_ptr<StreamLink> m_stream;
};

} // namespace venkal
