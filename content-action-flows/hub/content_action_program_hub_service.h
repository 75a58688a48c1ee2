#pragma once

#include "app/hub/hub_services.h"
#include "app/hub/parked_work_listings.h"
#include "content-action-flows/flow/content_action_flow.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AppState;
class CastCoordinator;
class ContentActionCastWiring;
class FileVoiceCommandPreviewRecoveryStore;
class VoiceCommandPreviewHUDController;
class ContentActionEffectLedger;
class ContentActionExecutionGate;
struct ContentActionEffectSnapshot;
class UserDefaults;
class VoiceWorkflowRunStore;

// The hub's content actions: the effect ledger and the execution gate of the process, the
// start-up's legacy import and reconciliation, the question about a write left unknown by an
// earlier run, and the account change's withdrawal of what the old session had pending. The
// voice-command half (parked tasks, the preview's stop and dismissal) is the voice-command
// flow's service, passed on as it is. GUI thread.
class ContentActionProgramHubService final : public ContentActionHubService {
public:
    // Whether a legacy marker's write is still in doubt (its run and step records say the
    // outcome is unknown); without one every marker is.
    using LegacyWriteInDoubt = std::function<bool(const QUuid& runID)>;

    ContentActionProgramHubService(std::unique_ptr<ContentActionHubService> voiceCommands,
        std::shared_ptr<ContentActionEffectLedger> ledger, std::shared_ptr<UserDefaults> defaults,
        LegacyWriteInDoubt legacyWriteInDoubt = {});
    ~ContentActionProgramHubService() override;

    // Once, with the finished hub, which outlives this service. What the hub's start-up asked
    // before (it runs inside the hub's construction) runs now: the legacy import, then the
    // question. The reconciliation needs no hub and runs when asked; it touches only writes in
    // flight, never the imported outcomes, so the order between them does not matter.
    void attach(AppState& hub);

    const std::shared_ptr<ContentActionEffectLedger>& ledger() const { return m_ledger; }
    const std::shared_ptr<ContentActionExecutionGate>& gate() const { return m_gate; }
    // "test" in internal test mode, else "live": the effect keys' environment.
    static QString environment();
    // A legacy marker's write is in doubt while both its run and its write step say the outcome
    // is unknown; a run that settled either way (or that the store no longer knows) is not.
    static LegacyWriteInDoubt runStoreWriteInDoubt(const VoiceWorkflowRunStore& runs);

    // What the flows show in and run with; before attach.
    void setFlowDependencies(ContentActionFlow::Dependencies dependencies) { m_flowDependencies = std::move(dependencies); }
    // Made by attach.
    ContentActionFlow* flow() const { return m_flow.get(); }
    // The cast: its own preview panel (a new one each time the cast replaces it) and its own
    // snapshot store; before attach. Without them there is no cast.
    struct CastParts {
        std::function<std::unique_ptr<VoiceCommandPreviewHUDController>()> makePanel;
        std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery;
    };
    void setCastParts(CastParts parts) { m_castParts = std::move(parts); }
    // The one cast coordinator, made by attach; none without cast parts.
    CastCoordinator* castCoordinator() const;

    QCoro::Task<void> startContentActionCreate(std::shared_ptr<const ContentActionCreateRequest> request) override;
    QCoro::Task<bool> planVoiceInstruction(std::shared_ptr<const ContentActionVoiceInstructionRequest> request) override;
    bool presentPendingUnknownOutcomeIfNeeded() override;

    void migrateLegacyUnknownOutcomesForCurrentScope() override;
    void reconcileInterrupted(const std::optional<QString>& accountScope, const QString& errorCode) override;
    void restoreRestartedUnknownOutcomeIfNeeded() override;
    void invalidatePendingContentActionsForSessionChange() override;

    // The user's answer to the question about an earlier run's write.
    void resolveRestartedUnknownOutcome(const QUuid& expectedRunID, bool wasCreated);

    void refreshPendingVoiceCommandTasks() override;
    void refreshPendingCastTasks() override;
    void whenPendingTasksListed(std::function<void()> listed) override;
    void stopVoiceCommandPreviewExecution() override;
    void resetCastCoordinator() override;
    void cancelVoiceCommandPreviewStore() override;
    void deletePendingVoiceCommandPreviewTasks() override;
    void dismissVoiceCommandPreviewHUD() override;
    void resumePendingVoiceCommandTask(const QUuid& entryID) override;
    bool canResumePendingVoiceCommandTask() const override;
    void resumePendingCastTask(const QUuid& entryID) override;
    QList<VoiceCommandPreviewPendingEntry> pendingCastTasks() const override;
    bool castRecoveryReadFailed() const override;
    bool canResumePendingCastTask() const override;
    QCoro::Task<void> submitCast(QUuid agentID, std::optional<QString> instruction) override;

private:
    void presentRestartedUnknownOutcome(const ContentActionEffectSnapshot& snapshot);

    std::unique_ptr<ContentActionHubService> m_voiceCommands;
    std::shared_ptr<ContentActionEffectLedger> m_ledger;
    std::shared_ptr<ContentActionExecutionGate> m_gate;
    std::shared_ptr<UserDefaults> m_defaults;
    LegacyWriteInDoubt m_legacyWriteInDoubt;
    AppState* m_hub = nullptr;
    ContentActionFlow::Dependencies m_flowDependencies;
    std::unique_ptr<ContentActionFlow> m_flow;
    CastParts m_castParts;
    std::unique_ptr<ContentActionCastWiring> m_cast;
    // The parked casts' listings: the start-up's, asked for before the cast exists, runs on attach.
    ParkedWorkListings m_castListings;
    void migrateLegacyUnknownOutcomes(const std::optional<QString>& accountNamespace);

    // Start-up calls made before attach, run once attached.
    bool m_migrateWhenAttached = false;
    bool m_restoreWhenAttached = false;
    // Cleared when this service ends, for the HUD's buttons that may outlive it.
    std::shared_ptr<ContentActionProgramHubService*> m_alive = std::make_shared<ContentActionProgramHubService*>(this);
};

} // namespace venkal
