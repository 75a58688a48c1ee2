#include "diagnostics/telemetry/diagnostics_service.h"

#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_service.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_queries.h"
#include "app/hub/hub_user_data_state.h"
#include "app/assistants/agents/expression_agent.h"
#include "diagnostics/telemetry/pipeline_diagnostics_store.h"
#include "diagnostics/telemetry/voice_usage_stats_store.h"
#include "diagnostics/watchdog/app_responsiveness_store.h"
#include "diagnostics/watchdog/app_responsiveness_watchdog.h"
#include "diagnostics/watchdog/app_stall_telemetry_parameters.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QUuid>
#include <QVariant>

#include <mutex>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(lcResponsiveness, "venkal.responsiveness")

std::optional<AnalyticsValue> analyticsValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return std::nullopt;
    case QMetaType::Bool:
        return AnalyticsValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return AnalyticsValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return AnalyticsValue::decimal(value.toDouble());
    case QMetaType::QUuid:
        return AnalyticsValue(value.toUuid().toString(QUuid::WithoutBraces).toLower());
    default:
        break;
    }
    // Any other value that has a textual description is sent as that text (an unsigned
    // number as its decimal digits).
    if (value.canConvert<QString>())
        return AnalyticsValue(value.toString());
    return std::nullopt;
}

} // namespace

// Carries the watchdogs' reports from their threads to the GUI thread while the service
// lives; after that, nobody hears them.
struct DiagnosticsService::ReportRelay : std::enable_shared_from_this<ReportRelay> {
    std::mutex lock;
    DiagnosticsService* service = nullptr;

    void relay(const AppResponsivenessRecord& record, AppStallTelemetrySource source)
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [weak = weak_from_this(), record, source] {
                const std::shared_ptr<ReportRelay> held = weak.lock();
                if (!held)
                    return;
                std::lock_guard guard(held->lock);
                if (held->service)
                    held->service->reportOnGUIThread(record, source);
            },
            Qt::QueuedConnection);
    }
};

DiagnosticsService::DiagnosticsService()
    : DiagnosticsService(Options {})
{
}

DiagnosticsService::DiagnosticsService(Options options)
    : m_options(std::move(options))
    , m_relay(std::make_shared<ReportRelay>())
{
    m_relay->service = this;
}

DiagnosticsService::~DiagnosticsService()
{
    {
        std::lock_guard guard(m_relay->lock);
        m_relay->service = nullptr;
    }
    m_heartbeat.reset();
    m_stall.reset();
}

void DiagnosticsService::attach(AppState& hub)
{
    m_hub = &hub;
    m_usageStore = std::make_unique<VoiceUsageStatsStore>(hub.standardDefaults());
    hub.registerScopedStore(&m_usageStore->storage());
    m_pipelineStore = std::make_unique<PipelineDiagnosticsStore>(hub.standardDefaults());
}

void DiagnosticsService::loadUsageStats()
{
    if (m_hub && m_usageStore)
        m_hub->userData().setUsageStats(m_usageStore->load());
}

void DiagnosticsService::reloadScopedUsageStats()
{
    loadUsageStats();
}

void DiagnosticsService::saveUsageStats(const VoiceUsageStats& stats)
{
    if (m_usageStore)
        m_usageStore->save(stats);
}

void DiagnosticsService::reloadPipelineDiagnostics()
{
    if (!m_hub || !m_pipelineStore)
        return;
    const PipelineDiagnosticsLoadResult loaded = m_pipelineStore->load(PipelineDiagnosticsStore::currentProfile());
    const QString backendRoute = PipelineDiagnosticsStore::backendRouteProfile().id();
    QList<PipelineDiagnosticsProfileStats> comparisons;
    for (const PipelineDiagnosticsProfileStats& record : loaded.comparisons) {
        if (record.id() != backendRoute)
            comparisons.append(record);
    }
    std::optional<PipelineDiagnosticsProfileStats> firebase
        = m_pipelineStore->stats(PipelineDiagnosticsStore::backendRouteProfile());
    if (firebase && firebase->stats.timingBreakdownVersion != PipelineDiagnosticsStats::currentTimingBreakdownVersion)
        firebase.reset();
    HubUserDataState& data = m_hub->userData();
    data.setPipelineDiagnostics(loaded.current);
    data.setPipelineDiagnosticsComparisons(comparisons);
    data.setFirebasePipelineDiagnostics(firebase);
}

void DiagnosticsService::recordPipelineRun(const std::optional<QUuid>& agentID, const PipelineTimingSnapshot& timing)
{
    if (!m_hub || !m_pipelineStore)
        return;
    const PipelineDiagnosticsProfile profile = PipelineDiagnosticsStore::profileFor(m_hub->expressionAgent(agentID), timing);
    const std::optional<PipelineDiagnosticsProfileStats> stored = m_pipelineStore->stats(profile);
    PipelineDiagnosticsStats stats
        = stored ? stored->stats : PipelineDiagnosticsStats::fresh(profile.speechModelName, profile.rewriteModelName);
    stats.record(timing);
    m_pipelineStore->save(stats, profile);
    reloadPipelineDiagnostics();
}

