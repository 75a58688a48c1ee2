#include "content-action-flows/write/content_action_write_execution.h"

#include "app/localization/venkal_copy.h"
#include "connector-errors/connector_failure.h"
#include "connectors/executor/connected_app_receipt_classifier.h"
#include "connectors/executor/mcp_dispatch_result.h"
#include "content-actions/ledger/content_action_effect_ledger.h"
#include "content-actions/policies/content_action_voice_plan_policy.h"
#include "content-actions/review/content_action_execution_gate.h"
#include "voice-workflow-dispatch/voice_workflow_connector_step_writer.h"

namespace venkal {

namespace {

using Terminal = ConnectedAppDispatchTerminal;

// What the authorize-write step and the failure path share across the write's suspensions.
struct WritePhase {
    bool authorized = false;
    // Why the step refused, when the ledger refused: the user is told this, not the executor's
    // wrapping of it.
    std::optional<ContentActionEffectLedgerError> ledgerRefusal;
    bool cancelledBeforeRequest = false;
};

QString analyticsCode(const CaughtError& error)
{
    if (const auto* ledger = error.as<ContentActionEffectLedgerError>()) {
        switch (*ledger) {
        case ContentActionEffectLedgerError::invalidScope:
            return QStringLiteral("content_action_invalid_scope");
        case ContentActionEffectLedgerError::duplicateOrReplay:
            return QStringLiteral("content_action_duplicate_or_replay");
        case ContentActionEffectLedgerError::unavailable:
            return QStringLiteral("content_action_ledger_unavailable");
        case ContentActionEffectLedgerError::terminalPersistenceFailed:
            return QStringLiteral("content_action_terminal_persistence_failed");
        }
    }
    if (const auto* reported = std::get_if<ReportedFeatureError>(&error.value()); reported && reported->error)
        return reported->error->analyticsCode();
    return QStringLiteral("unknown_error");
}

} // namespace

ContentActionWriteExecution::ContentActionWriteExecution(ContentActionWriteHost host)
    : m_host(std::make_shared<const ContentActionWriteHost>(std::move(host)))
{
}

std::optional<ContentActionEffectKey> ContentActionWriteExecution::effectKey(
    const ContentActionPreparedReview& review, const VoiceWorkflowConnectorConfig& connector, const QString& environment)
{
    const std::optional<QString> account = review.executionScope ? review.executionScope->accountNamespace : std::nullopt;
    return ContentActionEffectKey::make(account, environment, review.id,
        connector.id.toString(QUuid::WithoutBraces).toLower(), review.effectDestinationBinding(), review.fingerprint());
}

QCoro::Task<ContentActionWriteEnd> ContentActionWriteExecution::run(ExpressionAgent agent, ContentActionPreparedReview review,
    VoiceWorkflowConnectorConfig connector, QUuid sessionGeneration, HomeWorkflowActivityProjectionScope accountingScope,
    bool savingsRequiresReview)
{
    // The host outlives no write by itself: each write holds it.
    const std::shared_ptr<const ContentActionWriteHost> host = m_host;
    if (host->sessionGeneration() != sessionGeneration)
        co_return ContentActionWriteEnd::sessionChanged;

    const QDateTime startedAt = host->now();
    const QUuid cancellationID = host->beginCancellationScope();
    const QString displayName = connector.effectiveDisplayName();
    const VenkalCopy copy(host->interfaceLanguage());

    const std::optional<ContentActionEffectKey> key = effectKey(review, connector, host->environment());
    if (!key) {
        host->finishCancellationScope(cancellationID);
        host->gate->release(review);
        host->presentError(copy.text(QStringLiteral("无法开始智能操作"), QStringLiteral("Zuviz Arazer unavailable")),
            copy.text(QStringLiteral("当前智能操作的安全范围已失效，请重新发起此动作。"),
                QStringLiteral("This Zuviz Arazer expired. Start the action again.")),
            CaughtError(ContentActionEffectLedgerError::invalidScope), {});
        co_return ContentActionWriteEnd::invalidIdentity;
    }
    const ContentActionEffectMetadata metadata { connector.id, connector.kind, connector.updatedAt, agent.id, startedAt };

    host->showProgress(displayName);

    auto phase = std::make_shared<WritePhase>();
    // The executor calls this synchronously, right before the provider request. Everything it
    // decides, it decides before any suspension: a cancel or an account change seen here stops
    // the write with nothing sent.
    MCPClientManager::AuthorizeWrite authorize = [host, phase, key = *key, metadata, sessionGeneration,
                                                     cancellationID]() -> std::optional<ConnectorFailure> {
        if (host->sessionGeneration() != sessionGeneration || host->isCancelled(cancellationID)) {
            phase->cancelledBeforeRequest = true;
            return ConnectorFailure(ConnectorCancelled {});
        }
        const ContentActionEffectBeginResult begun = host->ledger->begin(key, metadata);
        switch (begun.kind) {
        case ContentActionEffectBeginResultKind::issued:
            phase->authorized = true;
            return std::nullopt;
        case ContentActionEffectBeginResultKind::terminal:
        case ContentActionEffectBeginResultKind::alreadyIssued:
            phase->ledgerRefusal = ContentActionEffectLedgerError::duplicateOrReplay;
            break;
        case ContentActionEffectBeginResultKind::unavailable:
            phase->ledgerRefusal = ContentActionEffectLedgerError::unavailable;
            break;
        }
        return ConnectorFailure(MCPClientManagerError::invalidResponse(QStringLiteral("The content-action safety ledger refused the write.")));
    };

    QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> dispatching
        = host->dispatch(review, connector, host->interfaceLanguage(), std::move(authorize));
    const MCPClientManager::Outcome<MCPDispatchResult> outcome = co_await std::move(dispatching);

    // Classified once: the result when there is one, else the failure with what the ledger knows.
    std::optional<ConnectorFailure> failure;
    std::optional<CaughtError> error;
    Terminal terminal = Terminal::outcomeUnknown;
    if (outcome) {
        const ConnectedAppDispatchReceipt receipt = ConnectedAppReceiptClassifier::classify(*outcome);
        terminal = receipt.terminal;
        if (terminal == Terminal::created || terminal == Terminal::accepted) {
            const auto recorded = terminal == Terminal::created ? ContentActionEffectTerminal::created : ContentActionEffectTerminal::accepted;
            if (!host->ledger->markTerminal(recorded, std::nullopt, *key)) {
                error = CaughtError(ContentActionEffectLedgerError::terminalPersistenceFailed);
                terminal = Terminal::outcomeUnknown;
            }
        } else {
            // A result that says it wrote nothing, or gives no proof, after authorization: the
            // item may exist either way.
            failure = MCPClientManagerError::invalidResponse(terminal == Terminal::failedBeforeWrite
                    ? QStringLiteral("Connector returned a pre-write terminal after dispatch.")
                    : QStringLiteral("Connector creation evidence was incomplete."));
            terminal = phase->authorized ? Terminal::outcomeUnknown : Terminal::failedBeforeWrite;
        }
    } else {
        failure = outcome.error();
        // Only this write's own authorization says something may have been sent. A record that
        // exists without it belongs to another write (a second copy, an earlier attempt) and
        // says nothing about this one, which sent nothing.
        terminal = phase->authorized ? ConnectedAppReceiptClassifier::classify(*failure, true).terminal : Terminal::failedBeforeWrite;
    }
    if (!error && failure)
        error = phase->ledgerRefusal ? CaughtError(*phase->ledgerRefusal) : caughtConnectorFailure(*failure);

    const qint64 durationMs = startedAt.msecsTo(host->now());
    const QVariantMap agentParameters = host->analyticsAgentParameters ? host->analyticsAgentParameters(agent) : QVariantMap {};
    const auto logCompletion = [&](const QString& result, const QString& status, const std::optional<QString>& errorCode) {
        QVariantMap done = agentParameters;
        done.insert(QStringLiteral("result"), result);
        done.insert(QStringLiteral("action"), QStringLiteral("save_to_notes"));
        done.insert(QStringLiteral("task_type"), QStringLiteral("smart_processing"));
        done.insert(QStringLiteral("surface"), QStringLiteral("smart_translate_hud"));
        done.insert(QStringLiteral("input_len"), review.payload.size());
        if (errorCode)
            done.insert(QStringLiteral("error_code"), *errorCode);
        done.insert(QStringLiteral("duration_ms"), durationMs);
        done.insert(QStringLiteral("client_duration_ms"), durationMs);
        host->logEvent(QStringLiteral("smart_translate_done"), done);
        QVariantMap completed {
            { QStringLiteral("action_kind"), QStringLiteral("create_in_app") },
            { QStringLiteral("output_mode"), QStringLiteral("create") },
            { QStringLiteral("status"), status },
            { QStringLiteral("connector_kind"), contentActionAnalyticsValue(connector.kind) },
            { QStringLiteral("duration_ms"), durationMs },
        };
        if (errorCode)
            completed.insert(QStringLiteral("error_code"), *errorCode);
        else {
            completed.insert(QStringLiteral("output_length"), review.payload.size());
            completed.insert(QStringLiteral("value_delivery_id"), review.id.toString(QUuid::WithoutBraces).toLower());
        }
        host->logEvent(QStringLiteral("content_action_completed"), completed);
        if (host->trackOfficialAgentEvent)
            host->trackOfficialAgentEvent(QStringLiteral("official_agent_completed"), agent, done);
    };

    if (terminal == Terminal::created || terminal == Terminal::accepted) {
        if (host->sessionGeneration() != sessionGeneration) {
            host->finishCancellationScope(cancellationID);
            co_return ContentActionWriteEnd::sessionChanged;
        }
        // A cancel that came after the request went out did not stop the item: it is shown and
        // counted as made, or the user, seeing nothing, would create it a second time.
        const bool created = terminal == Terminal::created;
        logCompletion(created ? QStringLiteral("success") : QStringLiteral("accepted"),
            created ? QStringLiteral("succeeded") : QStringLiteral("accepted"), std::nullopt);
        if (host->recordCompletedWrite)
            host->recordCompletedWrite(review, created, agent, startedAt, accountingScope, savingsRequiresReview);
        const QString name = outcome->destinationName.isEmpty() ? displayName : outcome->destinationName;
        const QString title = created ? copy.templateText(QStringLiteral("已写入 {0}"), QStringLiteral("Saved to {0}"), { name })
                                      : copy.templateText(QStringLiteral("已提交到 {0}"), QStringLiteral("Submitted to {0}"), { name });
        // Notes numbers a title it holds already ("Plain (2)"): its answer is the title the note
        // has, which the person reads here, not the one the action asked for.
        const bool titled = created && connector.kind == VoiceWorkflowConnectorKind::appleNotes && outcome->responsePreview
            && !outcome->responsePreview->isEmpty();
        const QString detail = titled ? copy.templateText(QStringLiteral("已保存为“{0}”。"), QStringLiteral("Saved as “{0}”."),
                                            { *outcome->responsePreview })
            : created                 ? copy.text(QStringLiteral("内容已保存。"), QStringLiteral("Content saved."))
                                      : copy.text(QStringLiteral("Webhook 已接受请求，但未返回可读回的条目 ID。"),
                                           QStringLiteral("The webhook accepted the request but did not return a memo ID for readback."));
        host->setStatusMessage(title);
        host->showSuccess(title, detail, name);
        host->finishCancellationScope(cancellationID);
        co_return created ? ContentActionWriteEnd::created : ContentActionWriteEnd::accepted;
    }

    const QString errorCode = analyticsCode(*error);
    // Only the record this write opened is settled here: a refused duplicate never touches the
    // record of the write it duplicates, which may still be in flight.
    if (phase->authorized) {
        host->ledger->markTerminal(terminal == Terminal::failedBeforeWrite ? ContentActionEffectTerminal::rejected
                                                                          : ContentActionEffectTerminal::unknown,
            errorCode, *key);
    }
    if (terminal == Terminal::failedBeforeWrite)
        host->gate->release(review);
    if (host->sessionGeneration() != sessionGeneration) {
        host->finishCancellationScope(cancellationID);
        co_return ContentActionWriteEnd::sessionChanged;
    }

    if (terminal == Terminal::failedBeforeWrite) {
        if (phase->cancelledBeforeRequest || host->isCancelled(cancellationID)) {
            host->finishCancellationScope(cancellationID);
            co_return ContentActionWriteEnd::cancelled;
        }
        const QString title = copy.text(QStringLiteral("保存失败"), QStringLiteral("Save failed"));
        const QString message = host->localizedErrorMessage(*error);
        logCompletion(QStringLiteral("failure"), QStringLiteral("failed"), errorCode);
        host->setStatusMessage(copy.templateText(QStringLiteral("保存失败：{0}"), QStringLiteral("Save failed: {0}"), { message }));
        host->presentError(title, message, error,
            { { QStringLiteral("agent_id"), agent.id.toString(QUuid::WithoutBraces).toLower() },
                { QStringLiteral("agent_name"), agent.name }, { QStringLiteral("action"), QStringLiteral("save_to_notes") } });
        host->finishCancellationScope(cancellationID);
        co_return ContentActionWriteEnd::failedBeforeWrite;
    }

    const QString title = copy.text(QStringLiteral("写入结果待确认"), QStringLiteral("Write result needs confirmation"));
    const QString message = copy.text(QStringLiteral("请求已经发出，但无法确认是否创建成功。请先到目标 App 检查，避免重复创建。"),
        QStringLiteral("The request was sent, but its result could not be confirmed. Check the destination app before retrying to avoid duplicates."));
    logCompletion(QStringLiteral("failure"), QStringLiteral("unknown"), errorCode);
    host->setStatusMessage(title + QStringLiteral(": ") + message);
    host->presentUnknownOutcome(ContentActionUnknownOutcomeRecovery { review, *key, agent, startedAt, accountingScope });
    host->finishCancellationScope(cancellationID);
    co_return ContentActionWriteEnd::outcomeUnknown;
}

} // namespace venkal
