#include "app/lifecycle/permission_refresher.h"

#include "app/analytics/analytics_service.h"
#include "app/lifecycle/accessibility_prompter.h"
#include "app/localization/venkal_copy.h"
#include "platform/access/permission_probe.h"

#include <QCoreApplication>
#include <QTimer>

namespace venkal {
namespace {

const QString kMicrophone = QStringLiteral("microphone");
const QString kAccessibility = QStringLiteral("accessibility");

QString stateText(bool granted)
{
    return granted ? QStringLiteral("granted") : QStringLiteral("missing");
}

// Resumes a waiting refresh from the event loop, never inside the code that hands it the turn.
void resumeLater(std::coroutine_handle<> handle)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

// The poll's pause: the interval, or less when the poll is cancelled meanwhile, so that a
// cancelled poll ends at once instead of sleeping on. Either way the coroutine resumes from
// the event loop, never inside the timer's own signal or inside cancel().
class CancellablePause {
public:
    CancellablePause(std::chrono::milliseconds interval, CancellationToken token)
        : m_interval(interval), m_token(std::move(token)), m_state(std::make_shared<State>())
    { }

    bool await_ready() const noexcept { return m_token.isCancelled(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        const auto resume = [weak = std::weak_ptr<State>(m_state)] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak] {
                    const std::shared_ptr<State> state = weak.lock();
                    if (!state || state->resumed)
                        return;
                    state->resumed = true;
                    state->timer.stop();
                    state->handle.resume();
                },
                Qt::QueuedConnection);
        };
        m_state->timer.setSingleShot(true);
        QObject::connect(&m_state->timer, &QTimer::timeout, resume);
        m_state->timer.start(m_interval);
        m_state->registration = m_token.onCancel(resume);
    }
    void await_resume() const noexcept { }

private:
    struct State {
        std::coroutine_handle<> handle;
        bool resumed = false;
        QTimer timer;
        CancellationToken::Registration registration;
    };

    std::chrono::milliseconds m_interval;
    CancellationToken m_token;
    std::shared_ptr<State> m_state;
};

} // namespace

const QString PermissionRefresher::statusRefreshSource = QStringLiteral("status_refresh");
const QString PermissionRefresher::accessibilityPollingSource = QStringLiteral("accessibility_polling");
const QString PermissionRefresher::microphoneRequestSource = QStringLiteral("microphone_request");
const QString PermissionRefresher::accessibilityRequestSource = QStringLiteral("accessibility_request");

bool PermissionRefresher::TurnAwaiter::await_ready() const noexcept
{
    if (refresher->m_refreshRunning)
        return false;
    refresher->m_refreshRunning = true;
    return true;
}

void PermissionRefresher::TurnAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    refresher->m_turnWaiters.push_back(handle);
}

