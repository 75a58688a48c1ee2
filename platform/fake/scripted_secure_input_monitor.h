#pragma once

#include "platform/access/secure_input_monitor.h"

#include <atomic>

namespace venkal {

// A secure-input monitor whose answer the test sets.
class ScriptedSecureInputMonitor final : public SecureInputMonitor {
public:
    using SecureInputMonitor::SecureInputMonitor;

    bool isSecureInputActive() const override { return m_secure.load(); }
    bool isAvailable() const override { return m_available.load(); }

    void setSecureInputActive(bool secure)
    {
        if (m_secure.exchange(secure) != secure)
            emit secureInputChanged(secure);
    }
    void setAvailable(bool available) { m_available = available; }

private:
    std::atomic<bool> m_secure { false };
    std::atomic<bool> m_available { true };
};

} // namespace venkal
