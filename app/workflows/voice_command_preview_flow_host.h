#pragma once

#include "app/analytics/analytics_service.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/home/home_savings_v1.h"
#include "app/home/home_workflow_activity_projection_scope.h"
#include "app/localization/interface_language.h"
#include "app/workflows/voice_command_plan_values.h"
#include "app/workflows/voice_workflow_connector_config.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

namespace venkal {

class AppState;
class HubPanelState;

// What the voice-command preview flow reads and writes of the application's state. The flow
// itself lives with the voice-command feature; the hub answers these from its own sections and
// never sees the flow's types. GUI thread only.
class VoiceCommandPreviewFlowHost {
public:
    // (run id, seconds from the recording's start to its preview)
    using PreviewPreparation = std::pair<QString, double>;

    virtual ~VoiceCommandPreviewFlowHost() = default;

    // The generations, run tokens and the running execution of the preview.
    virtual HubPanelState& panels() = 0;

    // The signed-in account's uid; none when nobody is signed in.
    virtual std::optional<QString> signedInUID() const = 0;
    // Whether the signed-in account is a guest.
    virtual bool isGuestSignedIn() const = 0;
    virtual std::optional<QString> firebaseDataNamespace() const = 0;
    // Read again on every ask: a switch while a preview is open makes it stale.
    virtual bool isInternalTestMode() const = 0;
    virtual InterfaceLanguage interfaceLanguage() const = 0;
    virtual std::optional<ExpressionAgent> expressionAgent(const std::optional<QUuid>& id) const = 0;
    // The saved connectors, as stored; the flow narrows them to an assistant's.
    virtual QList<VoiceWorkflowConnectorConfig> savedVoiceWorkflowConnectors() const = 0;

    virtual void logEvent(const QString& name, const AnalyticsParameters& parameters) = 0;
    virtual void setStatusMessage(const QString& message) = 0;
    // Closes the processing status panel as the user would.
    virtual void hideStatusHUD() = 0;
    // Says `message` on the status panel, beside where the person spoke: the status line alone
    // is read only in the tray menu, which a desktop without a tray never shows.
    virtual void showStatusNotice(const QString& message) = 0;
    // Whether a recording runs or is starting, the application is busy, or a processing task
    // is tracked: a parked task is not resumed meanwhile.
    virtual bool isVoiceTaskActive() const = 0;

    virtual std::optional<PreviewPreparation> homeSavingsPreviewPreparation() const = 0;
    virtual void setHomeSavingsPreviewPreparation(std::optional<PreviewPreparation> value) = 0;

    // One confirmed run for the Home page's workflow activity. True when the store counted it;
    // the host then publishes the new snapshot and counts one use of the assistant. A build
    // without the activity store records nothing.
    virtual bool recordPreviewCompletion(const QString& runID, const QList<VoiceCommandEffectState>& states,
        const std::optional<QUuid>& agentID, const QDateTime& completedAt)
        = 0;
    virtual void recordHomeSavings(
        const HomeSavingsV1::Observation& observation, const HomeWorkflowActivityProjectionScope& scope)
        = 0;
};

// The hub's answer to the flow, over `hub`'s sections; it must not outlive the hub.
std::unique_ptr<VoiceCommandPreviewFlowHost> makeVoiceCommandPreviewFlowHost(AppState& hub);

} // namespace venkal
