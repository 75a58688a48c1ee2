#pragma once

#include <QHash>
#include <QUuid>

#include <functional>
#include <utility>

namespace venkal {

// The cancellation token of one cancellable AI operation, handed to the backend requests it
// makes; their observers abort the request. GUI thread only: it has no lock.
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
};

} // namespace venkal
