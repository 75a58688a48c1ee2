// Reads a voice-workflow plan document from a file and prints what the client makes of it, to
// check a planning answer by hand.
//
//   venkal-workflow-probe decode FILE
//       {"plan": the workflow body re-encoded, "contract_issue": the first break of the
//       quick-command contract or null, "text_contract": whether the authoritative-text
//       contract holds}, or {"error": kind, coding path and description} of the decoding.
//   venkal-workflow-probe event FILE --request ID (--option ID | --text T | --control KIND)
//       the resolution event answering request ID of the plan: choosing the option whose
//       option_id is ID, typing T, or a control answer (cancel, skip_optional_field,
//       remove_outcome).
//
//   venkal-workflow-probe endpoint URL
//       {"allowed": the endpoint screening's verdict on a server address}.
//   venkal-workflow-probe clock TEXT [--period P]
//       {"hour", "minute"} of a spoken clock answer, or {"error": invalidTime|ambiguousTime}.
//   venkal-workflow-probe datetime TEXT [--zone Z] [--now T] [--future]
//       {"start": the instant as an RFC 3339 date-time in the zone}, or {"error"}.
//   venkal-workflow-probe answer FILE --step ID --text T [--zone Z] [--now T]
//       the plan step ID re-encoded after the answer fills its focused field, or {"error"}.
//   venkal-workflow-probe import FILE
//       the candidates ("name", "endpoint", "has_token": never the token) and the skipped
//       servers ("name", "reason") of a pasted MCP client configuration.
//   venkal-workflow-probe paste TEXT
//       {"suggestion": notionToken|remoteMCPEndpoint|obsidianVaultPath|null}.
//   venkal-workflow-probe secrets save|read|delete UUID
//       a connector's secret in the desktop's keyring: save reads it from standard input;
//       read says whether one is stored and its length, never the secret.
// --zone sets the device's zone (as TZ does) and --now the current instant (RFC 3339; the
// clock's time without it).
//
// Exit status: 0 when the plan decodes (and the event is built), or the other command gives its
// answer; 1 when it does not, or the request or option is not in the plan; 2 for a usage error.

#include "account/backend/exchange/backend_value_readers.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "platform/system/tasks/wait_for_result.h"
#include "voice-workflows/answers/voice_workflow_clock_parsing.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_mcp_server_import.h"
#include "voice-workflows/plan/voice_workflow_plan_contract.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/plan/voice_workflow_resolution_event.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

using namespace venkal;

namespace {

QString kindName(JsonDecodingError::Kind kind)
{
    switch (kind) {
    case JsonDecodingError::Kind::keyNotFound:
        return QStringLiteral("key_not_found");
    case JsonDecodingError::Kind::valueNotFound:
        return QStringLiteral("value_not_found");
    case JsonDecodingError::Kind::typeMismatch:
        return QStringLiteral("type_mismatch");
    case JsonDecodingError::Kind::dataCorrupted:
        break;
    }
    return QStringLiteral("data_corrupted");
}

int print(const QByteArray& json, int status)
{
    QTextStream(stdout) << QString::fromUtf8(json) << '\n';
    return status;
}

int fail(const QString& message)
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("error"), OrderedJsonObject().insert(QStringLiteral("description"), QJsonValue(message)));
    return print(out.toJson(), 1);
}

int usage(const QCommandLineParser& parser)
{
    QTextStream(stderr) << parser.helpText();
    return 2;
}

QString errorName(VoiceWorkflowFieldClarificationError error)
{
    switch (error) {
    case VoiceWorkflowFieldClarificationError::unsupportedField: return QStringLiteral("unsupportedField");
    case VoiceWorkflowFieldClarificationError::missingResolvedDate: return QStringLiteral("missingResolvedDate");
    case VoiceWorkflowFieldClarificationError::invalidTime: return QStringLiteral("invalidTime");
    case VoiceWorkflowFieldClarificationError::ambiguousTime: return QStringLiteral("ambiguousTime");
    case VoiceWorkflowFieldClarificationError::emptyValue: break;
    }
    return QStringLiteral("emptyValue");
}

