#pragma once

#include <functional>
#include <memory>

namespace venkal {

// A cancellation request that work checks where it may stop, shared by copies of the token.
// Cancelling is thread-safe and happens once; callbacks registered before run on the thread
// that cancels, callbacks registered after run at once on the registering thread.
class CancellationToken {
public:
    // A fresh token that nobody has cancelled yet.
    CancellationToken();

    bool isCancelled() const;
    // Marks the token cancelled and runs every registered callback; later calls do nothing.
    void cancel() const;

    // Keeps a callback registered for as long as it lives; dropping it unregisters.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();
        void reset();

    private:
        friend class CancellationToken;
        Registration(std::weak_ptr<void> state, unsigned long long id);
        std::weak_ptr<void> m_state;
        unsigned long long m_id = 0;
    };

    // The callback may run on any thread; it must not block.
    [[nodiscard]] Registration onCancel(std::function<void()> callback) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// A descriptor that turns readable, and stays so, once the token is cancelled: a blocking
// wait in poll() on another thread ends on the cancellation as it ends on its own descriptors.
// Unregisters from the token when it goes.
class CancellationWakeDescriptor {
public:
    explicit CancellationWakeDescriptor(const CancellationToken& token);
    CancellationWakeDescriptor(const CancellationWakeDescriptor&) = delete;
    CancellationWakeDescriptor& operator=(const CancellationWakeDescriptor&) = delete;

    // -1 when the system gave none: the waiter must look at the token itself then.
    int descriptor() const;

private:
    struct Wake;
    std::shared_ptr<Wake> m_wake;
    CancellationToken::Registration m_registration;
};

}  // namespace venkal
