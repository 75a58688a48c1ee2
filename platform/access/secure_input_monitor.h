#pragma once

#include <QObject>

namespace venkal {

// Whether the keyboard focus of the desktop sits in a password field, so that keys typed now
// are secret. Kept current from the desktop's focus notices, read without a round trip (the
// global-shortcut layer asks on every key). An implementation that cannot see the focus
// answers false and says so through `isAvailable`.
class SecureInputMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SecureInputMonitor() override;

    // Safe from any thread.
    virtual bool isSecureInputActive() const = 0;
    virtual bool isAvailable() const = 0;

signals:
    // Emitted on the monitor's thread when the answer of `isSecureInputActive` changes.
    void secureInputChanged(bool active);
};

} // namespace venkal