int answerError(VoiceWorkflowFieldClarificationError error)
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("error"), QJsonValue(errorName(error)));
    return print(out.toJson(), 1);
}

QString suggestionName(VoiceWorkflowSmartPasteSuggestion::Kind kind)
{
    switch (kind) {
    case VoiceWorkflowSmartPasteSuggestion::Kind::notionToken: return QStringLiteral("notionToken");
    case VoiceWorkflowSmartPasteSuggestion::Kind::remoteMCPEndpoint: return QStringLiteral("remoteMCPEndpoint");
    case VoiceWorkflowSmartPasteSuggestion::Kind::obsidianVaultPath: break;
    }
    return QStringLiteral("obsidianVaultPath");
}

// The commands that read no plan, or a plan step's answer; -1 when the command is none of them.
int runOtherCommand(const QStringList& arguments, const QCommandLineParser& parser, const QDateTime& now)
{
    const QString& command = arguments.value(0);
    OrderedJsonObject out;
    if (command == QLatin1String("endpoint") && arguments.size() == 2) {
        out.insert(QStringLiteral("allowed"), QJsonValue(VoiceWorkflowConnectorConfig::isAllowedRemoteEndpoint(QUrl(arguments[1]))));
        return print(out.toJson(), 0);
    }
    if (command == QLatin1String("clock") && arguments.size() == 2) {
        const std::optional<QString> period
            = parser.isSet(QStringLiteral("period")) ? std::optional<QString>(parser.value(QStringLiteral("period"))) : std::nullopt;
        const auto clock = voice_workflow_clock::parseExplicitClock(arguments[1], period);
        if (!clock)
            return answerError(clock.error());
        out.insert(QStringLiteral("hour"), QJsonValue(clock->hour));
        out.insert(QStringLiteral("minute"), QJsonValue(clock->minute));
        return print(out.toJson(), 0);
    }
    if (command == QLatin1String("datetime") && arguments.size() == 2) {
        const QTimeZone zone = QTimeZone::systemTimeZone();
        const auto start = voice_workflow_clock::parseExplicitLocalDateTime(arguments[1], zone, now, parser.isSet(QStringLiteral("future")));
        if (!start)
            return answerError(start.error());
        out.insert(QStringLiteral("start"), QJsonValue(voice_workflow_clock::rfc3339DateTime(*start, zone)));
        return print(out.toJson(), 0);
    }
    if (command == QLatin1String("import") && arguments.size() == 2) {
        QFile file(arguments[1]);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("Cannot read %1.").arg(arguments[1]));
        const VoiceWorkflowMCPServerImportResult result = VoiceWorkflowMCPServerImportParser::parse(QString::fromUtf8(file.readAll()));
        OrderedJsonArray candidates;
        for (const VoiceWorkflowMCPServerImportCandidate& candidate : result.candidates) {
            OrderedJsonObject entry;
            entry.insert(QStringLiteral("name"), QJsonValue(candidate.name));
            entry.insert(QStringLiteral("endpoint"), QJsonValue(candidate.endpointURLString));
            entry.insert(QStringLiteral("has_token"), QJsonValue(!candidate.bearerToken.isEmpty()));
            candidates.append(std::move(entry));
        }
        OrderedJsonArray skipped;
        for (const VoiceWorkflowMCPServerImportSkip& skip : result.skipped) {
            OrderedJsonObject entry;
            entry.insert(QStringLiteral("name"), QJsonValue(skip.name));
            entry.insert(QStringLiteral("reason"), QJsonValue(VoiceWorkflowMCPServerImportSkip::rawValue(skip.reason)));
            skipped.append(std::move(entry));
        }
        out.insert(QStringLiteral("candidates"), std::move(candidates));
        out.insert(QStringLiteral("skipped"), std::move(skipped));
        return print(out.toJson(), 0);
    }
    if (command == QLatin1String("paste") && arguments.size() == 2) {
        const auto suggestion = VoiceWorkflowConnectorSmartPasteDetector::suggestion(arguments[1]);
        out.insert(QStringLiteral("suggestion"), suggestion ? QJsonValue(suggestionName(suggestion->kind)) : QJsonValue(QJsonValue::Null));
        return print(out.toJson(), 0);
    }
    if (command == QLatin1String("secrets") && arguments.size() == 3) {
        const QUuid id = QUuid::fromString(arguments[2]);
        if (id.isNull())
            return fail(QStringLiteral("Not a connector UUID: %1.").arg(arguments[2]));
        VoiceWorkflowCredentialStore store;
        const auto written = [&](const VoiceWorkflowCredentialStore::WriteResult& result) {
            if (!result)
                return fail(result.error().errorDescription());
            return print(OrderedJsonObject().insert(QStringLiteral("done"), QJsonValue(true)).toJson(), 0);
        };
        if (arguments[1] == QLatin1String("save")) {
            QString secret = QTextStream(stdin).readAll();
            while (secret.endsWith(QLatin1Char('\n')))
                secret.chop(1);
            auto save = store.saveSecret(id, secret);
            return written(waitForResult(save));
        }
        if (arguments[1] == QLatin1String("delete")) {
            auto removal = store.deleteSecret(id);
            return written(waitForResult(removal));
        }
        if (arguments[1] == QLatin1String("read")) {
            auto read = store.loadSecret(id);
            const std::optional<QString> secret = waitForResult(read);
            out.insert(QStringLiteral("stored"), QJsonValue(secret.has_value()));
            if (secret)
                out.insert(QStringLiteral("length"), QJsonValue(secret->size()));
            return print(out.toJson(), 0);
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Decodes a voice-workflow plan and builds resolution events."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("decode, event, answer, endpoint, clock, datetime, import, paste or secrets"));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("the plan document"));
    const QCommandLineOption request(QStringLiteral("request"), QStringLiteral("The request answered."), QStringLiteral("id"));
    const QCommandLineOption option(QStringLiteral("option"), QStringLiteral("The option chosen."), QStringLiteral("id"));
    const QCommandLineOption text(QStringLiteral("text"), QStringLiteral("The text typed."), QStringLiteral("text"));
    const QCommandLineOption control(QStringLiteral("control"), QStringLiteral("A control answer."), QStringLiteral("kind"));
    const QCommandLineOption period(QStringLiteral("period"), QStringLiteral("The period of the day of a clock."), QStringLiteral("name"));
    const QCommandLineOption zone(QStringLiteral("zone"), QStringLiteral("The device's time zone."), QStringLiteral("iana"));
    const QCommandLineOption nowOption(QStringLiteral("now"), QStringLiteral("The current instant."), QStringLiteral("rfc3339"));
    const QCommandLineOption future(QStringLiteral("future"), QStringLiteral("The start must lie ahead."));
    const QCommandLineOption step(QStringLiteral("step"), QStringLiteral("The plan step answered."), QStringLiteral("id"));
    parser.addOptions({ request, option, text, control, period, zone, nowOption, future, step });
    parser.process(application);
    if (parser.isSet(zone))
        qputenv("TZ", parser.value(zone).toUtf8());
    QDateTime now = QDateTime::currentDateTimeUtc();
    if (parser.isSet(nowOption)) {
        const std::optional<QDateTime> given = firebaseDate(parser.value(nowOption), RFC3339Fractions::refused);
        if (!given)
            return usage(parser);
        now = *given;
    }
    const QStringList arguments = parser.positionalArguments();
    if (const int status = runOtherCommand(arguments, parser, now); status >= 0)
        return status;
    if (arguments.size() != 2
        || (arguments[0] != QLatin1String("decode") && arguments[0] != QLatin1String("event") && arguments[0] != QLatin1String("answer")))
        return usage(parser);

    QFile file(arguments[1]);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1.").arg(arguments[1]));
    const auto response = VoiceWorkflowPlanResponse::decode(file.readAll());
    if (!response) {
        OrderedJsonObject error;
        error.insert(QStringLiteral("kind"), QJsonValue(kindName(response.error().kind)));
        error.insert(QStringLiteral("coding_path"), QJsonValue(response.error().codingPath));
        if (!response.error().key.isEmpty())
            error.insert(QStringLiteral("key"), QJsonValue(response.error().key));
        error.insert(QStringLiteral("description"), QJsonValue(response.error().message));
        OrderedJsonObject out;
        out.insert(QStringLiteral("error"), std::move(error));
        return print(out.toJson(), 1);
    }

    if (arguments[0] == QLatin1String("answer")) {
        if (!parser.isSet(step) || !parser.isSet(text))
            return usage(parser);
        QList<VoiceWorkflowPlanStep> steps = response->workflow.steps + response->workflow.continuationSteps;
        const auto found = std::find_if(steps.begin(), steps.end(), [&](const VoiceWorkflowPlanStep& s) { return s.id == parser.value(step); });
        if (found == steps.end())
            return fail(QStringLiteral("The plan has no step %1.").arg(parser.value(step)));
        const VoiceWorkflowPlanStep::FieldAnswer answered = found->resolvingFocusedField(parser.value(text), now);
        if (!answered)
            return answerError(answered.error());
        return print(answered->encode().toJson(), 0);
    }

    if (arguments[0] == QLatin1String("decode")) {
        OrderedJsonObject out;
        out.insert(QStringLiteral("plan"), response->workflow.encode());
        if (const auto issue = response->quickCommandPlanContractIssue()) {
            OrderedJsonObject described;
            described.insert(QStringLiteral("error_code"), QJsonValue(issue->errorCode()));
            if (issue->identifier)
                described.insert(QStringLiteral("identifier"), QJsonValue(*issue->identifier));
            if (!issue->optionID.isEmpty())
                described.insert(QStringLiteral("option_id"), QJsonValue(issue->optionID));
            out.insert(QStringLiteral("contract_issue"), std::move(described));
        } else {
            out.insert(QStringLiteral("contract_issue"), QJsonValue(QJsonValue::Null));
        }
        out.insert(QStringLiteral("text_contract"), QJsonValue(response->hasValidAuthoritativeTextV8Contract()));
        return print(out.toJson(), 0);
    }

    const int answers = int(parser.isSet(option)) + int(parser.isSet(text)) + int(parser.isSet(control));
    if (!parser.isSet(request) || answers != 1)
        return usage(parser);
    const QList<VoiceWorkflowResolutionRequest>& requests = response->workflow.resolutionRequests;
    const auto found = std::find_if(requests.begin(), requests.end(),
        [&](const VoiceWorkflowResolutionRequest& r) { return r.id == parser.value(request); });
    if (found == requests.end())
        return fail(QStringLiteral("The plan has no request %1.").arg(parser.value(request)));
    const VoiceWorkflowBasePlanSnapshot& snapshot = response->basePlanSnapshot;
    if (parser.isSet(option)) {
        const auto chosen = std::find_if(found->options.begin(), found->options.end(),
            [&](const VoiceWorkflowResolutionOption& o) { return o.optionID == parser.value(option); });
        if (chosen == found->options.end())
            return fail(QStringLiteral("The request has no option %1.").arg(parser.value(option)));
        return print(VoiceWorkflowResolutionEvent::selecting(*found, *chosen, snapshot).toJson(), 0);
    }
    if (parser.isSet(text))
        return print(VoiceWorkflowResolutionEvent::custom(*found, parser.value(text), snapshot).toJson(), 0);
    const auto kind = fromRawValue<VoiceWorkflowResolutionEventKind>(parser.value(control));
    if (!kind || *kind == VoiceWorkflowResolutionEventKind::selectOption || *kind == VoiceWorkflowResolutionEventKind::submitCustom)
        return usage(parser);
    return print(VoiceWorkflowResolutionEvent::control(*found, *kind, snapshot).toJson(), 0);
}
