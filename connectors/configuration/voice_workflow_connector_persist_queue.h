#pragma once

#include <coroutine>
#include <deque>
#include <memory>

namespace venkal {

// Turns for the writers of the saved connector list that wait on the keyring between reading
// the list and assigning it: one writer at a time, in the order they asked, so that each builds
// on the list the one before it saved. GUI thread; a turn is handed on through the event loop,
// never inside the releasing writer's frame.
class VoiceWorkflowConnectorPersistQueue : public std::enable_shared_from_this<VoiceWorkflowConnectorPersistQueue> {
public:
    // Held for the turn; its end hands the turn to the next writer.
    class Turn {
    public:
        Turn() = default;
        explicit Turn(std::shared_ptr<VoiceWorkflowConnectorPersistQueue> queue);
        Turn(Turn&& other) noexcept;
        Turn& operator=(Turn&& other) noexcept;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn();

    private:
        std::shared_ptr<VoiceWorkflowConnectorPersistQueue> m_queue;
    };

    struct Wait {
        std::shared_ptr<VoiceWorkflowConnectorPersistQueue> queue;
        bool await_ready() const;
        void await_suspend(std::coroutine_handle<> waiting) const;
        Turn await_resume() const;
    };

    // co_await queue->turn(): resumes once every earlier turn ended.
    Wait turn() { return Wait { shared_from_this() }; }
    // The queue a slot holds, made there on first use.
    static std::shared_ptr<VoiceWorkflowConnectorPersistQueue> in(std::shared_ptr<VoiceWorkflowConnectorPersistQueue>& slot)
    {
        if (!slot)
            slot = std::make_shared<VoiceWorkflowConnectorPersistQueue>();
        return slot;
    }
    bool isBusy() const { return m_busy; }

private:
    void release();

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};

} // namespace venkal
