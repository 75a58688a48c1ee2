#pragma once

#include <functional>
#include <memory>

namespace venkal {

// The start of a thread that serves later needs (a writer, a reader of notices, a queue), held
// back while the program brings up its first window: the window waits for none of them. The
// program holds them from its start and lets them go once that window is on the screen (its
// first expose after the show). Nothing holds them in a program that never asked (tests, tools):
// the start runs at once.
//
// Work handed to such a thread before it starts waits for it (queued, as a socket or an event
// queue keeps what arrives): nothing is lost. A caller that must wait for the thread's answer
// before the window is up asks for the start now (startNow()).
class AfterFirstWindow {
public:
    AfterFirstWindow() = default;
    // Runs `start` now, or when the hold ends, on the thread that ends it. The start must not
    // need a lock its owner holds while it makes or drops this object.
    explicit AfterFirstWindow(std::function<void()> start);
    // A start that has not run never runs; one running now is waited for.
    ~AfterFirstWindow();
    AfterFirstWindow(AfterFirstWindow&&) noexcept;
    AfterFirstWindow& operator=(AfterFirstWindow&&) noexcept;
    AfterFirstWindow(const AfterFirstWindow&) = delete;
    AfterFirstWindow& operator=(const AfterFirstWindow&) = delete;

    // Runs the start at once if it has not run yet; returns when it has.
    void startNow();
    // Drops a start that has not run yet (waiting for one running now).
    void cancel();

    // The program's own: from its start until its first window was shown.
    static void hold();
    // Runs every start held so far, in the order they came; later ones run at once.
    static void release();
    static bool isHeld();

    struct Entry;

private:
    std::shared_ptr<Entry> m_entry;
};

} // namespace venkal
