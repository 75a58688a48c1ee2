// The dispatch commands of venkal-connector-probe: one candidate, one confirmed voice-command
// outcome or one reviewed content action written through the executor's entries as the program
// makes them, and the read-back of an earlier outcome, as JSON on standard output.
//
//   venkal-connector-probe dispatch --connectors FILE --candidate FILE [--surface S] [--language L]
//   venkal-connector-probe confirm --connectors FILE --outcome FILE --confirmed-at T [--zone Z] [--surface S] [--language L]
//   venkal-connector-probe reconcile --connectors FILE --outcome FILE --reference R --confirmed-at T [--zone Z] [--surface S]
//   venkal-connector-probe content-action --connector FILE --review FILE [--language L]
//
// FILE holds JSON: the connectors as the program stores them (an array; a single object for
// --connector), a planner candidate, a confirmed outcome as the backend sends it, and a review
// {"connector_id", "connector_kind", "connector_updated_at" (ISO 8601), "item_title", "payload"}.
// S is a surface's raw value ("voice_quick_command", "quick_command", "content_actions"); Z the
// frozen time zone of the preview. Secrets come from the keyring, or with --secret-stdin from
// the first line of standard input. Every write is authorised at once. Exit status 0 when the
// executor answered a result, 1 when it failed, 2 for a wrong command line or file.

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/connected_app_receipt_classifier.h"
#include "connectors/executor/mcp_candidate_dispatch.h"
#include "connectors/executor/mcp_client_manager.h"
#include "platform/linux/desktop_stores.h"
#include "platform/system/tasks/wait_for_result.h"
#include "tools/connector_probe_web.h"
#include "voice-command-adapter/voice_command_connector_adapter.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/recovery/voice_command_preview_recovery_snapshot.h"
#include "voice-workflows/clarification/voice_workflow_presentation_surface.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTextStream>

