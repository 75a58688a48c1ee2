#pragma once

// The least of the connector side that the execution session asks for: the frozen request
// context of a plan with its route check, the content action a run may be planned for, the
// destination match of a candidate and the step route resolver. The connector side's own
// records take their place; the session uses only what is declared here.

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

struct VoiceWorkflowCandidate;
struct VoiceWorkflowDestinationBinding;
struct VoiceWorkflowPlanStep;
class MCPIntentPreferenceStore;

// One tool offered to the planner.
struct VoiceWorkflowToolDescriptor {
    QString serverID;
    QString serverName;
    std::optional<QString> providerID;
    QString toolName;
    QString toolDescription;

    bool operator==(const VoiceWorkflowToolDescriptor&) const = default;
};

// The application in front when the request was spoken.
struct VoiceWorkflowAppContext {
    std::optional<QString> appName;
    std::optional<QString> appBundleIdentifier;
    std::optional<QString> windowTitle;

    bool operator==(const VoiceWorkflowAppContext&) const = default;
};

// What a quick-command planning request carried, frozen for the life of the run.
struct VoiceWorkflowQuickCommandRequestContext {
    QList<VoiceWorkflowToolDescriptor> toolCatalog;
    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    QString currentDateTime;
    QString currentTimeZone;
    QString currentLocale;
    std::optional<VoiceWorkflowAppContext> appContext;

    // A locked exact route whose server and tool (and provider, when it names one) were offered.
    bool containsExactFrozenRoute(const VoiceWorkflowDestinationBinding& binding) const;

    bool operator==(const VoiceWorkflowQuickCommandRequestContext&) const = default;
};

struct ContentActionExecutionScope {
    std::optional<QString> accountNamespace;
    QUuid sessionGeneration;

    bool operator==(const ContentActionExecutionScope&) const = default;
};

// A content action on selected content handed to voice-workflow planning.
struct ContentActionPlanningContext {
    QString instruction;
    QString sourceText;
    QUuid sourceSnapshotID;
    std::optional<VoiceWorkflowAppContext> appContext;
    ContentActionExecutionScope executionScope;
    QString actionID;

    bool operator==(const ContentActionPlanningContext&) const = default;
};

namespace VoiceWorkflowConnectorMatch {
// The one enabled connector that serves the candidate: the connector whose identifier is the
// candidate's server, else the only one of the candidate's kind; none when that is not one.
std::optional<VoiceWorkflowConnectorConfig> preferredConnector(
    const VoiceWorkflowCandidate& candidate, const QList<VoiceWorkflowConnectorConfig>& connectors);
} // namespace VoiceWorkflowConnectorMatch

// Whether the step waits for exactly one missing field that the device can answer itself.
bool voiceWorkflowHasFocusedFieldClarification(const VoiceWorkflowPlanStep& step);

struct VoiceWorkflowPlanResolvedSteps {
    QList<VoiceWorkflowPlanStep> ready;
    QList<VoiceWorkflowPlanStep> needsAttention;
};

namespace VoiceWorkflowPlanStepResolver {
// Routes a ready, dispatchable step whose target one enabled connector serves (and, when a
// locked binding is required, whose binding is locked to that target); any other step comes
// back unrouted, as it was.
VoiceWorkflowPlanResolvedSteps resolve(const QList<VoiceWorkflowPlanStep>& steps,
    const QList<VoiceWorkflowConnectorConfig>& connectors, const MCPIntentPreferenceStore* preferenceStore,
    bool requiresLockedDestinationBinding);
} // namespace VoiceWorkflowPlanStepResolver

} // namespace venkal
