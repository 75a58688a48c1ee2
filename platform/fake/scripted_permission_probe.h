#pragma once

#include "platform/access/permission_probe.h"

#include <coroutine>
#include <deque>

namespace venkal {

// A permission probe whose answer the test sets. Held, it keeps every question open until
// the test releases them, so a test can see what happens while a probe is out.
class ScriptedPermissionProbe final : public PermissionProbe {
public:
    explicit ScriptedPermissionProbe(bool granted = false) : m_granted(granted) { }
    ~ScriptedPermissionProbe() override;

    QCoro::Task<bool> isGranted() override;

    void setGranted(bool granted) { m_granted = granted; }
    bool granted() const { return m_granted; }
    // Questions asked so far.
    int askCount() const { return m_askCount; }

    void hold() { m_held = true; }
    // Answers every open question with the current value, in the order they were asked.
    void release();
    int openQuestionCount() const { return int(m_waiting.size()); }

private:
    struct Gate {
        ScriptedPermissionProbe* probe;
        bool await_ready() const noexcept { return !probe->m_held; }
        void await_suspend(std::coroutine_handle<> handle) { probe->m_waiting.push_back(handle); }
        void await_resume() const noexcept { }
    };

    bool m_granted;
    bool m_held = false;
    int m_askCount = 0;
    std::deque<std::coroutine_handle<>> m_waiting;
};

} // namespace venkal
