#pragma once

#include "app/assistants/agents/expression_agent.h"
#include "app/hub/held_confirmed_runs.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "insertion/hud/status_hud_controller.h"
#include "voice-command-flow/cast/cast_coordinator.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AppState;
class SmartActionsFlow;
class VoiceCommandPreviewFlowHost;
class VoiceCommandPreviewHUDController;
struct SmartTranslateDraftState;

// The hub's one cast coordinator and what it asks of the hub: the signed-in scope, the
// capabilities of the assistant's connectors, the connector executor's writes and read-backs
// (as content actions, so reconciliation reads the cast's title), the account's token, the
// status panel's planning progress, the tray's redraw, analytics, home activity and the error
// center. Every closure holds the hub weakly. Also the cast's entry from the Smart Actions draft
// (`submitCast`) and the start-up's parking of a left-over cast. GUI thread.
class ContentActionCastWiring final {
public:
    using MakePanel = std::function<std::unique_ptr<VoiceCommandPreviewHUDController>()>;

    // `recovery` is the cast's own snapshot store; `smartActions` (may be none in tests) shows
    // the draft's warnings and closes it.
    ContentActionCastWiring(AppState& hub, MakePanel makePanel, std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery,
        SmartActionsFlow* smartActions);
    ~ContentActionCastWiring();

    CastCoordinator& coordinator() const { return *m_coordinator; }

    // The draft's text (the selection read when it holds none of its own) with the instruction
    // (the draft's when none is given) planned as a cast; the draft closed once the preview is
    // shown, or the refusal or failure said in its panel. Returns when planning has ended.
    QCoro::Task<void> submitCast(ExpressionAgent agent, std::optional<QString> instruction);
    // The left-over snapshot parked and the parked casts listed, while nothing is shown.
    QCoro::Task<void> refreshPendingCastTasks();
    std::optional<CastSourceCaptureIdentity> castSourceCaptureIdentity() const;

    // The status panel's planning progress ("Finding actions…"), closable with `cancel`, under
    // its own lifecycle.
    static StatusHUDController::Presentation planningPresentation(InterfaceLanguage language, QString lifecycleID,
        std::function<void()> cancel);

    // What a draft's input is refused with, if anything: a source that is not text, no text, a
    // text over 20,000 or an instruction over 1,500 Unicode scalars.
    static std::optional<CastCopy::Key> inputRefusal(const SmartTranslateDraftState& draft, const QString& instruction);

private:
    void showPlanning(bool shown, std::function<void()> cancel);
    void recordFailure(const CastCoordinator::Failure& failure, const QString& stage);
    void startRecovery(const VoiceCommandPreviewOutcome& outcome);
    void tellKeptAside(const QStringList& keptAside);
    QCoro::Task<CastCoordinator::DispatchAnswer> dispatchOutcome(VoiceCommandConfirmedOutcome outcome, QString confirmedAt,
        CastCoordinator::FormattingContext formatting, CastCoordinator::AuthorizeWrite authorize, CancellationToken cancellation);
    QCoro::Task<CastCoordinator::DispatchAnswer> reconcileOutcome(VoiceCommandConfirmedOutcome outcome, QString reference,
        QString confirmedAt, CastCoordinator::FormattingContext formatting, CancellationToken cancellation);
    QList<VoiceWorkflowConnectorConfig> enabledConnectors(const std::optional<QUuid>& agentID) const;
    InterfaceLanguage language() const;

    QPointer<AppState> m_hub;
    std::unique_ptr<VoiceCommandPreviewFlowHost> m_host;
    SmartActionsFlow* m_smartActions = nullptr;
    std::shared_ptr<VoiceCommandAppPreferenceStore> m_preferences;
    std::unique_ptr<CastCoordinator> m_coordinator;
    // Asks the coordinator for the cast it holds confirmed; ends before the coordinator does.
    HeldConfirmedRuns::Registration m_heldRun;
};

} // namespace venkal
