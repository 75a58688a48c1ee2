#pragma once

#include "app/actions/content_action_create_request.h"
#include "app/actions/content_action_records.h"
#include "app/localization/interface_language.h"
#include "content-action-flows/write/content_action_write_execution.h"
#include "insertion/hud/status_hud_controller.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QMap>
#include <QTimeZone>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AppState;
struct HomeWorkflowActivityDiagnostics;
class ContentActionEffectLedger;
class ContentActionVoicePlans;
class VoiceWorkflowDebugTimeline;
class IdentityOperationError;
struct TranscriptRequestPayload;
struct VoiceWorkflowPlanResponse;
class ContentActionExecutionGate;
class RecordingControlService;
class SmartActionsFlow;
class SmartTranslateHUDController;
struct SmartTranslateHUDPresentation;

// "test" in internal test mode, else "live": the environment of every effect key.
QString contentActionEffectEnvironment();

// A content action that creates one item in a connected app, from the request to the write:
// the create flow settles the one destination and freezes the request into a review; an exact
// capture runs at once, a Notion page waits for the user's Create in the Smart Actions panel;
// the prepared execution checks scope, gate and connector and starts the write as the one
// tracked processing task; a write whose outcome is unknown asks the user, records the answer
// once and, after "not created", writes the same content once more under a new identity.
// Works on the hub's panel state, on the GUI thread; every asynchronous step holds the flow
// through a guard and does nothing once the flow is gone.
class ContentActionFlow {
public:
    struct Dependencies {
        // The Smart Actions panel (the review) and its flow (the draft's warning and dismissal,
        // the note title); none in tests that do not look at them.
        SmartTranslateHUDController* panel = nullptr;
        SmartActionsFlow* smartActions = nullptr;
        // The tracked processing task, the HUD's cancel scopes and the busy state; without it
        // the write runs as a task of its own (tests).
        RecordingControlService* recordingControl = nullptr;
        // The connector executor's content-action write and the Notion parent; the hub's
        // executor when none.
        ContentActionWriteHost::Dispatch dispatch;
        std::function<QCoro::Task<MCPClientManager::Outcome<ContentActionNotionParent>>(
            VoiceWorkflowConnectorConfig connector, QMap<QString, QString> arguments)>
            resolveNotionParent;
        std::function<QDateTime()> now;
        // The cast of a spoken instruction handed over from a plan, and the planning request of
        // calendar planning; the hub's planning service when none.
        std::function<QCoro::Task<void>(ExpressionAgent agent, QString instruction)> submitCast;
        std::function<QCoro::Task<Result<VoiceWorkflowPlanResponse, CaughtError>>(TranscriptRequestPayload payload, QString idToken)>
            plan;
        std::function<QCoro::Task<Result<QString, IdentityOperationError>>()> idToken;
        // The voice-workflow diagnostics trail of planned instructions (internal test mode only).
        std::shared_ptr<VoiceWorkflowDebugTimeline> debugTimeline;
    };

    ContentActionFlow(AppState& hub, std::shared_ptr<ContentActionEffectLedger> ledger,
        std::shared_ptr<ContentActionExecutionGate> gate, Dependencies dependencies);
    ~ContentActionFlow();

    QCoro::Task<void> startCreate(ContentActionCreateRequest request);
    // An exact capture run without a panel: the click was the decision.
    QCoro::Task<void> executeDirect(ExpressionAgent agent, ContentActionPreparedReview review);
    // The request has several outcomes or an ambiguous destination: the user is sent to the
    // voice-command feature; nothing starts.
    void presentSmartWorkflowHandoff(const QString& reason);

    // The review becomes the one pending review and, once the gate holds it, is shown in the
    // Smart Actions panel with Create and Cancel.
    void prepareReview(ExpressionAgent agent, ContentActionPreparedReview review);
    void cancelReview(const ContentActionPreparedReview& review);
    QCoro::Task<void> startPreparedExecution(
        ExpressionAgent agent, ContentActionPreparedReview review, QString decision, bool requiresPendingReview);

    // The live question about this run's write, and the user's answer to it.
    void presentUnknownOutcome(const ContentActionUnknownOutcomeRecovery& recovery);
    QCoro::Task<void> resolveUnknownOutcome(QUuid expectedRunID, bool wasCreated);

    void showWriteProgress(const QString& destinationName);

    // A created item counted once per run: the Home activity, its savings and the assistant's
    // use. `scope` is checked against the current account; `restarted` drops the preview (the
    // content is not kept across a restart).
    struct ConfirmedCreation {
        QUuid runID;
        std::optional<QUuid> agentID;
        QDateTime startedAt;
        VoiceWorkflowConnectorKind connectorKind = VoiceWorkflowConnectorKind::appleNotes;
        bool isCalendarEvent = false;
        std::optional<QString> preview;
    };
    void recordConfirmedCreation(const ConfirmedCreation& creation, const std::optional<HomeWorkflowActivityProjectionScope>& scope);
    // A created item's timings for its Home activity: only while the internal test mode and its
    // pages are both on; the milliseconds from the start of the write to its end, never below 0.
    static std::optional<HomeWorkflowActivityDiagnostics> activityDiagnostics(
        const QDateTime& startedAt, const QDateTime& completedAt);

    // The panel presentation of a review, without its callbacks.
    static SmartTranslateHUDPresentation reviewPresentation(const ContentActionPreparedReview& review, InterfaceLanguage language);
    static QString reviewText(const ContentActionPreparedReview& review, InterfaceLanguage language);
    // The status panel's questions and the write's progress, without their handlers.
    static StatusHUDController::Presentation unknownOutcomePresentation(
        const ContentActionPreparedReview& review, InterfaceLanguage language);
    static StatusHUDController::Presentation restartedUnknownOutcomePresentation(
        const QString& destinationName, const QUuid& runID, InterfaceLanguage language);
    static StatusHUDController::Presentation writeProgressPresentation(const QString& destinationName, InterfaceLanguage language);
    // A Notion page's title: the moment in the interface language, medium date and short time.
    static QString notionTimestampTitle(InterfaceLanguage language, const QDateTime& date, const QTimeZone& zone);

    ContentActionWriteExecution& writeExecution() { return *m_write; }
    // Plans for content actions: spoken instructions and calendar planning.
    ContentActionVoicePlans& voicePlans() { return *m_voicePlans; }
    // The title of a note made from the text: the Smart Actions flow's, else the text simplified
    // to 48 characters.
    QString noteTitle(const QString& text) const;
    // Ends the Smart Actions draft; `preservingHUD` keeps the panel for what follows.
    void dismissDraft(bool preservingHUD);

private:
    void presentError(const QString& title, const QString& detail, const std::optional<CaughtError>& error,
        const QHash<QString, QString>& context = {});
    ContentActionExecutionScope currentScope() const;
    InterfaceLanguage language() const;
    QDateTime now() const;
    ContentActionWriteHost makeWriteHost();

    AppState* m_hub;
    std::shared_ptr<ContentActionEffectLedger> m_ledger;
    std::shared_ptr<ContentActionExecutionGate> m_gate;
    Dependencies m_dependencies;
    std::unique_ptr<ContentActionWriteExecution> m_write;
    std::unique_ptr<ContentActionVoicePlans> m_voicePlans;
    // Cleared when the flow ends, for the tasks and buttons that may outlive it.
    std::shared_ptr<ContentActionFlow*> m_alive = std::make_shared<ContentActionFlow*>(this);
};

} // namespace venkal
