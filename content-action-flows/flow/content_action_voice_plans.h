#pragma once

#include "app/actions/content_action_records.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "platform/system/tasks/result.h"
#include "connectors/executor/mcp_client_manager.h"
#include "content-actions/policies/content_action_voice_plan_policy.h"
#include "insertion/hud/status_hud_controller.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QTimeZone;

namespace venkal {

class AppState;
struct ContentActionVoiceInstructionRequest;
class CaughtError;
class IdentityOperationError;
class ContentActionFlow;
class VoiceWorkflowDebugTimeline;
struct VoiceWorkflowAppContext;
struct VoiceWorkflowToolDescriptor;
struct TranscriptRequestPayload;
struct VoiceWorkflowCandidate;
struct VoiceWorkflowPlanResponse;

// The calendar event a planner candidate describes, with `defaultZone` where it names none;
// none for an invitation, a repeating event, a start that cannot be read or an event that is not
// valid. An end it does not give is the start plus its duration (30 minutes unless it says,
// kept to 15 minutes .. one day).
std::optional<ContentActionCalendarEventPayload> contentActionCalendarEvent(
    const VoiceWorkflowCandidate& candidate, const QTimeZone& defaultZone);

// What a planner's answer for a content action becomes: one reviewed item, the whole plan
// handed to the cast, a message why nothing is created, or nothing at all (the caller then
// answers the instruction as text). Also the calendar planning of a create request to a
// calendar, whose plan takes the same road. Works on the hub and the content-action flow that
// owns it, on the GUI thread.
class ContentActionVoicePlans {
public:
    struct Dependencies {
        // The Notion page a reviewed document goes under; the hub's executor when none.
        std::function<QCoro::Task<MCPClientManager::Outcome<ContentActionNotionParent>>(
            VoiceWorkflowConnectorConfig connector, QMap<QString, QString> arguments)>
            resolveNotionParent;
        // The cast of the spoken instruction; without one a hand-off stops at the draft.
        std::function<QCoro::Task<void>(ExpressionAgent agent, QString instruction)> submitCast;
        // The planning request as built, sent; the hub's planning service when none.
        std::function<QCoro::Task<Result<VoiceWorkflowPlanResponse, CaughtError>>(TranscriptRequestPayload payload, QString idToken)>
            plan;
        std::function<QDateTime()> now;
        // The ID token of the planning request; the hub's when none.
        std::function<QCoro::Task<Result<QString, IdentityOperationError>>()> idToken;
        // The voice-workflow diagnostics trail (internal test mode only); none: nothing recorded.
        std::shared_ptr<VoiceWorkflowDebugTimeline> debugTimeline;
    };

    ContentActionVoicePlans(AppState& hub, ContentActionFlow& flow, Dependencies dependencies);
    ~ContentActionVoicePlans();
    ContentActionVoicePlans(const ContentActionVoicePlans&) = delete;
    ContentActionVoicePlans& operator=(const ContentActionVoicePlans&) = delete;

    // What the plan policy makes of a planner's answer for a content action.
    static ContentActionVoicePlanDecision decisionOf(const VoiceWorkflowPlanResponse& response);

    // The plan's decision acted on. False only when nothing was done and nothing shown.
    QCoro::Task<bool> resolvePlan(VoiceWorkflowPlanResponse response, ContentActionPlanningContext planningContext,
        ExpressionAgent agent, QDateTime runStartedAt, std::optional<QDateTime> savingsStartedAt);

    // The one step's candidate as a review for the connector it matched, shown for Create.
    QCoro::Task<ContentActionVoiceReviewPreparationOutcome> prepareReview(VoiceWorkflowCandidate candidate,
        VoiceWorkflowConnectorConfig connector, QString sourceText, QUuid sourceSnapshotID, ContentActionSourceKind sourceKind,
        ContentActionExecutionScope executionScope, ExpressionAgent agent, QString actionID, QDateTime savingsStartedAt);
    // Tells the user and analytics how a preparation of the plan planned in that context ended;
    // always true.
    bool completePreparation(
        const ContentActionVoiceReviewPreparationOutcome& outcome, const ContentActionPlanningContext& planningContext);
    // The plan handed to the cast while the Smart Actions draft is the one planned for, else
    // the user sent to the voice-command feature.
    QCoro::Task<void> handoffToSmartWorkflow(
        VoiceWorkflowPlanResponse response, ExpressionAgent agent, ContentActionPlanningContext planningContext);

