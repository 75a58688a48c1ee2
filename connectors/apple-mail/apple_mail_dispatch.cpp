// The mail write path of the executor: one confirmed draft outcome, one saved draft.

#include "connectors/apple-mail/apple_mail_dispatch.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/apple-mail/apple_mail_automation.h"
#include "connectors/executor/mcp_client_manager.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace venkal {

namespace {

using Failure = AppleMailDispatchFailure;
using AdapterCase = VoiceCommandEffectAdapterError::Case;

Unexpected<Failure> adapterError(AdapterCase errorCase, QString detail)
{
    return Unexpected { Failure(VoiceCommandEffectAdapterError { errorCase, std::move(detail) }) };
}

// The first row of the table that matches.
Failure translated(const AppleMailFailure& failure)
{
    if (std::holds_alternative<ConnectorCancelled>(failure))
        return ConnectorCancelled {};
    if (std::holds_alternative<AppleMailPreparationError>(failure))
        return VoiceCommandEffectAdapterError { AdapterCase::failedBeforeWrite, QStringLiteral("The draft request was refused.") };
    const AppleMailNativeError& native = std::get<AppleMailNativeError>(failure);
    switch (native.errorCase()) {
    case AppleMailNativeError::Case::permissionDenied:
    case AppleMailNativeError::Case::noEnabledAccounts:
    case AppleMailNativeError::Case::unavailable:
    case AppleMailNativeError::Case::invalidResponse:
    case AppleMailNativeError::Case::ambiguousSender:
    case AppleMailNativeError::Case::selectedAccountChanged:
    case AppleMailNativeError::Case::issuanceCapacityReached:
        return VoiceCommandEffectAdapterError { AdapterCase::failedBeforeWrite, native.errorDescription() };
    case AppleMailNativeError::Case::writeFailed:
        return VoiceCommandEffectAdapterError { AdapterCase::failedAfterWrite, native.errorDescription() };
    case AppleMailNativeError::Case::replayProhibited:
    case AppleMailNativeError::Case::outcomeUnknown:
        // A replayed effect key may have written its draft the first time.
        break;
    }
    return VoiceCommandEffectAdapterError { AdapterCase::outcomeUnknown, native.errorDescription() };
}

} // namespace

QByteArray AppleMailTarget::encoded() const
{
    QJsonObject object;
    object.insert(QStringLiteral("accountID"), accountID);
    object.insert(QStringLiteral("sender"), sender);
    // QJsonObject sorts its keys, which here is also the declared order.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<AppleMailTarget> AppleMailTarget::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue account = document.object().value(QStringLiteral("accountID"));
    const QJsonValue sender = document.object().value(QStringLiteral("sender"));
    if (!account.isString() || !sender.isString())
        return std::nullopt;
    return AppleMailTarget { account.toString(), sender.toString() };
}

QCoro::Task<Result<MCPDispatchResult, AppleMailDispatchFailure>> MCPClientManager::dispatchAppleMail(
    VoiceCommandConfirmedOutcome outcome, VoiceWorkflowConnectorConfig connector, QString binding,
    AuthorizeWrite authorizeWrite, CancellationToken cancellation) const
{
    if (outcome.kind != VoiceCommandOutcomeKind::draft)
        co_return adapterError(AdapterCase::failedBeforeWrite, QStringLiteral("The outcome is not a draft."));
    for (auto field = outcome.projectedFields.cbegin(); field != outcome.projectedFields.cend(); ++field) {
        if (field.key() != QStringLiteral("body") && field.key() != QStringLiteral("subject"))
            co_return adapterError(AdapterCase::failedBeforeWrite, QStringLiteral("A draft carries only a subject and a body."));
    }
    const auto body = outcome.projectedFields.constFind(QStringLiteral("body"));
    const auto* bodyText = body == outcome.projectedFields.cend() ? nullptr : std::get_if<VoiceCommandFieldValue::Text>(&body->value);
    if (!bodyText)
        co_return adapterError(AdapterCase::failedBeforeWrite, QStringLiteral("The draft has no body text."));
    const std::optional<AppleMailTarget> target = AppleMailTarget::decode(binding.toUtf8());
    if (!target)
        co_return adapterError(AdapterCase::failedBeforeWrite, QStringLiteral("The mail destination binding is invalid."));
    QString subject;
    if (const auto found = outcome.projectedFields.constFind(QStringLiteral("subject")); found != outcome.projectedFields.cend()) {
        const auto* text = std::get_if<VoiceCommandFieldValue::Text>(&found->value);
        if (!text)
            co_return adapterError(AdapterCase::failedBeforeWrite, QStringLiteral("The draft's subject is not a text."));
        subject = text->value;
    }
    const AppleMailDraftRequest request { target->accountID, target->sender, {}, {}, {}, subject, bodyText->value };
    const std::shared_ptr<AppleMailAutomating> mail = m_appleMail;
    if (!mail)
        co_return adapterError(AdapterCase::failedBeforeWrite, QStringLiteral("No mail automation."));
    if (cancellation.isCancelled())
        co_return Unexpected { Failure(ConnectorCancelled {}) };
    if (authorizeWrite) {
        if (std::optional<ConnectorFailure> refused = authorizeWrite())
            co_return Unexpected { Failure(std::move(*refused)) };
    }
    auto create = mail->createDraft(request, outcome.effectKey, cancellation);
    const auto accepted = co_await create;
    if (!accepted)
        co_return Unexpected { translated(accepted.error()) };
    MCPDispatchResult result;
    result.destinationName = connector.effectiveDisplayName();
    result.toolName = outcome.toolName;
    result.outcome = MCPDispatchResult::Outcome::acceptedUnverified;
    co_return result;
}

} // namespace venkal
