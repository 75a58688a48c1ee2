#pragma once

#include "platform/access/accessibility_element.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/access/secure_input_monitor.h"

#include <QDBusConnection>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class QDBusMessage;

namespace venkal {

class AccessibilityClient;

// Secure input on this desktop: the accessibility bus's focus notices (an element's focused
// state set or cleared) tell which element has the focus; its role tells whether it is a
// password field. The answer is cached, so the global-shortcut layer reads it on every key
// without a round trip. Applications send the notices only while someone listens, so the
// monitor registers its interest with the accessibility registry. Lives on the thread that
// made it (the GUI thread): every bus call is asynchronous.
class AtspiSecureInputMonitor final : public SecureInputMonitor {
    Q_OBJECT
public:
    // Watches the desktop's accessibility bus: asks the session bus for it without waiting,
    // then reads the focus once and follows the notices. Unavailable until the bus is found.
    // `readOptions` are those of the client of that first read (by default the X display of
    // the environment names the focused application).
    explicit AtspiSecureInputMonitor(QObject* parent = nullptr, QDBusConnection sessionBus = QDBusConnection::sessionBus(),
        AtspiAccessibilityClient::Options readOptions = {});
    // Watches an accessibility bus already connected.
    explicit AtspiSecureInputMonitor(QDBusConnection accessibilityBus, QObject* parent = nullptr);
    ~AtspiSecureInputMonitor() override;

    bool isSecureInputActive() const override { return m_secure.load(); }
    bool isAvailable() const override { return m_available.load(); }

    // Reads the focus now, off this thread, for the time before the first notice (a password
    // field may already have the focus when the monitor starts). A notice that comes first wins.
    void refresh(std::shared_ptr<AccessibilityClient> client);

    // The element the last focus notice named, for diagnostics; null when none is focused.
    AccessibilityElement focusedElement() const { return m_focused; }

private slots:
    void onStateChanged(const QDBusMessage& message);
    void onFocus(const QDBusMessage& message);

private:
    void attach(QDBusConnection accessibilityBus);
    void focusMoved(const AccessibilityElement& element);
    void setSecure(bool secure);
    void registerInterest(const QString& event);

    QDBusConnection m_bus;
    // The connection the monitor opened itself, closed with it.
    QString m_ownedConnectionName;
    AccessibilityElement m_focused;
    uint64_t m_generation = 0;
    std::atomic<bool> m_secure { false };
    std::atomic<bool> m_available { false };
    // The read of `refresh`; joined when the monitor goes (its reads are bounded).
    std::thread m_refresh;
};

} // namespace venkal
