#include "app/lifecycle/hub_lifecycle_observers.h"

#include "platform/session/lifecycle_notices.h"
#include "platform/session/machine_sleep_notices.h"

#include <QGuiApplication>
#include <QPointer>

namespace venkal {

const QString HubLifecycleObservers::wakeReason = QStringLiteral("did_wake");
const QString HubLifecycleObservers::screensWakeReason = QStringLiteral("screens_did_wake");
const QString HubLifecycleObservers::activationReason = QStringLiteral("did_become_active");

HubLifecycleObservers::HubLifecycleObservers(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks))
{ }

HubLifecycleObservers::~HubLifecycleObservers() = default;

void HubLifecycleObservers::installPrewarmLifecycleObservers(
    MachineSleepNotices* machine, LifecycleNotices* application)
{
    if (m_installed)
        return;
    m_installed = true;

    // Queued: the notice only starts the reaction, which runs on this object's thread once
    // the notice has been delivered everywhere.
    if (machine) {
        m_workspaceObserverTokens.push_back(connect(
            machine, &MachineSleepNotices::didWake, this, [this] { runWakeAction(wakeReason); }, Qt::QueuedConnection));
        m_workspaceObserverTokens.push_back(connect(
            machine, &MachineSleepNotices::screensDidWake, this, [this] { runWakeAction(screensWakeReason); },
            Qt::QueuedConnection));
        m_workspaceObserverTokens.push_back(connect(
            machine, &MachineSleepNotices::willSleep, this, [this] { runSleepAction(); }, Qt::QueuedConnection));
    }
    if (application) {
        m_appObserverTokens.push_back(connect(
            application, &LifecycleNotices::didBecomeActive, this, [this] { runActivationAction(); },
            Qt::QueuedConnection));
        // Termination runs inside the notice: the event loop is ending and would never
        // deliver a queued reaction.
        m_appObserverTokens.push_back(connect(
            application, &LifecycleNotices::willTerminate, this, [this] { runTerminationAction(); },
            Qt::DirectConnection));
        m_appObserverTokens.push_back(connect(
            application, &LifecycleNotices::didResignActive, this, [this] { runResignAction(); },
            Qt::QueuedConnection));
    }
}

bool HubLifecycleObservers::isApplicationActive() const
{
    if (m_hooks.isApplicationActive)
        return m_hooks.isApplicationActive();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void HubLifecycleObservers::runWakeAction(const QString& reason)
{
    if (m_hooks.schedulePrewarm)
        m_hooks.schedulePrewarm(reason);
    // Another application may be in front after a wake: then no renewal until activation.
    if (m_hooks.setAuthorityLifecycleActive)
        m_hooks.setAuthorityLifecycleActive(isApplicationActive());
}

void HubLifecycleObservers::runSleepAction()
{
    if (m_hooks.suspendAuthorityLifecycle)
        m_hooks.suspendAuthorityLifecycle();
}

QCoro::Task<void> HubLifecycleObservers::runActivationAction()
{
    QPointer<HubLifecycleObservers> self(this);
    if (m_hooks.refreshPermissions) {
        auto refresh = m_hooks.refreshPermissions();
        co_await refresh;
        if (!self)
            co_return;
    }
    if (self->m_hooks.schedulePrewarm)
        self->m_hooks.schedulePrewarm(activationReason);
    if (self->m_hooks.setAuthorityLifecycleActive)
        self->m_hooks.setAuthorityLifecycleActive(true);
}

void HubLifecycleObservers::runResignAction()
{
    // Work in flight keeps its authority fresh while the user is in another application.
    if (m_hooks.setAuthorityLifecycleActive)
        m_hooks.setAuthorityLifecycleActive(m_hooks.isBusy && m_hooks.isBusy());
}

void HubLifecycleObservers::runTerminationAction()
{
    if (m_hooks.terminate)
        m_hooks.terminate();
}

} // namespace venkal

#include "moc_hub_lifecycle_observers.cpp"
