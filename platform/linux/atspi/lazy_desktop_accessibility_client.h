#pragma once

#include "platform/access/accessibility_client.h"

#include <QByteArray>
#include <QDBusConnection>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace venkal {

// The desktop's accessibility bus, joined lazily and never on the GUI thread: the selection
// readers, the text injector and the recording-start captures share one instance. A worker
// that reads first joins the bus itself (one short wait); a read on the GUI thread before the
// bus is joined fails at once and leaves the joining to a background thread, so a desktop
// whose bus is slow or absent never stalls the interface. A bus that is not up yet is asked
// again seconds later.
class LazyDesktopAccessibilityClient final : public AccessibilityClient {
public:
    // Joins the bus, blocking; null when there is none. The default joins this process's
    // session bus's accessibility bus with the X input focus of `display` as the focused
    // process.
    using Connector = std::function<std::shared_ptr<AccessibilityClient>()>;

    explicit LazyDesktopAccessibilityClient(QByteArray display, Connector connector = {});
    ~LazyDesktopAccessibilityClient() override;
    LazyDesktopAccessibilityClient(const LazyDesktopAccessibilityClient&) = delete;
    LazyDesktopAccessibilityClient& operator=(const LazyDesktopAccessibilityClient&) = delete;

    AccessibilityReply copyAttributeValue(const AccessibilityElement& element, const QString& attribute, Timeout timeout) override;
    AccessibilityReply attributeValueCount(const AccessibilityElement& element, const QString& attribute, Timeout timeout) override;
    AccessibilityReply copyAttributeValues(const AccessibilityElement& element, const QString& attribute, qint64 index,
        qint64 maximumCount, Timeout timeout) override;
    AccessibilityReply isAttributeSettable(const AccessibilityElement& element, const QString& attribute, Timeout timeout) override;
    AccessibilityStatus setAttributeValue(
        const AccessibilityElement& element, const QString& attribute, const AccessibilityValue& value, Timeout timeout) override;
    AccessibilityReply copyAttributeNames(const AccessibilityElement& element, Timeout timeout) override;
    AccessibilityReply elementAtPosition(const AccessibilityElement& element, QPointF screenPoint, Timeout timeout) override;
    AccessibilityReply applicationElement(qint64 processId, Timeout timeout) override;
    AccessibilityReply processIdentifier(const AccessibilityElement& element, Timeout timeout) override;
    AccessibilityReply copyParameterizedAttributeValue(const AccessibilityElement& element, const QString& attribute,
        const AccessibilityValue& parameter, Timeout timeout) override;
    // The joined client's accessibility bus; nothing before the bus is joined.
    std::optional<QDBusConnection> accessibilityBus() const;
    // The joined client's memo; none before the bus is joined.
    std::unique_ptr<AccessibilityReadMemo> openReadMemo() override;

    // Starts joining the bus on a background thread unless it is joined or being joined; the
    // application calls it at launch so that the first result finds the bus ready.
    void connectInBackground();
    // Without a round trip: false only while the last attempt to join the bus failed.
    bool mayBeReachable() const { return !m_unreachable.load(); }
    bool isConnected() const;

private:
    std::shared_ptr<AccessibilityClient> connected();
    std::shared_ptr<AccessibilityClient> current() const;
    // Joins the bus unless an attempt was made moments ago; blocking, never on the GUI thread.
    std::shared_ptr<AccessibilityClient> attempt();
    bool attemptedMomentsAgo() const;

    QByteArray m_display;
    Connector m_connector;
    mutable std::mutex m_clientLock;
    std::shared_ptr<AccessibilityClient> m_client;
    // Held for a whole attempt: one join at a time.
    std::mutex m_attemptLock;
    // When the last join began, in steady-clock ticks; 0 before the first.
    std::atomic<std::chrono::steady_clock::rep> m_lastAttempt { 0 };
    std::atomic<bool> m_unreachable { false };
    std::mutex m_backgroundLock;
    std::thread m_background;
    std::atomic<bool> m_backgroundRunning { false };
};

} // namespace venkal
