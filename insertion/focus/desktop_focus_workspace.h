#pragma once

#include "insertion/focus/focus_workspace.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <mutex>

namespace venkal {

class XFrontmostApplicationLookup;
class XRawInputStream;

// The focus reads' view of this X desktop: the frontmost application from the window
// manager's active window (its own X connection, one lookup at a time), processes from /proc,
// the physical-input counters of the raw input stream. Whether the accessibility bus is on
// and whether a password field has the keyboard are the caller's (the hub keeps both).
// Blocking: use it off the GUI thread.
class DesktopFocusWorkspace final : public FocusWorkspace {
public:
    struct Options {
        QByteArray displayName;
        std::function<bool()> accessibilityTrusted;
        std::function<bool()> secureEventInput;
    };

    explicit DesktopFocusWorkspace(Options options);
    ~DesktopFocusWorkspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<RunningApplication> runningApplication(qint64 processIdentifier) override;
    bool isAccessibilityTrusted() override;
    bool isSecureEventInputEnabled() override;
    std::optional<PhysicalInputCounters> physicalInputCounters() override;
    std::optional<quint32> frontmostWindowIdentifier() override;

private:
    // The lookup, made on first use; none when the display cannot be reached. Under m_lookupMutex.
    XFrontmostApplicationLookup* lookupLocked();

    Options m_options;
    std::mutex m_lookupMutex;
    std::unique_ptr<XFrontmostApplicationLookup> m_lookup;
    std::shared_ptr<XRawInputStream> m_stream;
};

} // namespace venkal
