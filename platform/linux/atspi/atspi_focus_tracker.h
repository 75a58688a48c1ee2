#pragma once

#include "platform/access/accessibility_element.h"
#include "platform/system/process/after_first_window.h"

#include <QDBusConnection>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace venkal {

class AtspiFocusNoticeListener;

// The element the desktop's accessibility bus last named focused, followed from the focus
// notices applications send (a focus event, or an element's focused state set or cleared), so
// "which element has the focus" needs no walk through a window's tree. The notices arrive on
// a thread of the tracker's own (the readers that ask are workers without an event loop).
//
// A notice can be late or lost: the answer is a hint for the reader to confirm (the element
// still says it is focused), never the truth by itself.
class AtspiFocusTracker {
public:
    // Follows the notices on `accessibilityBus` and asks the registry to have applications
    // send them. Needs a running QCoreApplication; without one it never hears anything.
    explicit AtspiFocusTracker(QDBusConnection accessibilityBus);
    ~AtspiFocusTracker();
    AtspiFocusTracker(const AtspiFocusTracker&) = delete;
    AtspiFocusTracker& operator=(const AtspiFocusTracker&) = delete;

    struct Focus {
        AccessibilityElement element;
        // Counts every notice taken: a reader's own finding may be recorded only if no notice
        // came meanwhile (it is older than that notice).
        uint64_t generation = 0;
    };
    // The last focused element; a null element when none is known.
    Focus focus() const;
    // Records what a reader found by itself, unless a notice came after `generation`.
    void recordFound(const AccessibilityElement& element, uint64_t generation);

    // Called by the listener on the tracker's thread.
    void noticeFocused(const AccessibilityElement& element);
    void noticeUnfocused(const AccessibilityElement& element);

private:
    QDBusConnection m_bus;
    mutable std::mutex m_mutex;
    Focus m_focus;
    std::unique_ptr<QThread> m_thread;
    AtspiFocusNoticeListener* m_listener = nullptr;
    // The notices wait in the thread's queue until the program's first window is up.
    AfterFirstWindow m_threadStart;
};

} // namespace venkal
