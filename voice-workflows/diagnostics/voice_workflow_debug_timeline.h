#pragma once

#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-workflows/connectors/voice_workflow_plan_step_resolver.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace venkal {

// The diagnostic trail of voice workflows in internal test builds: named events (the newest 160
// in the hub's diagnostics document, every one as a line of the JSON-lines log) and plan
// snapshots (the newest 30). Outside internal test mode nothing is recorded. Every record
// passes the diagnostics privacy allow-list and the payloads below carry codes, counts, flags
// and identifiers only: never what the user said, a field's value, a destination's or a tool's
// name. Every failure is silent.
class VoiceWorkflowDebugTimeline {
public:
    static constexpr const char* timelineDocument = "venkal.voiceWorkflow.debugTimeline.global";
    static constexpr const char* snapshotDocument = "venkal.voiceWorkflow.planDebugSnapshots.global";
    static constexpr int timelineLimit = 160;
    static constexpr int snapshotLimit = 30;

    struct Host {
        // Asked at the start of every call.
        std::function<bool()> internalTestMode;
        // The hub's bounded diagnostics document (ErrorCenterLog::prependDiagnosticsEntry).
        std::function<void(const QVariantMap& entry, const QString& key, int limit)> prependDiagnosticsEntry;
        // The log file; empty for none. Its folder is made when missing.
        std::function<QString()> logPath;
        QString appVersion = QStringLiteral("nil");
        QString appBuild = QStringLiteral("nil");
        std::function<QDateTime()> clock;
    };

    explicit VoiceWorkflowDebugTimeline(Host host);

    void recordEvent(const std::optional<QUuid>& runID, const QString& event, const std::optional<QUuid>& agentID,
        const QVariantMap& details = {});
    void recordPlanSnapshot(const QUuid& runID, const QString& phase, const std::optional<QUuid>& agentID,
        const QList<VoiceWorkflowConnectorConfig>& connectors, const QList<VoiceWorkflowToolDescriptor>& toolCatalog,
        const std::optional<VoiceWorkflowPlanResponse>& response, const std::optional<VoiceWorkflowPlanResolvedSteps>& resolvedSteps);
    // One compact line with sorted keys, appended; nothing when the file cannot be written.
    void appendEventToDisk(const QVariantMap& record) const;

    // "<libraryLogs>/Venkal/voice-workflow-debug.jsonl", its folder made; empty when it cannot be.
    static QString defaultLogPath();

    static QVariantMap candidatePayload(const VoiceWorkflowCandidate& candidate, const QList<VoiceWorkflowConnectorConfig>& connectors);
    static QVariantMap stepPayload(const VoiceWorkflowPlanStep& step, const QList<VoiceWorkflowConnectorConfig>& connectors);
    static QVariantMap connectorPayload(const VoiceWorkflowConnectorConfig& connector);
    // The tool without its name, description or schema text.
    static QVariantMap toolPayload(const VoiceWorkflowToolDescriptor& tool);
    static QVariantMap errorPayload(const QString& analyticsErrorCode);

private:
    QString now() const;

    Host m_host;
};

} // namespace venkal