void DiagnosticsService::configureResponsivenessMonitoring()
{
    if (!m_hub || m_heartbeat)
        return;
    const auto path = [this](const QString& fileName) {
        return m_options.watchdogFolder.isEmpty() ? AppResponsivenessStore::standardPath(fileName)
                                                  : m_options.watchdogFolder + QLatin1Char('/') + fileName;
    };
    const std::weak_ptr<ReportRelay> relay = m_relay;
    // Each report is logged on its watchdog's thread; what touches the hub runs on the GUI
    // thread, while the service is there to hear it.
    const auto heartbeatReport = [relay](const AppResponsivenessRecord& record) {
        qCInfo(lcResponsiveness).noquote()
            << QStringLiteral("Main-thread heartbeat stall: schema=%1 status=%2 stage=%3 duration_seconds=%4 app_version=%5 app_build=%6")
                   .arg(record.schemaVersion)
                   .arg(AppResponsivenessRecord::rawValue(record.status), responsivenessStageRawValue(record.stage))
                   .arg(record.durationSeconds)
                   .arg(record.appVersion, record.appBuild);
        if (const std::shared_ptr<ReportRelay> held = relay.lock())
            held->relay(record, AppStallTelemetrySource::heartbeat);
    };
    const auto stallReport = [relay](const AppResponsivenessRecord& record) {
        // A stall left by an earlier run goes without a trace: the heartbeat tells of hangs.
        if (record.status != AppResponsivenessRecord::Status::recovered)
            return;
        qCInfo(lcResponsiveness).noquote() << QStringLiteral("Main-thread stall recovered: stage=%1 duration_ms=%2")
                                                  .arg(responsivenessStageRawValue(record.stage))
                                                  .arg(record.durationMilliseconds);
        if (const std::shared_ptr<ReportRelay> held = relay.lock())
            held->relay(record, AppStallTelemetrySource::stall);
    };
    m_heartbeat = std::make_shared<AppResponsivenessWatchdog>(AppResponsivenessWatchdog::Configuration { 1.0, 5.0 },
        path(QStringLiteral("responsiveness.json")), heartbeatReport, m_options.sleep, runtimeAppVersionString(),
        runtimeAppBuildString());
    m_stall = std::make_shared<AppResponsivenessWatchdog>(AppResponsivenessWatchdog::Configuration { 0.1, 0.25, AppResponsivenessWatchdog::accessibilityBusRoute() },
        path(QStringLiteral("responsiveness-stall.json")), stallReport, m_options.sleep, runtimeAppVersionString(),
        runtimeAppBuildString());
    HubUserDataState& data = m_hub->userData();
    data.stallMonitor() = m_stall;
    data.setResponsivenessMonitor(m_heartbeat);
    m_heartbeat->start();
    m_stall->start();
    m_hub->updateResponsivenessStage();
}

void DiagnosticsService::stopResponsivenessMonitoring()
{
    if (m_heartbeat)
        m_heartbeat->stopNow();
    if (m_stall)
        m_stall->stopNow();
}

void DiagnosticsService::reportOnGUIThread(const AppResponsivenessRecord& record, AppStallTelemetrySource source)
{
    if (!m_hub)
        return;
    const std::optional<QMap<QString, QString>> parameters
        = stallTelemetryParameters(m_hub->userData().stallTelemetry(), record, source);
    if (!parameters)
        return;
    AnalyticsParameters sent;
    for (auto it = parameters->cbegin(); it != parameters->cend(); ++it)
        sent.insert_or_assign(it.key(), AnalyticsValue(it.value()));
    m_hub->analytics().logEvent(QStringLiteral("app_main_thread_stall"), sent);
}

void DiagnosticsService::trackAppOpened(const QString& entrySource)
{
    if (!m_hub)
        return;
    const std::optional<FirebaseAuthenticatedUser>& user = m_hub->account().firebaseAuthenticatedUser();
    const QString authState = !user ? QStringLiteral("signed_out")
        : user->isAnonymous         ? QStringLiteral("guest")
                                    : QStringLiteral("signed_in");
    m_hub->analytics().logEvent(QStringLiteral("app_open"),
        { { QStringLiteral("app_version"), AnalyticsValue(runtimeAppVersionString()) },
            { QStringLiteral("build_number"), AnalyticsValue(runtimeAppBuildString()) },
            { QStringLiteral("platform"), AnalyticsValue(QStringLiteral("linux")) },
            { QStringLiteral("entry_source"), AnalyticsValue(entrySource) },
            { QStringLiteral("auth_state"), AnalyticsValue(authState) } });
}

void DiagnosticsService::logEvent(const QString& name, const QVariantMap& parameters)
{
    if (!m_hub)
        return;
    AnalyticsParameters converted;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
        converted.insert_or_assign(it.key(), analyticsValue(it.value()));
    m_hub->analytics().logEvent(name, converted);
}

void DiagnosticsService::cancelBenchmarkRecording()
{
    if (m_cancelBenchmarkRecording)
        m_cancelBenchmarkRecording();
}

void DiagnosticsService::setBenchmarkRecordingCanceller(std::function<void()> canceller)
{
    m_cancelBenchmarkRecording = std::move(canceller);
}

void DiagnosticsService::syncUserProperties(const AppSettings& settings, const ExpressionWorkspace& workspace,
    const PermissionSnapshot& permissions, const std::optional<FirebaseAuthenticatedUser>& user)
{
    if (m_hub)
        m_hub->analytics().syncUserProperties(settings, workspace, permissions, user);
}

} // namespace venkal
