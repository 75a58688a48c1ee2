#pragma once

#include "app/hub/hub_task_handle.h"
#include "app/localization/interface_language.h"
#include "app/recording/recording_session.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AccessibilityPrompter;
class AnalyticsService;
class PermissionProbe;

// Keeps the hub's permission snapshot current. A refresh re-reads both permissions, stores
// the snapshot in the hub's observed property and handles each transition: analytics
// events, the shortcuts registered again when Accessibility changed, and the end of the
// Accessibility poll once Accessibility is held.
//
// Reading a permission here is a round trip to a desktop service, so a refresh suspends
// while it reads. Refreshes still never interleave: each waits for the one before it to
// finish, in the order they were asked, and compares with the snapshot that one left.
// GUI thread.
class PermissionRefresher : public QObject {
    Q_OBJECT

public:
    static constexpr int accessibilityPollingPasses = 15;
    static constexpr std::chrono::milliseconds accessibilityPollingInterval { 800 };

    // Analytics texts.
    static const QString statusRefreshSource;
    static const QString accessibilityPollingSource;
    static const QString microphoneRequestSource;
    static const QString accessibilityRequestSource;

    // What a refresh reaches in the hub. An empty hook is a step this build skips.
    struct Hooks {
        // The hub's observed `permissions` property. Without them the refresher keeps the
        // snapshot itself.
        std::function<PermissionSnapshot()> permissions;
        std::function<void(const PermissionSnapshot&)> setPermissions;
        std::function<void()> refreshTelemetryContext;
        // Registers every global shortcut again, without rebuilding the modifier-gesture
        // monitors.
        std::function<void()> configureHotkeys;
        // The poll saw Accessibility granted; the hub says so on its status line
        // (`accessibilityEnabledMessage`).
        std::function<void()> accessibilityEnabledByPolling;
    };

    struct Dependencies {
        std::shared_ptr<PermissionProbe> microphone;
        std::shared_ptr<PermissionProbe> accessibility;
        // The permission manager's prompt; without it a prompting refresh reads the probe.
        AccessibilityPrompter* prompter = nullptr;
        std::shared_ptr<AnalyticsService> analytics;
        Hooks hooks;
    };

    explicit PermissionRefresher(Dependencies dependencies, QObject* parent = nullptr);
    ~PermissionRefresher() override;

    // The snapshot as the hub holds it; both false before the first refresh.
    PermissionSnapshot permissions() const;

    // Re-reads both permissions and handles what changed. `source` labels the trigger in
    // analytics; `emitsPermissionStatusChanged` adds the status-changed event to each
    // transition. Prompting goes through the permission manager's rate-limited prompt.
    QCoro::Task<void> refreshPermissions(bool promptAccessibility, QString source, bool emitsPermissionStatusChanged);

    // The poll that waits for the user to grant Accessibility: up to 15 refreshes, one per
    // interval, ending early once Accessibility is held. Starting one cancels the one before.
    void beginAccessibilityPolling();
    const std::optional<HubTaskHandle>& accessibilityPollingTask() const { return m_accessibilityPollingTask; }
    // For tests: the pause before each pass.
    void setAccessibilityPollingIntervalForTesting(std::chrono::milliseconds interval) { m_pollingInterval = interval; }

    // "Assistive technologies are on." in the interface language.
    static QString accessibilityEnabledMessage(InterfaceLanguage language, const LocalizedTextLookup& catalog = {});

signals:
    void accessibilityPollingTaskChanged();

private:
    struct TurnAwaiter {
        PermissionRefresher* refresher;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const noexcept { }
    };

    void apply(const PermissionSnapshot& current, const QString& source, bool emitsPermissionStatusChanged);
    void logTransition(const QString& permission, bool oldValue, bool newValue, const QString& source,
        bool emitsPermissionStatusChanged);
    void clearAccessibilityPollingTask(const HubTaskHandle& handle);
    void endTurn();
    static QCoro::Task<void> runAccessibilityPolling(
        QPointer<PermissionRefresher> self, HubTaskHandle handle, std::chrono::milliseconds interval);

    Dependencies m_dependencies;
    // Only without the hub's property.
    PermissionSnapshot m_permissions;
    std::optional<HubTaskHandle> m_accessibilityPollingTask;
    std::chrono::milliseconds m_pollingInterval = accessibilityPollingInterval;
    bool m_refreshRunning = false;
    std::deque<std::coroutine_handle<>> m_turnWaiters;
};

} // namespace venkal
