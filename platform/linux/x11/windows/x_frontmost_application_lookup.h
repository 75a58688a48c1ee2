#pragma once

#include "platform/session/running_application.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace venkal {

// Finds the frontmost application on an X display: the window manager's active window
// (_NET_ACTIVE_WINDOW; none when it names no window), else (no such window manager) the
// top-level client window holding the input focus; its
// process from the X-Resource extension (the server knows the pid of a local client), else
// the window's _NET_WM_PID; the launch date from /proc. Blocking (several round trips): use it
// off the GUI thread. Not thread-safe: one thread at a time.
//
// The focus reads ask for the frontmost application several times a second: atoms are interned
// once per connection, and the application of the window asked last is kept while the same
// window is owned by the same process (two round trips confirm it), so a repeated lookup does
// not read the window's names and /proc again.
class XFrontmostApplicationLookup {
public:
    struct Window {
        std::uint32_t id = 0;
        // Where the window was found.
        enum class Source { activeWindow, inputFocus } source = Source::activeWindow;
    };

    explicit XFrontmostApplicationLookup(const QByteArray& displayName = {});
    ~XFrontmostApplicationLookup();
    XFrontmostApplicationLookup(const XFrontmostApplicationLookup&) = delete;
    XFrontmostApplicationLookup& operator=(const XFrontmostApplicationLookup&) = delete;

    bool isAvailable() const { return m_connection != nullptr; }
    QString unavailableReason() const { return m_reason; }

    std::optional<RunningApplication> frontmostApplication();
    // The frontmost client window; empty when none has the focus.
    std::optional<Window> frontmostWindow();
    // The window holding the keyboard input focus now (where keys go); empty for none.
    std::optional<std::uint32_t> inputFocusWindow();
    // The application that owns the client window.
    std::optional<RunningApplication> applicationOfWindow(std::uint32_t window);
    // Asks the window manager to activate the application's topmost client window: an EWMH
    // _NET_ACTIVE_WINDOW request with source indication 2 (the user asked for it, as a pager
    // does), which window managers honour without the focus-stealing checks they apply to
    // applications. False when the process has gone (its launch date changed), has no client
    // window, or the request could not be sent.
    bool activateApplication(const RunningApplication& application);

    // The round trips to the server the lookup has waited for so far.
    std::uint64_t roundTrips() const;

private:
    // The application asked last, when its window is still the active one and still its own
    // (one round trip); none when that takes the whole lookup.
    std::optional<std::optional<RunningApplication>> knownApplicationStillInFront();
    std::uint32_t atom(const char* name);
    std::optional<std::uint32_t> clientWindowOf(std::uint32_t window);
    bool hasWmState(std::uint32_t window);
    std::optional<qint64> processOf(std::uint32_t window);
    QList<std::uint32_t> clientWindowsTopFirst();
    QByteArray property(std::uint32_t window, std::uint32_t property, std::uint32_t type, std::uint32_t maxBytes = 4096);

    struct KnownApplication {
        std::uint32_t window = 0;
        qint64 processIdentifier = 0;
        RunningApplication application;
    };

    xcb_connection_t* m_connection = nullptr;
    QHash<QByteArray, std::uint32_t> m_atoms;
    std::optional<KnownApplication> m_lastApplication;
    std::uint32_t m_root = 0;
    std::uint32_t m_wmState = 0;
    bool m_hasResourceExtension = false;
    std::uint64_t m_roundTrips = 0;
    QString m_reason;
};

} // namespace venkal
