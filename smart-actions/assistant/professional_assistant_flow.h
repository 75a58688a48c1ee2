#pragma once

#include "account/signin/identity_operation_error.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/hub/hub_services.h"
#include "insertion/writer/internal_editor_insertion_manager.h"
#include "platform/system/tasks/result.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

class AppState;
class RecordingControlService;
class SmartTranslateHUDController;
class VoiceInputPipelineError;

// The professional assistant's panel flow. An assistant's shortcut (an official catalog
// assistant, or one in write mode) takes the selected text as the question and opens the
// question panel, or, when the selection cannot be read or is empty (and always for an
// official assistant), starts a recording in which the question is spoken. Enter or a second
// press sends the typed question to the backend function "pro_assistant_query_service"; the
// answer goes straight into this application's own editor when the question was asked from
// one that is still in place, otherwise into the answer panel, from which it is copied.
//
// The question and the answer share one Smart Actions panel of their own (the hub's second
// instance). The run owns the busy state through its processing scope: after each suspension
// it goes on only while the account period and its scope are unchanged, and it releases busy
// only while it still owns it. GUI thread only.
class ProfessionalAssistantFlow final : public QObject, public ProfessionalAssistantFlowHubService {
    Q_OBJECT
public:
    struct Dependencies {
        SmartTranslateHUDController* panel = nullptr;
        // The cancellation scopes, the processing HUD, the busy toast and the recordings.
        RecordingControlService* recordingControl = nullptr;
        // Puts the answer on the clipboard and tells whether it got there; the hub's verified
        // plain-text copy when none.
        std::function<QCoro::Task<bool>(const QString& text)> copyText;
        // The account's ID token; the hub's when none.
        std::function<QCoro::Task<Result<QString, IdentityOperationError>>()> idToken;
        // Whether other applications' selections may be read; the hub's permissions manager
        // (without its prompt) when none.
        std::function<QCoro::Task<bool>()> isAccessibilityTrusted;
        // The front application's selection; the hub's selection reader (clipboard fallback
        // allowed, not preferred) when none.
        std::function<QCoro::Task<std::optional<QString>>()> readSelection;
        // This application's active editor, and the write into it; the shared editor manager
        // when none.
        std::function<std::optional<InternalEditorContextSnapshot>()> captureEditorContext;
        std::function<bool(const QString& text, const InternalEditorContextSnapshot& snapshot)> insertIntoEditor;
    };

    explicit ProfessionalAssistantFlow(Dependencies dependencies, QObject* parent = nullptr);
    ~ProfessionalAssistantFlow() override;

    void attach(AppState& hub);

    // --- The hub's side ----------------------------------------------------------------------
    void toggleProfessionalAssistantInteraction(const QUuid& agentID) override;
    // Each clears its own state and hides the panel only when the other is gone too.
    void dismissProfessionalAssistantDraft() override;
    void dismissProfessionalAssistantResultHUD() override;

    // --- Question ----------------------------------------------------------------------------
    QCoro::Task<void> toggle(ExpressionAgent agent);
    QCoro::Task<void> submit(ExpressionAgent agent);
    void presentProfessionalAssistantDraftHUD(
        bool isWarning, const std::optional<QString>& placeholder, const std::optional<QString>& hint);
    void updateProfessionalAssistantDraftText(const QString& text, const QUuid& agentID);

    // --- Run and answer ----------------------------------------------------------------------
    QCoro::Task<void> runProfessionalAssistantTextQuery(
        ExpressionAgent agent, QString question, std::optional<InternalEditorContextSnapshot> insertionContext);
    void presentProfessionalAssistantResultHUD(const QUuid& agentID, const QString& answer, const QString& title,
        const QString& subtitle, const QString& copyCompletedStatusMessage);
    // `done` hears whether the answer reached the clipboard (false as well when the answer was
    // closed or replaced before the copy began).
    void copyProfessionalAssistantResult(const QString& statusMessage, std::function<void(bool copied)> done = {});

private:
    InterfaceLanguage language() const;
    void setStatusMessage(const QString& message);
    QCoro::Task<bool> isAccessibilityTrusted();
    QCoro::Task<std::optional<QString>> readSelection();
    std::optional<InternalEditorContextSnapshot> captureEditorContext() const;
    void clearOtherPanels();
    void startVoiceQuestion(const ExpressionAgent& agent);
    bool isRunCurrent(const QUuid& scopeID, const QUuid& generation) const;
    void finishRunExit(const QUuid& scopeID, const QUuid& generation);
    void reportAvailabilityFailure(const ExpressionAgent& agent, const VoiceInputPipelineError& error);

    Dependencies m_dependencies;
    // The hub owns this flow, so it outlives it.
    AppState* m_hub = nullptr;
};

} // namespace venkal
