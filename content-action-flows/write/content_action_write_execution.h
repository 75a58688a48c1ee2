#pragma once

#include "app/actions/content_action_records.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/errors/caught_error.h"
#include "app/home/home_workflow_activity_projection_scope.h"
#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/mcp_client_manager.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace venkal {

class ContentActionEffectLedger;
class ContentActionExecutionGate;

// How one content-action write ended.
enum class ContentActionWriteEnd {
    created,
    accepted, // a webhook took it and gave nothing to read back
    failedBeforeWrite,
    outcomeUnknown,
    invalidIdentity,
    sessionChanged, // the account or session changed before the write could be told
    cancelled, // the user cancelled before the request went out
};

// What the write needs of the application around it. The program fills it from the hub; the
// tests from fakes. Every member is called on the GUI thread.
struct ContentActionWriteHost {
    using Dispatch = std::function<QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>>(ContentActionPreparedReview review,
        VoiceWorkflowConnectorConfig connector, InterfaceLanguage language, MCPClientManager::AuthorizeWrite authorize)>;

    Dispatch dispatch;
    std::function<QUuid()> sessionGeneration;
    std::function<InterfaceLanguage()> interfaceLanguage;
    // "test" in internal test mode, else "live".
    std::function<QString()> environment;
    std::function<QDateTime()> now;
    // The HUD's cancel scope of the write: opened at its start, asked whether the user cancelled,
    // finished on every path that opened it.
    std::function<QUuid()> beginCancellationScope;
    std::function<bool(const QUuid& cancellationID)> isCancelled;
    std::function<void(const QUuid& cancellationID)> finishCancellationScope;

    std::function<void(const QString& destinationName)> showProgress;
    std::function<void(const QString& title, const QString& detail, const QString& destinationName)> showSuccess;
    // Records the error in the error center and shows it for 2.6 s.
    std::function<void(const QString& title, const QString& detail, const std::optional<CaughtError>& error,
        const QHash<QString, QString>& context)>
        presentError;
    std::function<void(const QString& message)> setStatusMessage;
    std::function<QString(const CaughtError& error)> localizedErrorMessage;
    std::function<QVariantMap(const ExpressionAgent& agent)> analyticsAgentParameters;
    std::function<void(const QString& name, const QVariantMap& parameters)> logEvent;
    std::function<void(const QString& name, const ExpressionAgent& agent, const QVariantMap& parameters)> trackOfficialAgentEvent;
    // The created item's time savings, activity and usage count.
    std::function<void(const ContentActionPreparedReview& review, bool created, const ExpressionAgent& agent,
        const QDateTime& startedAt, const HomeWorkflowActivityProjectionScope& scope, bool savingsRequiresReview)>
        recordCompletedWrite;
    // Stores the recovery as the hub's pending one and asks the user whether the item was created.
    std::function<void(const ContentActionUnknownOutcomeRecovery& recovery)> presentUnknownOutcome;

    std::shared_ptr<ContentActionEffectLedger> ledger;
    std::shared_ptr<ContentActionExecutionGate> gate;
};

// One claimed review written once into its connector. The ledger record is opened inside the
// executor's authorize-write step, right before the provider request, so that a write that
// started or finished once is never issued again, whoever asks; the outcome is recorded after
// it. A write that did not start or created nothing frees the review's claim at the gate; a
// created item and an unknown outcome keep it.
class ContentActionWriteExecution {
public:
    explicit ContentActionWriteExecution(ContentActionWriteHost host);

    QCoro::Task<ContentActionWriteEnd> run(ExpressionAgent agent, ContentActionPreparedReview review,
        VoiceWorkflowConnectorConfig connector, QUuid sessionGeneration, HomeWorkflowActivityProjectionScope accountingScope,
        bool savingsRequiresReview);

    // The effect key of a review written to a connector, or none when the write identity is
    // incomplete.
    static std::optional<ContentActionEffectKey> effectKey(
        const ContentActionPreparedReview& review, const VoiceWorkflowConnectorConfig& connector, const QString& environment);

private:
    std::shared_ptr<const ContentActionWriteHost> m_host;
};

} // namespace venkal
