#include "platform/system/tasks/cancellation_token.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace venkal {

struct CancellationToken::State {
    std::mutex lock;
    bool cancelled = false;
    unsigned long long nextID = 1;
    std::map<unsigned long long, std::function<void()>> callbacks;
};

CancellationToken::CancellationToken()
    : m_state(std::make_shared<State>())
{
}

bool CancellationToken::isCancelled() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->cancelled;
}

void CancellationToken::cancel() const
{
    std::map<unsigned long long, std::function<void()>> callbacks;
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
        callbacks.swap(m_state->callbacks);
    }
    // Outside the lock: a callback may register or unregister on this token.
    for (auto& entry : callbacks)
        entry.second();
}

CancellationToken::Registration CancellationToken::onCancel(std::function<void()> callback) const
{
    {
        std::lock_guard guard(m_state->lock);
        if (!m_state->cancelled) {
            const auto id = m_state->nextID++;
            m_state->callbacks.emplace(id, std::move(callback));
            return Registration(std::weak_ptr<void>(std::static_pointer_cast<void>(m_state)), id);
        }
    }
    callback();
    return {};
}

CancellationToken::Registration::Registration(std::weak_ptr<void> state, unsigned long long id)
    : m_state(std::move(state))
    , m_id(id)
{
}

CancellationToken::Registration::Registration(Registration&& other) noexcept
    : m_state(std::exchange(other.m_state, {}))
    , m_id(std::exchange(other.m_id, 0))
{
}

CancellationToken::Registration& CancellationToken::Registration::operator=(Registration&& other) noexcept
{
    if (this != &other) {
        reset();
        m_state = std::exchange(other.m_state, {});
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

CancellationToken::Registration::~Registration()
{
    reset();
}

void CancellationToken::Registration::reset()
{
    if (auto locked = m_state.lock()) {
        auto* state = static_cast<CancellationToken::State*>(locked.get());
        std::lock_guard guard(state->lock);
        state->callbacks.erase(m_id);
    }
    m_state.reset();
    m_id = 0;
}

// The callback shares it with the owner: a cancel on another thread may still be writing to it
// when the owner has gone.
struct CancellationWakeDescriptor::Wake {
    const int descriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~Wake()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

CancellationWakeDescriptor::CancellationWakeDescriptor(const CancellationToken& token)
    : m_wake(std::make_shared<Wake>())
{
    if (m_wake->descriptor < 0)
        return;
    m_registration = token.onCancel([wake = m_wake] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake->descriptor, &one, sizeof one);
    });
}

int CancellationWakeDescriptor::descriptor() const
{
    return m_wake->descriptor;
}

}  // namespace venkal
