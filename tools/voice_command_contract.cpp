// Reads one record of the voice-command contract from a file and prints what the client makes
// of it, to check a backend answer by hand.
//
//   venkal-voice-command-contract decode RECORD FILE
//       the record re-encoded as the client would send or store it, or the coding path and
//       message of the first check it breaks; RECORD is one of the names `--help` lists.
//   venkal-voice-command-contract bind FILE --account SCOPE --environment NAME
//           (--now SECONDS | --anchor SERVER_TIME,ROUND_TRIP,ELAPSED)
//       runs the receipt check of a confirmed plan: "binds", or the failure's raw value. The
//       anchor's server time is in seconds since 1970, the round trip and the time since the
//       reply in seconds of the continuous clock.
//   venkal-voice-command-contract fields FILE DATE
//       the instants a temporal clarification gives for DATE (YYYY-MM-DD), or "no result".
//
// Exit status: 0 when the record decodes (and binds, and gives fields), 1 when it does not, 2
// for a usage error.

#include "voice-commands/models/capability/voice_command_capability_profile.h"
#include "voice-commands/models/capability/voice_command_capability_profile_scope.h"
#include "voice-commands/models/capability/voice_command_capability_snapshot.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/confirmation/voice_command_preview_mutation.h"
#include "voice-commands/models/confirmation/voice_command_request_correction.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"
#include "voice-commands/models/v2/voice_command_v2_clarification.h"
#include "voice-commands/models/v2/voice_command_v2_scope_tree.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>

#include <cmath>
#include <functional>
#include <map>

using namespace venkal;

namespace {

using Decoder = std::function<JsonResult<QByteArray>(const QJsonValue&)>;

template <class Record> Decoder decoderOf()
{
    return [](const QJsonValue& value) -> JsonResult<QByteArray> {
        auto decoded = Record::decode(value, QString());
        if (!decoded)
            return Unexpected { decoded.error() };
        return decoded->encode().toJson();
    };
}

const std::map<QString, Decoder>& decoders()
{
    static const std::map<QString, Decoder> table {
        { "plan", decoderOf<VoiceCommandPreviewPlan>() },
        { "outcome", decoderOf<VoiceCommandPreviewOutcome>() },
        { "attention-item", decoderOf<VoiceCommandPreviewAttentionItem>() },
        { "app-candidate", decoderOf<VoiceCommandAppCandidate>() },
        { "requested-selection", decoderOf<VoiceCommandRequestedSelection>() },
        { "validation", decoderOf<VoiceCommandOutcomeValidation>() },
        { "temporal-clarification", decoderOf<VoiceCommandTemporalClarification>() },
        { "cast-context", decoderOf<CastContext>() },
        { "availability", decoderOf<VoiceCommandOutcomeAvailability>() },
        { "mutation", decoderOf<VoiceCommandPreviewMutation>() },
        { "confirm-request", decoderOf<VoiceCommandConfirmPreviewRequest>() },
        { "confirmed-plan", decoderOf<VoiceCommandConfirmedPlan>() },
        { "receipt", decoderOf<VoiceCommandConfirmationReceipt>() },
        { "prepared-correction", decoderOf<VoiceCommandPreparedRequestCorrection>() },
        { "pending-correction", decoderOf<VoiceCommandPendingRequestCorrection>() },
        { "operation-manifest", decoderOf<VoiceCommandOperationManifest>() },
        { "capability-connection", decoderOf<VoiceCommandCapabilityConnection>() },
        { "capability-snapshot", decoderOf<VoiceCommandCapabilitySnapshot>() },
        { "app-preference", decoderOf<VoiceCommandAppPreference>() },
        { "capability-profile", decoderOf<VoiceCommandCapabilityProfile>() },
        { "profile-draft", decoderOf<VoiceCommandCapabilityProfileDraft>() },
        { "profile-scope", decoderOf<VoiceCommandCapabilityProfileScope>() },
        { "clarification-bundle", decoderOf<VoiceCommandV2ClarificationBundle>() },
        { "overflow-summary", decoderOf<VoiceCommandV2OverflowSummary>() },
        { "scope-tree", decoderOf<VoiceCommandV2ScopeTree>() },
        { "field-value", [](const QJsonValue& value) -> JsonResult<QByteArray> {
             VENKAL_JSON_TRY(decoded, decodeVoiceCommandFieldValue(value, QString()));
             return encodeVoiceCommandFieldValue(decoded).toJson();
         } },
    };
    return table;
}

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

int usage(const QString& problem)
{
    err() << "venkal-voice-command-contract: " << problem << "\n";
    return 2;
}

std::optional<QJsonValue> readDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << "venkal-voice-command-contract: cannot read " << path << ": " << file.errorString() << "\n";
        return std::nullopt;
    }
    QJsonParseError error;
    // A wrapping array lets a document be any JSON value, so records that are not objects still
    // reach their decoder's own type check.
    const QJsonDocument document = QJsonDocument::fromJson("[" + file.readAll() + "\n]", &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1) {
        out() << "document: The given data was not valid JSON.\n";
        return QJsonValue(QJsonValue::Undefined);
    }
    return document.array().at(0);
}

void printError(const JsonDecodingError& error)
{
    out() << (error.codingPath.isEmpty() ? QStringLiteral("document") : error.codingPath) << ": " << error.message << "\n";
}

