#pragma once

#include "app/hub/hub_services.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace venkal {

class AppResponsivenessWatchdog;
class AppState;
class MachineSleepNotices;
class PipelineDiagnosticsStore;
struct AppResponsivenessRecord;
enum class AppStallTelemetrySource;
class VoiceUsageStatsStore;

// What the application remembers of itself, for the hub: the account's voice usage tally, the
// analytics user properties and the application's own start event.
class DiagnosticsService final : public DiagnosticsHubService {
public:
    struct Options {
        // The machine's sleep and wake notices, which pause the watchdogs; none observes
        // nothing. It must outlive the service.
        MachineSleepNotices* sleep = nullptr;
        // Where the watchdogs keep their record files; empty means "<data home>/Venkal/Diagnostics".
        QString watchdogFolder;
    };

    DiagnosticsService();
    explicit DiagnosticsService(Options options);
    ~DiagnosticsService() override;

    void attach(AppState& hub) override;

    void loadUsageStats() override;
    void reloadScopedUsageStats() override;
    void saveUsageStats(const VoiceUsageStats& stats) override;
    // The current profile's aggregate, the others of the current measurement version (the
    // backend route's left out) and the backend route's own.
    void reloadPipelineDiagnostics() override;
    void recordPipelineRun(const std::optional<QUuid>& agentID, const PipelineTimingSnapshot& timing) override;
    // The heartbeat watchdog (1 s, a hang at 5 s, "responsiveness.json") and the stall
    // watchdog (0.1 s, a stall at 0.25 s, "responsiveness-stall.json"), once per process.
    void configureResponsivenessMonitoring() override;
    void stopResponsivenessMonitoring() override;
    // "app_open" with the version, the build, "platform" "linux", the entry source and the
    // account state.
    void trackAppOpened(const QString& entrySource) override;
    void logEvent(const QString& name, const QVariantMap& parameters) override;
    void cancelBenchmarkRecording() override;
    // Who ends the benchmark's recording: the voice lab's single run, which the program makes
    // once the hub exists.
    void setBenchmarkRecordingCanceller(std::function<void()> canceller);
    void syncUserProperties(const AppSettings& settings, const ExpressionWorkspace& workspace,
        const PermissionSnapshot& permissions, const std::optional<FirebaseAuthenticatedUser>& user) override;

private:
    struct ReportRelay;
    void reportOnGUIThread(const AppResponsivenessRecord& record, AppStallTelemetrySource source);

    Options m_options;
    std::shared_ptr<ReportRelay> m_relay;
    QPointer<AppState> m_hub;
    std::shared_ptr<AppResponsivenessWatchdog> m_heartbeat;
    std::shared_ptr<AppResponsivenessWatchdog> m_stall;
    std::unique_ptr<VoiceUsageStatsStore> m_usageStore;
    std::unique_ptr<PipelineDiagnosticsStore> m_pipelineStore;
    std::function<void()> m_cancelBenchmarkRecording;
};

} // namespace venkal
