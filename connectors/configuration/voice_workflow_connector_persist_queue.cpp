#include "connectors/configuration/voice_workflow_connector_persist_queue.h"

#include <QTimer>

#include <utility>

namespace venkal {

VoiceWorkflowConnectorPersistQueue::Turn::Turn(std::shared_ptr<VoiceWorkflowConnectorPersistQueue> queue)
    : m_queue(std::move(queue))
{
}

VoiceWorkflowConnectorPersistQueue::Turn::Turn(Turn&& other) noexcept
    : m_queue(std::exchange(other.m_queue, nullptr))
{
}

VoiceWorkflowConnectorPersistQueue::Turn& VoiceWorkflowConnectorPersistQueue::Turn::operator=(Turn&& other) noexcept
{
    if (this != &other) {
        if (m_queue)
            m_queue->release();
        m_queue = std::exchange(other.m_queue, nullptr);
    }
    return *this;
}

VoiceWorkflowConnectorPersistQueue::Turn::~Turn()
{
    if (m_queue)
        m_queue->release();
}

bool VoiceWorkflowConnectorPersistQueue::Wait::await_ready() const
{
    if (queue->m_busy)
        return false;
    queue->m_busy = true;
    return true;
}

void VoiceWorkflowConnectorPersistQueue::Wait::await_suspend(std::coroutine_handle<> waiting) const
{
    queue->m_waiting.push_back(waiting);
}

VoiceWorkflowConnectorPersistQueue::Turn VoiceWorkflowConnectorPersistQueue::Wait::await_resume() const
{
    return Turn(queue);
}

void VoiceWorkflowConnectorPersistQueue::release()
{
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The queue stays busy: the turn passes straight to the first waiter.
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    QTimer::singleShot(0, [next] { next.resume(); });
}

} // namespace venkal
