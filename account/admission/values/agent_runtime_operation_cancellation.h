#pragma once

#include <QHash>
#include <QUuid>

#include <functional>
#include <utility>

namespace venkal {

// The cancellation token of one cancellable AI operation, made by the operation's owner and
// handed to admission and to the backend requests it makes; their observers end their waits.
// GUI thread only: it has no lock. Apart from the calling task's own `CancellationToken`.
struct AgentRuntimeOperationCancellation {
    bool isCancelled = false;
    QHash<QUuid, std::function<void()>> observers;

    // Acts once: marks the token cancelled, takes every observer out and calls each.
    void cancel()
    {
        if (isCancelled)
            return;
        isCancelled = true;
        const auto taken = std::exchange(observers, {});
        for (const auto& observer : taken)
            observer();
    }

    // The waiting side of the token: a token already cancelled runs the handler at once and
    // keeps nothing (the null identifier); otherwise the handler is kept under a fresh
    // identifier, which the waiter removes with `removeObserver` however its wait ends.
    QUuid observe(std::function<void()> handler)
    {
        if (isCancelled) {
            handler();
            return {};
        }
        const QUuid id = QUuid::createUuid();
        observers.insert(id, std::move(handler));
        return id;
    }
    // Harmless for an identifier that is gone (the normal case after `cancel`).
    void removeObserver(const QUuid& id)
    {
        if (!id.isNull())
            observers.remove(id);
    }
};

} // namespace venkal
