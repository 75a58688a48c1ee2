#pragma once

#include "account/signin/identity_operation_error.h"
#include "app/actions/official_action_states.h"
#include "app/actions/writing_check_states.h"
#include "app/analytics/analytics_service.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/localization/interface_language.h"
#include "app/catalog/official_catalog.h"
#include "catalog/official_structured_result.h"
#include "content-actions/content_action_definition.h"
#include "insertion/selection/content_action_source_representation.h"
#include "platform/system/tasks/result.h"
#include "smart-actions/reply/smart_reply_intent_model.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AppState;
class CaughtError;
class RecordingClock;
class RecordingControlService;
class SmartReplyIntentPanelController;
class SmartTranslateHUDController;

// The workspace's cached official catalog, confirmed only while the hub's catalog service says
// the stored one is what it fetched in this run; none when nothing readable is cached.
std::optional<OfficialCatalog> officialCachedCatalog(AppState& hub);

// Official (catalog) actions from the Smart Actions panel to their result: the run claims the
// single AI busy state under a cancellable HUD scope, checks parameters and the catalog's
// capabilities, converts on this computer after the backend's approval or asks the backend,
// and hands the answer to the panel that fits it (the text result card, the writing-check
// suggestions, the structured result, or the reply-intent question whose answer runs the
// action again). A run that stopped being current (account, lifetime, scope, cancellation)
// shows, records and logs nothing. GUI thread only.
class OfficialActionsFlow final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        SmartTranslateHUDController* panel = nullptr;
        // The reply-intent question; without one a run needing a follow-up stores its session
        // and asks nothing.
        SmartReplyIntentPanelController* intentPanel = nullptr;
        RecordingControlService* recordingControl = nullptr;
        std::shared_ptr<RecordingClock> clock;
        // The account's ID token; the hub's own (no forced refresh) when none.
        std::function<QCoro::Task<Result<QString, IdentityOperationError>>()> idToken;
        // Puts a text on the clipboard; `authorize` is asked once just before the write and a
        // false answer leaves the clipboard alone. The hub's verified plain-text copy when none.
        std::function<QCoro::Task<bool>(QString text, std::function<bool()> authorize)> copyText;
        // The Smart Actions result card for a text result (agent, text, title, the copy's
        // status message, the value delivery).
        std::function<void(const QUuid&, const QString&, const QString&, const QString&, const QUuid&)>
            presentTextResult;
        // Ends the Smart Actions panel's submit keys before a result panel takes it over.
        std::function<void()> uninstallSubmitKeys;
    };

    explicit OfficialActionsFlow(Dependencies dependencies, QObject* parent = nullptr);
    ~OfficialActionsFlow() override;

    void attach(AppState& hub);

    struct Run {
        ContentActionDefinition definition;
        ExpressionAgent agent;
        QString sourceText;
        std::optional<QString> replyIntent;
        std::optional<QString> emailContext;
        std::optional<ContentActionSourceRepresentation> sourceRepresentation;
        std::optional<QMap<QString, OfficialParameterValue>> confirmedParameters;
        std::optional<InterfaceLanguage> confirmedLanguage;
    };
    QCoro::Task<void> runOfficialSmartAction(Run run);

    // --- Panels ------------------------------------------------------------------------------
    void presentOfficialActionProcessingHUD();
    void presentOfficialStructuredResult(const OfficialStructuredResult& result, const QString& title,
        const QUuid& accountGeneration, const QString& officialActionID, const std::optional<QUuid>& valueDeliveryID);
    // The structured panel's copy: false without a word when the panel is no longer the one
    // shown (or the account changed) before or after the write.
    QCoro::Task<bool> copyOfficialResult(QString text, OfficialActionPresentation presentation, QString officialActionID,
        std::optional<qint64> catalogVersion, std::optional<QUuid> valueDeliveryID);
    void closeOfficialResult(const OfficialActionPresentation& presentation);

    void presentWritingCheckHUD(const WritingCheckResult& result, const QUuid& agentID, const QString& title,
        std::shared_ptr<WritingCheckTargetTransport> target);
    QCoro::Task<bool> copyWritingCheckResult(QString text, WritingCheckResult result, QUuid agentID);

    // --- The reply intent --------------------------------------------------------------------
    enum class ReplyIntentStatus { submitted, cancelled, unsupported };
    void submitSmartReplyIntent(const QUuid& sessionID, std::optional<SmartReplyIntentDirection> direction,
        const QString& explanation);
    void trackReplyIntentDecided(const SmartReplyIntentSession& session,
        std::optional<SmartReplyIntentDirection> direction, ReplyIntentStatus status,
        const std::optional<QString>& explanation);
    // The trimmed explanation, else for a reply the direction's word; none otherwise.
    static std::optional<QString> intent(const SmartReplyIntentSession& session,
        std::optional<SmartReplyIntentDirection> direction, const QString& explanation);
    // The catalog answers the follow-up's result version (3 for an e-mail, 2 for a reply).
    static bool supportsFollowUp(const QString& officialID, const std::optional<OfficialCatalog>& catalog);
    // Room left for the follow-up: 20,000 Unicode scalars minus the source text (and an
    // e-mail's parameter characters); never below 0.
    static int followUpLimit(const SmartReplyIntentSession& session);

private:
    struct RunState;
    InterfaceLanguage language() const;
    void setStatusMessage(const QString& message);
    bool isCurrent(const RunState& state, bool requireOwner = true) const;
    void finish(const RunState& state);
    void fail(const RunState& state, const CaughtError& error);
    QCoro::Task<bool> copyGuarded(QString text, std::function<bool()> guard);
    void presentReplyIntent(RunState& state);

    Dependencies m_dependencies;
    std::shared_ptr<RecordingClock> m_clock;
    QPointer<AppState> m_hub;
};

} // namespace venkal