namespace venkal {

namespace {

using Answer = Result<MCPDispatchResult, AppleMailDispatchFailure>;

int usage(const QString& why)
{
    QTextStream(stderr) << "venkal-connector-probe: " << why << "\n";
    return 2;
}

std::optional<QJsonDocument> readJSON(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

QString factName(VoiceCommandAdapterFact::Kind kind)
{
    static const char* const names[] = { "verified", "outcomeUnknownWithReference", "notIssued", "rejectedBeforeWrite",
        "explicitProviderFailure", "cancelledDuringDispatch", "accepted", "outcomeUnknown" };
    return QString::fromLatin1(names[int(kind)]);
}

QString adapterErrorName(VoiceCommandEffectAdapterError::Case errorCase)
{
    static const char* const names[] = { "failedBeforeWrite", "failedAfterWrite", "outcomeUnknown" };
    return QString::fromLatin1(names[int(errorCase)]);
}

QJsonObject resultJSON(const MCPDispatchResult& result)
{
    QJsonObject object { { QStringLiteral("destinationName"), result.destinationName },
        { QStringLiteral("toolName"), result.toolName }, { QStringLiteral("outcome"), rawValue(result.outcome) } };
    if (result.responsePreview)
        object.insert(QStringLiteral("responsePreview"), *result.responsePreview);
    if (result.createdEvidence)
        object.insert(QStringLiteral("createdEvidence"),
            QJsonObject { { QStringLiteral("kind"), rawValue(result.createdEvidence->kind) },
                { QStringLiteral("objectID"), result.createdEvidence->objectID },
                { QStringLiteral("targetContainerID"), result.createdEvidence->targetContainerID } });
    return object;
}

QJsonObject failureJSON(const AppleMailDispatchFailure& failure)
{
    if (const auto* adapter = std::get_if<VoiceCommandEffectAdapterError>(&failure))
        return { { QStringLiteral("adapterError"), adapterErrorName(adapter->errorCase) }, { QStringLiteral("description"), adapter->detail } };
    if (std::holds_alternative<ConnectorCancelled>(failure))
        return { { QStringLiteral("description"), QStringLiteral("cancelled") } };
    const ConnectorFailure& connector = std::get<ConnectorFailure>(failure);
    QJsonObject object { { QStringLiteral("description"), connector.description() } };
    if (const auto* error = connector.as<MCPClientManagerError>()) {
        object.insert(QStringLiteral("message"), error->message(InterfaceLanguage::english));
        object.insert(QStringLiteral("analyticsCode"), error->analyticsCode());
    }
    return object;
}

// The answer, its receipt, and what the effect ledger would record of it.
QJsonObject answerJSON(const Answer& answer, bool authorized, std::optional<QString> reconciledReference = std::nullopt)
{
    QJsonObject out;
    if (answer) {
        out.insert(QStringLiteral("result"), resultJSON(answer.value()));
        const ConnectedAppDispatchReceipt receipt = ConnectedAppReceiptClassifier::classify(answer.value());
        out.insert(QStringLiteral("receipt"), QJsonObject { { QStringLiteral("terminal"), rawValue(receipt.terminal) },
                                                  { QStringLiteral("retryAllowed"), receipt.retryAllowed } });
    } else {
        out.insert(QStringLiteral("error"), failureJSON(answer.error()));
        if (const auto* connector = std::get_if<ConnectorFailure>(&answer.error())) {
            const ConnectedAppDispatchReceipt receipt = ConnectedAppReceiptClassifier::classify(*connector, authorized);
            out.insert(QStringLiteral("receipt"), QJsonObject { { QStringLiteral("terminal"), rawValue(receipt.terminal) },
                                                      { QStringLiteral("retryAllowed"), receipt.retryAllowed } });
        }
    }
    if (reconciledReference) {
        const VoiceCommandAdapterFact fact = VoiceCommandConnectorAdapter::reconcileFact(answer, *reconciledReference);
        out.insert(QStringLiteral("adapterFact"), factName(fact.kind));
        return out;
    }
    const VoiceCommandEffectAdapting::Answer fact = VoiceCommandConnectorAdapter::createAnswer(answer);
    if (fact)
        out.insert(QStringLiteral("adapterFact"), factName(fact->kind));
    else
        out.insert(QStringLiteral("adapterError"), adapterErrorName(fact.error().errorCase));
    return out;
}

void printDispatchAnswer(const QJsonObject& object)
{
    QTextStream(stdout) << QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<QList<VoiceWorkflowConnectorConfig>> connectorsFrom(const QString& path)
{
    const std::optional<QJsonDocument> document = readJSON(path);
    if (!document)
        return std::nullopt;
    const QJsonArray array = document->isArray() ? document->array() : QJsonArray { document->object() };
    QList<VoiceWorkflowConnectorConfig> connectors;
    for (const QJsonValue& value : array) {
        JsonResult<VoiceWorkflowConnectorConfig> connector = VoiceWorkflowConnectorConfig::decode(value);
        if (!connector)
            return std::nullopt;
        connectors.append(connector.value());
    }
    return connectors;
}

std::optional<ContentActionPreparedReview> reviewFrom(const QString& path)
{
    const std::optional<QJsonDocument> document = readJSON(path);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject object = document->object();
    const std::optional<VoiceWorkflowConnectorKind> kind = fromRawValue<VoiceWorkflowConnectorKind>(object.value("connector_kind").toString());
    if (!kind)
        return std::nullopt;
    ContentActionPreparedReview review;
    review.id = QUuid::createUuid();
    review.connectorKind = *kind;
    review.connectorID = QUuid::fromString(object.value("connector_id").toString());
    review.connectorUpdatedAt = QDateTime::fromString(object.value("connector_updated_at").toString(), Qt::ISODateWithMs);
    if (object.contains("item_title"))
        review.itemTitle = object.value("item_title").toString();
    review.payload = object.value("payload").toString();
    return review;
}

} // namespace

int runDispatchProbe(int argc, char** argv)
{
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (!QStringList { "dispatch", "confirm", "reconcile", "content-action" }.contains(command))
        return -1;
    // Notes are rendered as the note store shows them, which needs the GUI classes, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("dispatch, confirm, reconcile or content-action"));
    for (const char* name : { "connectors", "connector", "candidate", "outcome", "review", "reference", "confirmed-at", "zone",
             "surface", "language" })
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(name), QString::fromLatin1(name)));
    parser.addOption(QCommandLineOption(QStringLiteral("secret-stdin"), QStringLiteral("The secret is standard input's first line.")));
    parser.process(app);

    const std::optional<InterfaceLanguage> language = parser.isSet(QStringLiteral("language"))
        ? fromRawValue<InterfaceLanguage>(parser.value(QStringLiteral("language")))
        : std::optional(InterfaceLanguage::english);
    if (!language)
        return usage(QStringLiteral("unknown language"));
    const std::optional<VoiceWorkflowPresentationSurface> surface = parser.isSet(QStringLiteral("surface"))
        ? fromRawValue<VoiceWorkflowPresentationSurface>(parser.value(QStringLiteral("surface")))
        : std::optional(command == QLatin1String("content-action") ? VoiceWorkflowPresentationSurface::contentActions
                                                                   : VoiceWorkflowPresentationSurface::voiceCommand);
    if (!surface)
        return usage(QStringLiteral("unknown surface"));

