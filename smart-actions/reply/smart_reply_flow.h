#pragma once

#include "account/signin/identity_operation_error.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/hub/hub_services.h"
#include "platform/system/tasks/result.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace venkal {

class AppState;
class RecordingClock;
class RecordingControlService;
class SmartReplyHUDController;

// The smart-reply panel's flow: a reply assistant's shortcut captures the selected message
// into a draft, Enter or a second press hands it to the run against the backend function
// "smart_reply", and the candidates become the result panel, one of which the user copies.
//
// It works on the hub's panel and recording sections, as the Smart Actions flow does. The run
// owns the busy state through its processing scope: after each suspension it goes on only
// while the account period and its scope are unchanged, and it releases busy only while it
// still owns it. GUI thread only.
class SmartReplyFlow final : public QObject, public SmartReplyFlowHubService {
    Q_OBJECT
public:
    struct Dependencies {
        SmartReplyHUDController* panel = nullptr;
        // The cancellation scopes, the processing HUD and the busy toast.
        RecordingControlService* recordingControl = nullptr;
        // The cool-down's clock; the system clock when none.
        std::shared_ptr<RecordingClock> clock;
        // Puts a candidate on the clipboard and tells whether it got there; the hub's plain-text
        // copy when none.
        std::function<bool(const QString& text)> copyText;
        // The account's ID token; the hub's when none.
        std::function<QCoro::Task<Result<QString, IdentityOperationError>>()> idToken;
        // Whether other applications' selections may be read; the hub's permissions manager
        // (without its prompt) when none.
        std::function<QCoro::Task<bool>()> isAccessibilityTrusted;
        // The front application's selection; the hub's selection reader (clipboard fallback
        // allowed, not preferred) when none.
        std::function<QCoro::Task<std::optional<QString>>()> readSelection;
    };

    explicit SmartReplyFlow(Dependencies dependencies, QObject* parent = nullptr);
    ~SmartReplyFlow() override;

    void attach(AppState& hub);

    // --- The hub's side ----------------------------------------------------------------------
    void toggleBuiltInSmartReply(const QUuid& agentID) override;
    void dismissSmartReplyDraft() override;
    void dismissSmartReplyResultHUD() override;

    // --- Draft -------------------------------------------------------------------------------
    QCoro::Task<void> toggle(ExpressionAgent agent);
    QCoro::Task<void> submit(ExpressionAgent agent);
    void presentSmartReplyDraftHUD(
        bool isWarning, const std::optional<QString>& placeholder, const std::optional<QString>& hint);
    void updateSmartReplyText(const QString& text, const QUuid& agentID);
    // The read-only preview line of a long or multi-line message: (line, true), else (none, false).
    static std::pair<std::optional<QString>, bool> smartReplyHUDPreview(const QString& text, InterfaceLanguage language);

    // --- Run and result ----------------------------------------------------------------------
    QCoro::Task<void> runBuiltInSmartReply(ExpressionAgent agent, QString sourceMessage);
    void presentSmartReplyResultHUD(const QUuid& agentID, const QStringList& candidates, const QString& title,
        const QString& copyCompletedStatusMessage);
    void copySmartReplyResult(int index, const QString& statusMessage);

private:
    InterfaceLanguage language() const;
    void setStatusMessage(const QString& message);
    std::optional<ExpressionAgent> orderedAgent(const QUuid& id) const;
    QCoro::Task<std::optional<QString>> readSelection();
    void armCooldown();
    bool isRunCurrent(const QUuid& scopeID, const QUuid& generation) const;
    void finishRunExit(const QUuid& scopeID, const QUuid& generation);

    Dependencies m_dependencies;
    std::shared_ptr<RecordingClock> m_clock;
    // The hub owns this flow, so it outlives it.
    AppState* m_hub = nullptr;
};

} // namespace venkal
