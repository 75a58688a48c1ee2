#pragma once

#include "platform/access/accessibility_element.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// How a notification registration ended, in the vocabulary the observers' users speak.
enum class AccessibilityNotificationStatus {
    success,
    // The same element and notification were registered already: as good as a success.
    alreadyRegistered,
    // The desktop has no such notification for the element.
    unsupported,
    // No answer in time, the application gone, or the observer ended.
    cannotComplete,
};

// One application's notifications, delivered on the GUI thread to the handler the observer
// was made with, as notification names ("AXValueChanged", "AXSelectedTextChanged",
// "AXSelectedTextSelectionChanged", "AXFocusedUIElementChanged", "AXFocusedWindowChanged",
// "AXUIElementDestroyed"). An element is registered for a name before it reports it; ending
// the observer ends every registration. GUI thread.
class AccessibilityObserver {
public:
    using Timeout = std::optional<std::chrono::milliseconds>;

    virtual ~AccessibilityObserver();
    virtual AccessibilityNotificationStatus addNotification(
        const AccessibilityElement& element, const QString& notification, Timeout timeout) = 0;
    virtual AccessibilityNotificationStatus removeNotification(
        const AccessibilityElement& element, const QString& notification, Timeout timeout) = 0;
};

// A running observation of the workspace; ending the object ends it.
class AccessibilityObservation {
public:
    virtual ~AccessibilityObservation();
};

// Where notifications of other applications' fields and of the workspace come from. GUI
// thread; every handler runs there, never while the call that installed it is running.
class AccessibilityObservers {
public:
    using NotificationHandler = std::function<void(const QString& notification)>;
    // The process of the application just activated; nothing when it cannot be told.
    using ActivationHandler = std::function<void(std::optional<qint64> processId)>;

    virtual ~AccessibilityObservers();

    // An observer of one process's notifications; nothing when the desktop cannot observe it.
    virtual std::unique_ptr<AccessibilityObserver> makeObserver(qint64 processId, NotificationHandler handler) = 0;
    // Another application (or the same one again) became the active one.
    virtual std::unique_ptr<AccessibilityObservation> observeApplicationActivation(ActivationHandler handler) = 0;
    // The keyboard's layout, its keymap, or the input method engine changed.
    virtual std::unique_ptr<AccessibilityObservation> observeInputSourceChanges(std::function<void()> handler) = 0;
};

} // namespace venkal
