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
// Exit status: 0 when the plan decodes (and the event is built), 1 when it does not or the
// request or option is not in the plan, 2 for a usage error.

#include "voice-workflows/plan/voice_workflow_plan_contract.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/plan/voice_workflow_resolution_event.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Decodes a voice-workflow plan and builds resolution events."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("decode or event"));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("the plan document"));
    const QCommandLineOption request(QStringLiteral("request"), QStringLiteral("The request answered."), QStringLiteral("id"));
    const QCommandLineOption option(QStringLiteral("option"), QStringLiteral("The option chosen."), QStringLiteral("id"));
    const QCommandLineOption text(QStringLiteral("text"), QStringLiteral("The text typed."), QStringLiteral("text"));
    const QCommandLineOption control(QStringLiteral("control"), QStringLiteral("A control answer."), QStringLiteral("kind"));
    parser.addOptions({ request, option, text, control });
    parser.process(application);
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2 || (arguments[0] != QLatin1String("decode") && arguments[0] != QLatin1String("event")))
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
