#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>

namespace venkal {

// A coroutine waiting for one value that somebody else delivers: the one-shot completion
// behind single-flight requests. The value is handed over on the event loop of the
// application's thread, never inside the call that delivers it, so a resumed caller cannot
// re-enter the code that is still delivering to the others. Only the first delivery counts.
template <class T>
class SuspendedCaller : public std::enable_shared_from_this<SuspendedCaller<T>> {
public:
    static std::shared_ptr<SuspendedCaller> make() { return std::shared_ptr<SuspendedCaller>(new SuspendedCaller); }

    // Returns false when a value was delivered before.
    bool resume(T value)
    {
        if (m_delivered)
            return false;
        m_delivered = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = this->shared_from_this(), value = std::move(value)]() mutable {
                self->m_value.emplace(std::move(value));
                if (auto handle = std::exchange(self->m_handle, {}))
                    handle.resume();
            },
            Qt::QueuedConnection);
        return true;
    }

    bool isDelivered() const { return m_delivered; }

    struct Awaiter {
        std::shared_ptr<SuspendedCaller> caller;
        bool await_ready() const noexcept { return caller->m_value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { caller->m_handle = handle; }
        T await_resume() { return std::move(*caller->m_value); }
    };

    Awaiter wait() { return Awaiter { this->shared_from_this() }; }

private:
    SuspendedCaller() = default;

    bool m_delivered = false;
    std::optional<T> m_value;
    std::coroutine_handle<> m_handle;
};

}  // namespace venkal