    // A create request to a calendar: the source sent to the planner with the calendar planning
    // instruction and only this connector's tools, and the plan resolved as a spoken one is.
    QCoro::Task<void> startCalendarPlanning(ExpressionAgent agent, VoiceWorkflowConnectorConfig connector, QString actionID,
        QString sourceText, QUuid sourceSnapshotID, ContentActionSourceKind sourceKind);
    static const QString& calendarPlanningInstruction();

    // A spoken instruction on the panel's content, planned with the catalog given. True when it
    // was dealt with here (a review, the cast, a shown failure) or went stale; false only when
    // the plan leaves it to the text answer.
    QCoro::Task<bool> planVoiceInstruction(QString instruction, QString sourceText, QUuid sourceSnapshotID,
        ContentActionSourceKind sourceKind, QList<VoiceWorkflowToolDescriptor> toolCatalog, VoiceWorkflowAppContext appContext,
        ExpressionAgent agent, QString idToken, QDateTime savingsStartedAt);
    // A spoken instruction on the panel's content from its connectors' tools to the planner's
    // answer: the tool catalog of the assistant's enabled connectors, the ID token, then the
    // plan. True when it ended here (dealt with, failed and shown, or gone stale), false only
    // when the plan leaves it to the text answer.
    QCoro::Task<bool> runVoiceInstruction(ContentActionVoiceInstructionRequest request);
    // Why a spoken instruction could not be planned: status line, error center, error HUD.
    void presentPlanningFailure(const CaughtError& error, const QString& route);
    // A diagnostic: the enabled remote MCP servers that gave the catalog no tool.
    void recordRemoteMCPToolAvailability(const std::optional<QUuid>& runID, const std::optional<QUuid>& agentID,
        const QList<VoiceWorkflowConnectorConfig>& connectors, const QList<VoiceWorkflowToolDescriptor>& toolCatalog);
    static QString planningFailureTitle(InterfaceLanguage language);

    // The texts of the outcomes, in the interface language.
    struct OutcomeTexts {
        QString title;
        QString message;
        QString route;
        QString errorCode;
    };
    static std::optional<OutcomeTexts> outcomeTexts(const ContentActionVoiceReviewPreparationOutcome& outcome, InterfaceLanguage language);
    // The error panel of a failure, and of an outcome that is shown (none for the others).
    static StatusHUDController::Presentation failurePresentation(const QString& title, const QString& detail);
    static std::optional<StatusHUDController::Presentation> outcomePresentation(
        const ContentActionVoiceReviewPreparationOutcome& outcome, InterfaceLanguage language);
    static QString noActionBlockedMessage(InterfaceLanguage language);
    static QString defaultBlockedMessage(InterfaceLanguage language);
    static QString requestedAppName(InterfaceLanguage language);

private:
    InterfaceLanguage language() const;
    QDateTime now() const;
    void showFailure(const QString& title, const QString& detail, const std::optional<CaughtError>& error);
    void reportCalendarPlanningFailure(const CaughtError& error, const QString& errorCode, VoiceWorkflowConnectorKind kind);
    ContentActionExecutionScope currentScope() const;
    QCoro::Task<Result<VoiceWorkflowPlanResponse, CaughtError>> sendPlan(TranscriptRequestPayload payload, QString idToken);
    void recordDebugEvent(const QUuid& runID, const QString& event, const QUuid& agentID, const QVariantMap& details);

    AppState* m_hub;
    ContentActionFlow* m_flow;
    Dependencies m_dependencies;
    std::shared_ptr<ContentActionVoicePlans*> m_alive = std::make_shared<ContentActionVoicePlans*>(this);
};

} // namespace venkal
