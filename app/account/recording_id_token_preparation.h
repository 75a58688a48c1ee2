#pragma once

#include "account/signin/identity_operation_error.h"
#include "account/admission/broker/suspended_caller.h"
#include "app/hub/hub_task_handle.h"
#include "platform/system/tasks/result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace venkal {

class VoicePreparationDiagnostics;

// The outcome of one token fetch that any number of callers may wait for: resolved once, the
// first outcome counts, and every waiter (also one that comes after the resolution) gets a
// copy. Waiters are resumed from the event loop, never inside `resolve`. GUI thread only.
class SharedIDTokenFlight : public std::enable_shared_from_this<SharedIDTokenFlight> {
public:
    using TokenResult = Result<QString, IdentityOperationError>;

    static std::shared_ptr<SharedIDTokenFlight> make()
    {
        return std::shared_ptr<SharedIDTokenFlight>(new SharedIDTokenFlight);
    }

    // Returns false when the flight was resolved before; the earlier outcome stays.
    bool resolve(TokenResult result)
    {
        if (m_result)
            return false;
        m_result.emplace(std::move(result));
        auto waiters = std::exchange(m_waiters, {});
        for (const auto& waiter : waiters)
            waiter->resume(*m_result);
        return true;
    }

    bool isResolved() const { return m_result.has_value(); }

    QCoro::Task<TokenResult> result()
    {
        const auto self = shared_from_this();
        // A copy: QCoro's promise moves from a non-const lvalue handed to co_return, which
        // would empty the stored outcome for the next waiter.
        if (self->m_result)
            co_return TokenResult(*self->m_result);
        auto waiter = SuspendedCaller<TokenResult>::make();
        self->m_waiters.push_back(waiter);
        co_return co_await waiter->wait();
    }

private:
    SharedIDTokenFlight() = default;

    std::optional<TokenResult> m_result;
    std::vector<std::shared_ptr<SuspendedCaller<TokenResult>>> m_waiters;
};

// The ID-token fetch started with one recording and awaited by its upload: the running task,
// the diagnostics into which the recording's token waits are timed, and the outcome the
// upload waits for. Cancelling the task resolves the outcome with the cancellation error.
// The hub's token front makes these (`HubIDTokenFront::startRecordingIDTokenPreparation`);
// an entry without an outcome has nothing to wait for.
struct RecordingIDTokenPreparation {
    HubTaskHandle task;
    std::shared_ptr<VoicePreparationDiagnostics> diagnostics;
    std::shared_ptr<SharedIDTokenFlight> outcome = {};

    bool operator==(const RecordingIDTokenPreparation&) const = default;
};

} // namespace venkal
