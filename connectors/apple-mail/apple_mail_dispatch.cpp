// The mail write path of the executor: one confirmed draft outcome, one saved draft.

#include "connectors/apple-mail/apple_mail_dispatch.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/apple-mail/apple_mail_automation.h"
#include "connectors/executor/mcp_client_manager.h"
#include "platform/system/files/plain_stored_text.h"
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

// The code the item's line tells a refusal by (AppleMailNativeError::refusalText), in the
// person's language; the detail is the same words in English, so the two never drift apart.
std::optional<QString> refusalReason(const AppleMailPreparationError& error)
{
    using Case = AppleMailPreparationError::Case;
    switch (error.errorCase) {
    case Case::fieldTooLong:
        break;
    case Case::tooManyRecipients:
        return QStringLiteral("mail_too_many_recipients:%1").arg(error.maximum);
    case Case::blankRecipient:
        return QStringLiteral("mail_blank_recipient");
    case Case::aggregatePayloadTooLarge:
        return QStringLiteral("mail_draft_too_large");
    case Case::blankSender:
    case Case::senderNotConfiguredForSelectedAccount:
        return QStringLiteral("mail_no_sender");
    case Case::noEnabledAccounts:
        return QStringLiteral("mail_no_account");
    case Case::accountSelectionRequired:
    case Case::selectedAccountUnavailable:
    case Case::tooManyAccounts:
    case Case::tooManyAccountAddresses:
    case Case::blankAccountAddress:
        return QStringLiteral("mail_account_not_chosen");
    case Case::automationPermissionDenied:
        return QStringLiteral("mail_write_not_permitted");
    }
    const char* field = nullptr;
    switch (error.field) {
    case AppleMailBoundedField::subject:
        field = "subject";
        break;
    case AppleMailBoundedField::body:
        field = "body";
        break;
    case AppleMailBoundedField::recipient:
        field = "recipient";
        break;
    case AppleMailBoundedField::sender:
        field = "sender";
        break;
    case AppleMailBoundedField::accountID:
    case AppleMailBoundedField::accountName:
    case AppleMailBoundedField::accountAddress:
        field = "account";
        break;
    }
    if (!field)
        return std::nullopt;
    return QStringLiteral("mail_field_too_long:%1:%2").arg(QLatin1String(field)).arg(error.maximum);
}

// What was refused and what the person can do about it: a refusal that names nothing ("refused")
// leaves them guessing which part of a long draft is the trouble. The bound of a length refusal
// counts Unicode scalar values, and its words say so.
QString refusalText(const AppleMailPreparationError& error)
{
    const QString reason = refusalReason(error).value_or(QStringLiteral("mail_write_not_permitted"));
    return AppleMailNativeError::refusalText(reason, InterfaceLanguage::english).value_or(QString());
}

// The first row of the table that matches.
Failure translated(const AppleMailFailure& failure)
{
    if (std::holds_alternative<ConnectorCancelled>(failure))
        return ConnectorCancelled {};
    if (const auto* refused = std::get_if<AppleMailPreparationError>(&failure))
        return VoiceCommandEffectAdapterError { AdapterCase::failedBeforeWrite, refusalText(*refused), refusalReason(*refused) };
    const AppleMailNativeError& native = std::get<AppleMailNativeError>(failure);
    switch (native.errorCase()) {
    case AppleMailNativeError::Case::permissionDenied:
    case AppleMailNativeError::Case::noEnabledAccounts:
    case AppleMailNativeError::Case::unavailable:
    case AppleMailNativeError::Case::invalidResponse:
    case AppleMailNativeError::Case::ambiguousSender:
    case AppleMailNativeError::Case::selectedAccountChanged:
    case AppleMailNativeError::Case::issuanceCapacityReached:
    case AppleMailNativeError::Case::draftsFolderIsALink:
        return VoiceCommandEffectAdapterError { AdapterCase::failedBeforeWrite, native.errorDescription(), native.refusalReason() };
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
    // The plan's text is outside input: cleaned as every store's text is, so no control character
    // reaches the draft's headers or body.
    const AppleMailDraftRequest request { target->accountID, target->sender, {}, {}, {}, PlainStoredText::storedTitle(subject),
        PlainStoredText::storedBody(bodyText->value) };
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