PermissionRefresher::PermissionRefresher(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{ }

PermissionRefresher::~PermissionRefresher()
{
    if (m_accessibilityPollingTask)
        m_accessibilityPollingTask->cancel();
    // Waiting refreshes resume once this object is gone, see that, and end.
    for (std::coroutine_handle<> handle : m_turnWaiters)
        resumeLater(handle);
    m_turnWaiters.clear();
}

void PermissionRefresher::endTurn()
{
    if (m_turnWaiters.empty()) {
        m_refreshRunning = false;
        return;
    }
    // The turn passes straight to the next in line, so that no refresh asked later can
    // overtake it.
    std::coroutine_handle<> next = m_turnWaiters.front();
    m_turnWaiters.pop_front();
    resumeLater(next);
}

QCoro::Task<void> PermissionRefresher::refreshPermissions(
    bool promptAccessibility, QString source, bool emitsPermissionStatusChanged)
{
    QPointer<PermissionRefresher> self(this);
    co_await TurnAwaiter { this };
    if (!self)
        co_return;

    // Copies: the probes must outlive a question even when the refresher does not.
    const std::shared_ptr<PermissionProbe> microphoneProbe = m_dependencies.microphone;
    const std::shared_ptr<PermissionProbe> accessibilityProbe = m_dependencies.accessibility;

    PermissionSnapshot current;
    if (microphoneProbe) {
        auto read = microphoneProbe->isGranted();
        current.microphone = co_await read;
        if (!self)
            co_return;
    }
    if (promptAccessibility && self->m_dependencies.prompter) {
        auto prompt = self->m_dependencies.prompter->promptAccessibilityIfNeeded();
        current.accessibility = co_await prompt;
        if (!self)
            co_return;
    } else if (accessibilityProbe) {
        auto read = accessibilityProbe->isGranted();
        current.accessibility = co_await read;
        if (!self)
            co_return;
        // Held now: a later loss of it may be prompted for without the prompt's cool-down.
        if (current.accessibility && self->m_dependencies.prompter)
            self->m_dependencies.prompter->clearLastAccessibilityPromptAt();
    }

    self->apply(current, source, emitsPermissionStatusChanged);
    if (self)
        self->endTurn();
}

PermissionSnapshot PermissionRefresher::permissions() const
{
    return m_dependencies.hooks.permissions ? m_dependencies.hooks.permissions() : m_permissions;
}

void PermissionRefresher::apply(const PermissionSnapshot& current, const QString& source, bool emitsStatusChanged)
{
    QPointer<PermissionRefresher> self(this);
    const PermissionSnapshot old = permissions();
    // Stored even when nothing changed: the property decides whom to tell.
    if (m_dependencies.hooks.setPermissions) {
        m_dependencies.hooks.setPermissions(current);
        if (!self)
            return;
    } else {
        m_permissions = current;
    }
    if (m_dependencies.hooks.refreshTelemetryContext)
        m_dependencies.hooks.refreshTelemetryContext();
    if (old.microphone != current.microphone)
        logTransition(kMicrophone, old.microphone, current.microphone, source, emitsStatusChanged);
    if (old.accessibility != current.accessibility) {
        logTransition(kAccessibility, old.accessibility, current.accessibility, source, emitsStatusChanged);
        // Shortcuts that need Accessibility become available, or stop being so.
        if (m_dependencies.hooks.configureHotkeys)
            m_dependencies.hooks.configureHotkeys();
    }
    if (self && current.accessibility && m_accessibilityPollingTask)
        clearAccessibilityPollingTask(*m_accessibilityPollingTask);
}

void PermissionRefresher::logTransition(
    const QString& permission, bool oldValue, bool newValue, const QString& source, bool emitsStatusChanged)
{
    AnalyticsService* analytics = m_dependencies.analytics.get();
    if (!analytics)
        return;
    analytics->logEvent(QStringLiteral("perm_state_changed"),
        {
            { QStringLiteral("perm_type"), AnalyticsValue(permission) },
            { QStringLiteral("permission_type"), AnalyticsValue(permission) },
            { QStringLiteral("old_state"), AnalyticsValue(stateText(oldValue)) },
            { QStringLiteral("new_state"), AnalyticsValue(stateText(newValue)) },
            { QStringLiteral("source"), AnalyticsValue(source) },
        });
    if (!emitsStatusChanged)
        return;
    analytics->logEvent(QStringLiteral("permission_status_changed"),
        {
            { QStringLiteral("permission_kind"), AnalyticsValue(permission) },
            { QStringLiteral("status"), AnalyticsValue(stateText(newValue)) },
            { QStringLiteral("source"), AnalyticsValue(source) },
            { QStringLiteral("previous_status"), AnalyticsValue(stateText(oldValue)) },
        });
}

void PermissionRefresher::clearAccessibilityPollingTask(const HubTaskHandle& handle)
{
    handle.cancel();
    if (m_accessibilityPollingTask && *m_accessibilityPollingTask == handle) {
        m_accessibilityPollingTask.reset();
        emit accessibilityPollingTaskChanged();
    }
}

void PermissionRefresher::beginAccessibilityPolling()
{
    if (m_accessibilityPollingTask)
        m_accessibilityPollingTask->cancel();
    const HubTaskHandle handle = HubTaskHandle::start();
    m_accessibilityPollingTask = handle;
    emit accessibilityPollingTaskChanged();
    runAccessibilityPolling(QPointer<PermissionRefresher>(this), handle, m_pollingInterval);
}

QCoro::Task<void> PermissionRefresher::runAccessibilityPolling(
    QPointer<PermissionRefresher> self, HubTaskHandle handle, std::chrono::milliseconds interval)
{
    for (int pass = 0; pass < accessibilityPollingPasses; ++pass) {
        CancellablePause pause(interval, handle.token());
        co_await pause;
        // A replaced or cancelled poll stops here, without another refresh: its successor
        // does the asking now.
        if (!self || handle.isCancelled())
            co_return;
        auto refresh = self->refreshPermissions(false, accessibilityPollingSource, true);
        co_await refresh;
        if (!self)
            co_return;
        if (self->permissions().accessibility) {
            // The refresh has already ended this poll when it saw the permission; the notice
            // is still this poll's, unless a newer poll has taken over.
            const bool replaced = self->m_accessibilityPollingTask && !(*self->m_accessibilityPollingTask == handle);
            if (!replaced && self->m_dependencies.hooks.accessibilityEnabledByPolling)
                self->m_dependencies.hooks.accessibilityEnabledByPolling();
            if (self)
                self->clearAccessibilityPollingTask(handle);
            co_return;
        }
        if (handle.isCancelled())
            co_return;
    }
    self->clearAccessibilityPollingTask(handle);
}

QString PermissionRefresher::accessibilityEnabledMessage(InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    return VenkalCopy(language, catalog)
        .text(QStringLiteral("辅助技术已开启。"), QStringLiteral("Assistive technologies are on."));
}

} // namespace venkal

#include "moc_permission_refresher.cpp"
