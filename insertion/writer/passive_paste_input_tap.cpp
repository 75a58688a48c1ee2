#include "insertion/writer/passive_paste_input_tap.h"

#include "platform/linux/x11/events/x_raw_input_stream.h"

#include <unistd.h>

namespace venkal {

namespace {

// The confirmation waits at most this long for the stream to catch up with the server.
constexpr std::chrono::milliseconds kTapSyncTimeout { 40 };

} // namespace

struct PassivePasteInputTap::StreamLink {
    std::shared_ptr<XRawInputStream> stream;
    XRawInputStream::Subscription subscription;
};

PassivePasteInputTap::PassivePasteInputTap(WritebackEffectKey effectKey, qint64 tag, quint16 keyCode)
{
    m_fence.effectKey = effectKey;
    m_fence.tag = tag;
    m_fence.sourcePID = qint32(::getpid());
    m_fence.keyCode = keyCode;
    // Modifiers never reach the fence here, so no key code stands for the chord's modifier.
    m_fence.modifierKeyCode = 0;
}

PassivePasteInputTap::~PassivePasteInputTap()
{
    invalidate();
}

std::shared_ptr<PassivePasteInputTap> PassivePasteInputTap::overStream(
    const std::shared_ptr<XRawInputStream>& stream, WritebackEffectKey effectKey, qint64 tag, quint16 keyCode)
{
    if (!stream || stream->status() != XRawInputStream::Status::available)
        return nullptr;
    auto tap = std::make_shared<PassivePasteInputTap>(effectKey, tag, keyCode);
    const std::weak_ptr<PassivePasteInputTap> weak = tap;
    XRawInputStream::SubscribeOptions options;
    options.delivery = XRawInputStream::Delivery::streamThread;
    options.includeOwnSynthetic = true;
    options.lost = [weak] {
        if (const auto living = weak.lock())
            living->streamLost();
    };
    auto link = std::make_unique<StreamLink>();
    link->stream = stream;
    link->subscription = stream->subscribe(
        [weak](const RawInputEvent& event) {
            if (const auto living = weak.lock())
                living->record(event);
        },
        nullptr, options);
    // The stream may have gone between the check and the subscription.
    if (stream->status() != XRawInputStream::Status::available)
        tap->streamLost();
    std::lock_guard guard(tap->m_lock);
    tap->m_stream = std::move(link);
    return tap;
}

void PassivePasteInputTap::record(const RawInputEvent& raw)
{
    Event event;
    switch (raw.kind) {
    case RawInputKind::keyPress:
        event.kind = EventKind::keyDown;
        break;
    case RawInputKind::keyRelease:
        event.kind = EventKind::keyUp;
        break;
    case RawInputKind::buttonPress:
        // Wheel steps are buttons 4 to 7: a scroll moves no caret, as the stream counts it.
        if (raw.detail >= 4 && raw.detail <= 7)
            return;
        event.kind = EventKind::buttonDown;
        break;
    case RawInputKind::buttonRelease:
        return;
    }
    event.keyCode = quint16(raw.detail);
    event.own = raw.isOwnSynthetic;
    event.modifier = raw.isModifier;
    record(event);
}

void PassivePasteInputTap::record(const Event& event)
{
    std::lock_guard guard(m_lock);
    if (m_invalidated)
        return;
    if (event.kind != EventKind::buttonDown && event.modifier)
        return;
    SyntheticPasteInputEvent observation;
    if (event.kind == EventKind::buttonDown) {
        observation = SyntheticPasteInputEvent::mouseDown(event.own ? m_fence.sourcePID : 0);
    } else {
        // Own events carry the fence's tag and this process; anything else neither.
        observation.tag = event.own ? m_fence.tag : 0;
        observation.sourcePID = event.own ? m_fence.sourcePID : 0;
        observation.keyCode = event.keyCode;
        observation.isKeyDown = event.kind == EventKind::keyDown;
    }
    m_fence.record(observation);
    m_handledRevision = m_fence.ingressRevision;
}

void PassivePasteInputTap::streamLost()
{
    std::lock_guard guard(m_lock);
    m_lost = true;
    m_fence.pairState = SyntheticPasteInputFence::PairState::invalid;
}

bool PassivePasteInputTap::permitsConfirmation()
{
    std::shared_ptr<XRawInputStream> stream;
    {
        std::lock_guard guard(m_lock);
        if (m_invalidated || m_lost || m_fence.pairState != SyntheticPasteInputFence::PairState::consumedOwnPair)
            return false;
        if (m_stream)
            stream = m_stream->stream;
    }
    // Every event the server made before now must have reached the fence first.
    if (stream && !stream->sync(kTapSyncTimeout))
        return false;
    std::lock_guard guard(m_lock);
    return !m_invalidated && !m_lost && m_fence.pairState == SyntheticPasteInputFence::PairState::consumedOwnPair;
}

void PassivePasteInputTap::invalidate()
{
    std::unique_ptr<StreamLink> link;
    {
        std::lock_guard guard(m_lock);
        m_invalidated = true;
        link = std::move(m_stream);
    }
    // Unsubscribing waits for a running handler, which takes the lock: outside it.
    link.reset();
}

SyntheticPasteInputFence PassivePasteInputTap::fence() const
{
    std::lock_guard guard(m_lock);
    return m_fence;
}

bool PassivePasteInputTap::isInvalidated() const
{
    std::lock_guard guard(m_lock);
    return m_invalidated;
}

} // namespace venkal
