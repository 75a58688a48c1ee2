#pragma once

#include "platform/access/accessibility_observers.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace venkal {

// Observers that a test drives: it sees every registration and removal, scripts what each
// registration answers, and fires notifications, activations and input source changes, which
// reach the handlers at once (the caller stands for the event loop).
class ScriptedAccessibilityObservers final : public AccessibilityObservers {
public:
    struct Registration {
        qint64 processId = 0;
        AccessibilityElement element;
        QString notification;
        bool operator==(const Registration&) const = default;
    };

    ScriptedAccessibilityObservers();
    ~ScriptedAccessibilityObservers() override;

    std::unique_ptr<AccessibilityObserver> makeObserver(qint64 processId, NotificationHandler handler) override;
    std::unique_ptr<AccessibilityObservation> observeApplicationActivation(ActivationHandler handler) override;
    std::unique_ptr<AccessibilityObservation> observeInputSourceChanges(std::function<void()> handler) override;

    // Script: no observer can be made; a notification name answers this status when added.
    bool refusesObservers = false;
    QHash<QString, AccessibilityNotificationStatus> addAnswers;

    // What happened.
    int observersMade = 0;
    std::vector<Registration> added;
    std::vector<Registration> removed;
    // Registrations in force now.
    std::vector<Registration> active() const;
    int liveObservers() const;
    int liveActivationObservations() const;
    int liveInputSourceObservations() const;

    // Delivers the notification to every observer of the process registered for it on the element.
    void post(qint64 processId, const AccessibilityElement& element, const QString& notification);
    void activate(std::optional<qint64> processId);
    void changeInputSource();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace venkal
