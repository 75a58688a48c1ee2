#pragma once

#include "platform/session/desktop_session.h"

#include <QByteArray>

#include <memory>

namespace venkal {

class XRawInputStream;
class XkbModifierState;

// The desktop session of an X display: the frontmost application looked up on a worker
// thread of its own (its own X connection), and the physical-input counters of the process's
// raw input stream.
class X11DesktopSession final : public DesktopSession {
public:
    // The display's session (empty: $DISPLAY).
    explicit X11DesktopSession(const QByteArray& displayName = {});
    ~X11DesktopSession() override;

    bool isAvailable() const override;
    QString unavailableReason() const override;
    QCoro::Task<std::optional<RunningApplication>> frontmostApplication() override;
    std::optional<PhysicalInputCounters> physicalInputCounters() override;
    std::optional<std::uint64_t> heldModifierFlags() override;
    QCoro::Task<bool> activateApplication(RunningApplication application) override;

    // The same lookup, waited for on the calling thread (tools, benchmarks).
    std::optional<RunningApplication> frontmostApplicationBlocking();
    XRawInputStream& rawInput() const { return *m_stream; }

private:
    struct Worker;
    std::shared_ptr<Worker> m_worker;
    std::shared_ptr<XRawInputStream> m_stream;
    std::unique_ptr<XkbModifierState> m_modifiers;
};

} // namespace venkal
