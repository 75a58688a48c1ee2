#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace venkal {

class LifecycleNotices;
class MachineSleepNotices;

// The hub's reactions to the machine's and the application's lifecycle:
// - the machine or its displays woke: schedule a backend prewarm, and keep the admission
//   authority renewing only while the application is active;
// - the machine goes to sleep: suspend the admission authority;
// - the application became active: refresh the permissions, schedule a prewarm, keep the
//   authority active;
// - the application resigned: keep the authority active only while a recording, a benchmark
//   recording or a processing run is going on;
// - the application terminates: the hub's termination sequence, at once.
// Every reaction but termination runs from the event loop of this object's thread, after the
// notice that caused it; termination runs inside the notice, while the event loop ends.
class HubLifecycleObservers : public QObject {
    Q_OBJECT

public:
    static const QString wakeReason;
    static const QString screensWakeReason;
    static const QString activationReason;

    // What the reactions reach in the hub. An empty hook is a step that this build skips.
    struct Hooks {
        std::function<void()> suspendAuthorityLifecycle;
        std::function<void(bool active)> setAuthorityLifecycleActive;
        // The permission refresh of an activation: no prompt, source "status_refresh", no
        // status-changed event. Awaited before the prewarm is scheduled.
        std::function<QCoro::Task<void>()> refreshPermissions;
        // The prewarm scheduler without force.
        std::function<void(const QString& reason)> schedulePrewarm;
        // Whether the application is the active one right now; without it, Qt's application
        // state decides.
        std::function<bool()> isApplicationActive;
        // Whether a recording, a benchmark recording or a processing run is going on.
        std::function<bool()> isBusy;
        // The hub's termination sequence. Leave it empty when the hub observes termination
        // itself.
        std::function<void()> terminate;
    };

    explicit HubLifecycleObservers(Hooks hooks, QObject* parent = nullptr);
    ~HubLifecycleObservers() override;

    // Registers the observers, once: the machine's three notices, then activation,
    // termination and resignation. Either source may be absent; its notices never come.
    // Later calls do nothing.
    void installPrewarmLifecycleObservers(MachineSleepNotices* machine, LifecycleNotices* application);

    const std::vector<QMetaObject::Connection>& workspaceObserverTokens() const { return m_workspaceObserverTokens; }
    const std::vector<QMetaObject::Connection>& appObserverTokens() const { return m_appObserverTokens; }

    // The reactions themselves, as the observers run them.
    void runWakeAction(const QString& reason);
    void runSleepAction();
    QCoro::Task<void> runActivationAction();
    void runResignAction();
    void runTerminationAction();

private:
    bool isApplicationActive() const;

    Hooks m_hooks;
    bool m_installed = false;
    std::vector<QMetaObject::Connection> m_workspaceObserverTokens;
    std::vector<QMetaObject::Connection> m_appObserverTokens;
};

} // namespace venkal
