#include "voice-command-adapter/voice_command_connector_adapter.h"

#include "connector-errors/connector_failure.h"
#include "connectors/executor/connected_app_receipt_classifier.h"

#include <variant>

namespace venkal {

namespace {

using Fact = VoiceCommandAdapterFact;
using Kind = VoiceCommandAdapterFact::Kind;
using AdapterCase = VoiceCommandEffectAdapterError::Case;
using Answer = VoiceCommandEffectAdapting::Answer;

Answer thrown(AdapterCase errorCase, QString detail, std::optional<QString> reason = std::nullopt)
{
    return Unexpected { VoiceCommandEffectAdapterError { errorCase, std::move(detail), std::move(reason) } };
}

Answer connectorFailureAnswer(const ConnectorFailure& failure)
{
    if (const auto* notes = failure.as<AppleNotesOutcomeUnknownError>())
        return Fact::outcomeUnknownWithReference(notes->noteID);
    if (const auto* error = failure.as<MCPClientManagerError>()) {
        using Case = MCPClientManagerError::Case;
        switch (error->errorCase()) {
        case Case::outcomeUnknownWithReference:
            return Fact::outcomeUnknownWithReference(error->text());
        case Case::invalidResponse:
        case Case::appDidNotAnswer:
        case Case::sentRequestUnanswered:
            return thrown(AdapterCase::outcomeUnknown, error->errorDescription());
        case Case::httpError:
        case Case::connectorHTTPError: {
            // Authentication, permission and rate refusals come before anything is created; any
            // other refusal of the server is its own failure of the write.
            const int status = error->status().value_or(0);
            if (status == 401 || status == 403 || status == 429)
                return thrown(AdapterCase::failedBeforeWrite, error->errorDescription());
            if (status >= 400 && status <= 599)
                return thrown(AdapterCase::failedAfterWrite, error->errorDescription());
            return thrown(AdapterCase::outcomeUnknown, error->errorDescription());
        }
        default:
            // The item's line says why nothing was written, in the person's words.
            return thrown(AdapterCase::failedBeforeWrite, error->errorDescription(), error->refusalReason());
        }
    }
    if (failure.as<MCPExplicitProviderFailure>())
        return thrown(AdapterCase::failedAfterWrite, MCPExplicitProviderFailure::description());
    // A cancel we started; Qt's own time-out abort arrives as a time-out and stays unknown.
    if (failure.as<ConnectorCancelled>())
        return Fact::plain(Kind::cancelledDuringDispatch);
    return thrown(AdapterCase::outcomeUnknown, failure.description());
}

} // namespace

const QString& VoiceCommandConnectorAdapter::executionLocation()
{
    static const QString location = QStringLiteral("macos");
    return location;
}

VoiceCommandConnectorAdapter::VoiceCommandConnectorAdapter(Dispatch dispatch)
    : m_dispatch(std::move(dispatch))
{
}

VoiceCommandConnectorAdapter::VoiceCommandConnectorAdapter(
    FormattingContext formattingContext, Dispatch dispatch, ReconcileDispatch reconcile)
    : m_formattingContext(std::move(formattingContext))
    , m_dispatch(std::move(dispatch))
    , m_reconcile(std::move(reconcile))
{
}

Answer VoiceCommandConnectorAdapter::createAnswer(const DispatchAnswer& answer)
{
    if (answer) {
        const ConnectedAppDispatchReceipt receipt = ConnectedAppReceiptClassifier::classify(answer.value());
        switch (receipt.terminal) {
        case ConnectedAppDispatchTerminal::created:
            if (receipt.providerObjectReference)
                return Fact::verified(*receipt.providerObjectReference);
            return Fact::plain(Kind::outcomeUnknown);
        case ConnectedAppDispatchTerminal::accepted:
            return Fact::plain(Kind::accepted);
        case ConnectedAppDispatchTerminal::failedBeforeWrite:
            return Fact::plain(Kind::rejectedBeforeWrite);
        case ConnectedAppDispatchTerminal::outcomeUnknown:
            return Fact::plain(Kind::outcomeUnknown);
        }
        return Fact::plain(Kind::outcomeUnknown);
    }
    const Failure& failure = answer.error();
    if (const auto* adapter = std::get_if<VoiceCommandEffectAdapterError>(&failure))
        return Unexpected { *adapter };
    if (std::holds_alternative<ConnectorCancelled>(failure))
        return Fact::plain(Kind::cancelledDuringDispatch);
    return connectorFailureAnswer(std::get<ConnectorFailure>(failure));
}

Answer VoiceCommandConnectorAdapter::createAnswer(const DispatchAnswer& answer, VoiceWorkflowConnectorKind kind)
{
    Answer fact = createAnswer(answer);
    // Notes numbers a title it holds already ("Plain (2)") and answers with the title the note
    // has; other stores answer with a file name or a sentence, which is no title to show.
    if (fact && fact->kind == Kind::verified && kind == VoiceWorkflowConnectorKind::appleNotes && answer->responsePreview
        && !answer->responsePreview->trimmed().isEmpty())
        fact->providerTitle = *answer->responsePreview;
    return fact;
}

VoiceCommandAdapterFact VoiceCommandConnectorAdapter::reconcileFact(
    const DispatchAnswer& answer, const QString& providerObjectReference)
{
    if (answer) {
        const ConnectedAppDispatchReceipt receipt = ConnectedAppReceiptClassifier::classify(answer.value());
        if (receipt.terminal == ConnectedAppDispatchTerminal::created && receipt.providerObjectReference == providerObjectReference)
            return Fact::verified(providerObjectReference);
        return Fact::outcomeUnknownWithReference(providerObjectReference);
    }
    if (const auto* failure = std::get_if<ConnectorFailure>(&answer.error())) {
        if (const auto* notes = failure->as<AppleNotesOutcomeUnknownError>())
            return Fact::outcomeUnknownWithReference(notes->noteID);
    }
    return Fact::outcomeUnknownWithReference(providerObjectReference);
}

VoiceCommandAdapterFact VoiceCommandConnectorAdapter::findFact(const DispatchAnswer& answer)
{
    if (answer) {
        const ConnectedAppDispatchReceipt receipt = ConnectedAppReceiptClassifier::classify(answer.value());
        if (receipt.terminal == ConnectedAppDispatchTerminal::created && receipt.providerObjectReference
            && !receipt.providerObjectReference->trimmed().isEmpty())
            return Fact::verified(*receipt.providerObjectReference);
    }
    return Fact::plain(Kind::outcomeUnknown);
}

QCoro::Task<VoiceCommandEffectAdapting::Answer> VoiceCommandConnectorAdapter::create(
    VoiceCommandConfirmedOutcome outcome, QString confirmedAt, CancellationToken cancellation)
{
    if (outcome.executionLocation != executionLocation())
        co_return thrown(AdapterCase::failedBeforeWrite, QStringLiteral("The outcome is not for this computer."));
    if (!m_dispatch)
        co_return thrown(AdapterCase::failedBeforeWrite, QStringLiteral("No write operation was given."));
    const VoiceWorkflowConnectorKind kind = outcome.connectorKind;
    auto writing = m_dispatch(std::move(outcome), std::move(confirmedAt), m_formattingContext, std::move(cancellation));
    const DispatchAnswer answer = co_await writing;
    co_return createAnswer(answer, kind);
}

QCoro::Task<VoiceCommandEffectAdapting::Answer> VoiceCommandConnectorAdapter::reconcile(VoiceCommandConfirmedOutcome outcome,
    QString providerObjectReference, QString confirmedAt, CancellationToken cancellation)
{
    if (outcome.executionLocation != executionLocation() || providerObjectReference.trimmed().isEmpty() || !m_reconcile)
        co_return thrown(AdapterCase::failedBeforeWrite, QStringLiteral("No read-back can be attempted."));
    const QString reference = providerObjectReference;
    auto reading = m_reconcile(std::move(outcome), std::move(providerObjectReference), std::move(confirmedAt),
        m_formattingContext, std::move(cancellation));
    const DispatchAnswer answer = co_await reading;
    co_return Answer(reconcileFact(answer, reference));
}

QCoro::Task<VoiceCommandEffectAdapting::Answer> VoiceCommandConnectorAdapter::find(
    VoiceCommandConfirmedOutcome outcome, QString confirmedAt, CancellationToken cancellation)
{
    if (outcome.executionLocation != executionLocation() || !m_reconcile)
        co_return thrown(AdapterCase::failedBeforeWrite, QStringLiteral("Nothing can be looked for."));
    auto reading = m_reconcile(std::move(outcome), QString(), std::move(confirmedAt), m_formattingContext, std::move(cancellation));
    const DispatchAnswer answer = co_await reading;
    co_return Answer(findFact(answer));
}

} // namespace venkal
