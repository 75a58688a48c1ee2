#pragma once

#include "insertion/focus/focus_workspace.h"

#include <QHash>

#include <mutex>

namespace venkal::testing {

// The desktop as a focus test scripts it: the frontmost application, the running processes,
// the accessibility and secure-input switches and the user's presses. Safe from any thread.
class ScriptedFocusWorkspace final : public FocusWorkspace {
public:
    std::optional<RunningApplication> frontmostApplication() override
    {
        std::lock_guard lock(m_mutex);
        ++m_frontmostReads;
        return m_frontmost;
    }
    std::optional<RunningApplication> runningApplication(qint64 processIdentifier) override
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_running.constFind(processIdentifier);
        return found == m_running.cend() ? std::nullopt : std::optional<RunningApplication>(*found);
    }
    bool isAccessibilityTrusted() override { return trusted; }
    bool isSecureEventInputEnabled() override { return secureInput; }
    std::optional<PhysicalInputCounters> physicalInputCounters() override
    {
        std::lock_guard lock(m_mutex);
        return m_counters;
    }
    qint64 ownProcessIdentifier() const override { return ownProcess; }
    std::optional<quint32> frontmostWindowIdentifier() override
    {
        std::lock_guard lock(m_mutex);
        return m_window;
    }
    void setFrontmostWindow(std::optional<quint32> window)
    {
        std::lock_guard lock(m_mutex);
        m_window = window;
    }

    void setFrontmost(std::optional<RunningApplication> application)
    {
        std::lock_guard lock(m_mutex);
        m_frontmost = application;
        if (application)
            m_running.insert(application->processIdentifier, *application);
    }
    void quit(qint64 processIdentifier)
    {
        std::lock_guard lock(m_mutex);
        m_running.remove(processIdentifier);
    }
    void pressKey()
    {
        std::lock_guard lock(m_mutex);
        ++m_counters.keyDown;
    }
    void click()
    {
        std::lock_guard lock(m_mutex);
        ++m_counters.leftMouseDown;
    }
    int frontmostReads() const
    {
        std::lock_guard lock(m_mutex);
        return m_frontmostReads;
    }

    bool trusted = true;
    bool secureInput = false;
    qint64 ownProcess = 4242;

private:
    mutable std::mutex m_mutex;
    std::optional<RunningApplication> m_frontmost;
    std::optional<quint32> m_window;
    QHash<qint64, RunningApplication> m_running;
    PhysicalInputCounters m_counters;
    int m_frontmostReads = 0;
};

} // namespace venkal::testing