    std::shared_ptr<ConnectedAppCredentialReading> credentials;
    if (parser.isSet(QStringLiteral("secret-stdin")))
        credentials = std::make_shared<ProbeSecret>(QTextStream(stdin).readLine());
    else
        credentials = std::make_shared<VoiceWorkflowCredentialStore>();
    QNetworkAccessManager network;
    MCPClientManager manager = MCPClientManager::withDesktopAutomations(
        &network, credentials, &makeDesktopCalendarStore);
    bool authorized = false;
    const MCPClientManager::AuthorizeWrite authorize = [&authorized] {
        authorized = true;
        return std::optional<ConnectorFailure>();
    };

    if (command == QLatin1String("content-action")) {
        const auto connectors = connectorsFrom(parser.value(QStringLiteral("connector")));
        const std::optional<ContentActionPreparedReview> review = reviewFrom(parser.value(QStringLiteral("review")));
        if (!connectors || connectors->size() != 1 || !review)
            return usage(QStringLiteral("give --connector FILE (one connector) and --review FILE"));
        auto writing = manager.dispatchContentAction(*review, connectors->first(), *language, authorize);
        const MCPClientManager::Outcome<MCPDispatchResult> written = waitForResult(writing);
        const Answer answer = written ? Answer(written.value()) : Answer(Unexpected { AppleMailDispatchFailure(written.error()) });
        printDispatchAnswer(answerJSON(answer, authorized));
        return answer ? 0 : 1;
    }

    const auto connectors = connectorsFrom(parser.value(QStringLiteral("connectors")));
    if (!connectors)
        return usage(QStringLiteral("give --connectors FILE with the connectors as JSON"));

    if (command == QLatin1String("dispatch")) {
        const std::optional<QJsonDocument> document = readJSON(parser.value(QStringLiteral("candidate")));
        JsonResult<VoiceWorkflowCandidate> candidate = document
            ? VoiceWorkflowCandidate::decode(document->object())
            : JsonResult<VoiceWorkflowCandidate>(Unexpected { JsonDecodingError {} });
        if (!candidate)
            return usage(QStringLiteral("give --candidate FILE with a candidate as JSON"));
        MCPCandidateDispatchRequest request;
        request.candidate = candidate.value();
        request.connectors = *connectors;
        request.originSurface = *surface;
        request.interfaceLanguage = *language;
        request.authorizeWrite = authorize;
        auto writing = manager.dispatch(std::move(request));
        const MCPClientManager::Outcome<MCPDispatchResult> written = waitForResult(writing);
        const Answer answer = written ? Answer(written.value()) : Answer(Unexpected { AppleMailDispatchFailure(written.error()) });
        printDispatchAnswer(answerJSON(answer, authorized));
        return answer ? 0 : 1;
    }

    const std::optional<QJsonDocument> document = readJSON(parser.value(QStringLiteral("outcome")));
    JsonResult<VoiceCommandConfirmedOutcome> outcome = document
        ? VoiceCommandConfirmedOutcome::decode(document->object(), QString())
        : JsonResult<VoiceCommandConfirmedOutcome>(Unexpected { JsonDecodingError {} });
    if (!outcome)
        return usage(QStringLiteral("give --outcome FILE with a confirmed outcome as JSON"));
    std::optional<VoiceCommandPreviewFormattingContext> formatting;
    if (parser.isSet(QStringLiteral("zone"))) {
        formatting = VoiceCommandPreviewFormattingContext {};
        formatting->interfaceLanguage = *language;
        formatting->timeZoneIdentifier = parser.value(QStringLiteral("zone"));
    }
    const QString confirmedAt = parser.value(QStringLiteral("confirmed-at"));
    if (command == QLatin1String("confirm")) {
        auto writing = manager.dispatchVoiceCommandPreviewOutcome(outcome.value(), *connectors, *language,
            confirmedAt.isEmpty() ? std::nullopt : std::optional(confirmedAt), formatting, *surface, authorize, CancellationToken());
        const Answer answer = waitForResult(writing);
        printDispatchAnswer(answerJSON(answer, authorized));
        return answer ? 0 : 1;
    }
    const QString reference = parser.value(QStringLiteral("reference"));
    auto reading = manager.reconcileVoiceCommandPreviewOutcome(
        outcome.value(), reference, *connectors, *language, confirmedAt, formatting, *surface, CancellationToken());
    const MCPClientManager::Outcome<MCPDispatchResult> read = waitForResult(reading);
    const Answer answer = read ? Answer(read.value()) : Answer(Unexpected { AppleMailDispatchFailure(read.error()) });
    printDispatchAnswer(answerJSON(answer, false, reference));
    return answer ? 0 : 1;
}

} // namespace venkal
