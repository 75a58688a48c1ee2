#pragma once

#include "platform/system/tasks/cancellation_token.h"

#include <QtGlobal>

#include <atomic>

namespace venkal {

// The hub's reference to one running asynchronous task: an identity that tells one start
// from the next, and the cancellation request the task checks where it may stop. Copies
// share the request. Two handles are equal when they name the same start, so an observed
// handle property notifies when a new task replaces the old one.
class HubTaskHandle {
public:
    // A handle for a task that is about to start.
    static HubTaskHandle start()
    {
        static std::atomic<quint64> next { 0 };
        return HubTaskHandle(++next);
    }

    quint64 id() const { return m_id; }
    const CancellationToken& token() const { return m_token; }
    bool isCancelled() const { return m_token.isCancelled(); }
    // Only requests cancellation: the task stops at its next check.
    void cancel() const { m_token.cancel(); }

    friend bool operator==(const HubTaskHandle& a, const HubTaskHandle& b) { return a.m_id == b.m_id; }

private:
    explicit HubTaskHandle(quint64 id)
        : m_id(id)
    {
    }

    quint64 m_id;
    CancellationToken m_token;
};

}  // namespace venkal