int decodeCommand(const QStringList& arguments)
{
    if (arguments.size() != 3)
        return usage(QStringLiteral("decode needs RECORD FILE"));
    const auto decoder = decoders().find(arguments.at(1));
    if (decoder == decoders().end())
        return usage(QStringLiteral("unknown record ") + arguments.at(1));
    const auto document = readDocument(arguments.at(2));
    if (!document)
        return 2;
    if (document->isUndefined())
        return 1;
    const auto encoded = decoder->second(*document);
    if (!encoded) {
        printError(encoded.error());
        return 1;
    }
    out() << QString::fromUtf8(*encoded) << "\n";
    return 0;
}

int bindCommand(const QCommandLineParser& parser, const QStringList& arguments)
{
    if (arguments.size() != 2)
        return usage(QStringLiteral("bind needs FILE"));
    if (!parser.isSet(QStringLiteral("account")) || !parser.isSet(QStringLiteral("environment")))
        return usage(QStringLiteral("bind needs --account and --environment"));
    if (parser.isSet(QStringLiteral("now")) == parser.isSet(QStringLiteral("anchor")))
        return usage(QStringLiteral("bind needs one of --now and --anchor"));
    const auto document = readDocument(arguments.at(1));
    if (!document)
        return 2;
    if (document->isUndefined())
        return 1;
    auto plan = VoiceCommandConfirmedPlan::decode(*document);
    if (!plan) {
        printError(plan.error());
        return 1;
    }
    if (!plan->confirmationReceipt) {
        out() << "the confirmed plan carries no receipt\n";
        return 1;
    }
    std::optional<double> now;
    const VoiceCommandContinuousInstant at = voiceCommandContinuousNow();
    if (parser.isSet(QStringLiteral("now"))) {
        bool ok = false;
        now = parser.value(QStringLiteral("now")).toDouble(&ok);
        if (!ok)
            return usage(QStringLiteral("--now needs seconds since 1970"));
    } else {
        const QStringList parts = parser.value(QStringLiteral("anchor")).split(QLatin1Char(','));
        double values[3] {};
        for (int index = 0; index < 3; ++index) {
            bool ok = parts.size() == 3;
            if (ok)
                values[index] = parts.at(index).toDouble(&ok);
            if (!ok)
                return usage(QStringLiteral("--anchor needs SERVER_TIME,ROUND_TRIP,ELAPSED"));
        }
        // The reply arrived ELAPSED seconds ago, after a request that took ROUND_TRIP seconds.
        const auto before = [&](double seconds) { return VoiceCommandContinuousInstant { at.nanoseconds - qint64(std::llround(seconds * 1e9)) }; };
        plan->serverTimeAnchor = VoiceCommandServerTimeAnchor { values[0], before(values[2] + values[1]), before(values[2]) };
    }
    const auto failure = plan->confirmationReceipt->bindingFailure(
        *plan, parser.value(QStringLiteral("account")), parser.value(QStringLiteral("environment")), now, at);
    if (failure) {
        out() << rawValue(*failure) << "\n";
        return 1;
    }
    out() << "binds\n";
    return 0;
}

int fieldsCommand(const QStringList& arguments)
{
    if (arguments.size() != 3)
        return usage(QStringLiteral("fields needs FILE DATE"));
    const auto document = readDocument(arguments.at(1));
    if (!document)
        return 2;
    if (document->isUndefined())
        return 1;
    const auto clarification = VoiceCommandTemporalClarification::decode(*document, QString());
    if (!clarification) {
        printError(clarification.error());
        return 1;
    }
    const auto fields = clarification->fields(arguments.at(2));
    if (!fields) {
        out() << "no result\n";
        return 1;
    }
    out() << QString::fromUtf8(encodeVoiceCommandFieldValueMap(*fields).toJson()) << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    QStringList records;
    for (const auto& [name, decoder] : decoders())
        records.append(name);
    parser.setApplicationDescription(QStringLiteral(
        "Decodes a voice-command contract record and prints it re-encoded, or the key and message of its failure.\n"
        "  decode RECORD FILE   RECORD: %1\n"
        "  bind FILE --account SCOPE --environment NAME (--now SECONDS | --anchor SERVER_TIME,ROUND_TRIP,ELAPSED)\n"
        "  fields FILE DATE")
                                         .arg(records.join(QStringLiteral(", "))));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("decode, bind or fields"));
    parser.addOption({ QStringLiteral("account"), QStringLiteral("The signed-in account's scope text."), QStringLiteral("SCOPE") });
    parser.addOption({ QStringLiteral("environment"), QStringLiteral("The backend environment's name."), QStringLiteral("NAME") });
    parser.addOption({ QStringLiteral("now"), QStringLiteral("The server time, seconds since 1970."), QStringLiteral("SECONDS") });
    parser.addOption({ QStringLiteral("anchor"), QStringLiteral("A server-time anchor."), QStringLiteral("SERVER_TIME,ROUND_TRIP,ELAPSED") });
    parser.process(app);
    const QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        return usage(QStringLiteral("a command is needed (see --help)"));
    if (arguments.first() == QLatin1String("decode"))
        return decodeCommand(arguments);
    if (arguments.first() == QLatin1String("bind"))
        return bindCommand(parser, arguments);
    if (arguments.first() == QLatin1String("fields"))
        return fieldsCommand(arguments);
    return usage(QStringLiteral("unknown command ") + arguments.first());
}
