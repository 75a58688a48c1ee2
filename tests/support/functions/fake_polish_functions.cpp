#include "tests/support/functions/fake_polish_functions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

#include <time.h>

namespace venkal::testing {
namespace {

const QString polishV2Function = QStringLiteral("expression_polish_audio_v2");
const QString polishV1Function = QStringLiteral("expression_polish_audio");
const char* const polishCRLF = "\r\n";

QByteArray polishFakeCompact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The headers whose values are credentials: never logged.
bool polishFakeSecretHeader(const QByteArray& name)
{
    for (const char* secret : { "Authorization", "X-Venkal-Execution-Permit", "X-Venkal-Task-Authority",
             "X-Venkal-Admission-Session" }) {
        if (name.compare(secret, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<QString> polishFakeQuoted(const QByteArray& header, const QByteArray& key)
{
    const QRegularExpression pattern(QStringLiteral("(?:^|;)\\s*%1=\"([^\"]*)\"").arg(QString::fromLatin1(key)));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(header));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

} // namespace

const FakeMultipartPart* FakeMultipartBody::part(const QString& name) const
{
    for (const FakeMultipartPart& p : parts) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

QStringList FakeMultipartBody::names() const
{
    QStringList list;
    for (const FakeMultipartPart& p : parts)
        list << p.name;
    return list;
}

FakeMultipartBody FakeMultipartBody::parse(const QByteArray& contentType, const QByteArray& body)
{
    FakeMultipartBody parsed;
    static const QByteArray prefix = "multipart/form-data; boundary=";
    if (!contentType.startsWith(prefix) || contentType.size() == prefix.size()) {
        parsed.error = QStringLiteral("Content-Type is not multipart/form-data with a boundary");
        return parsed;
    }
    const QByteArray delimiter = "--" + contentType.mid(prefix.size());
    const QByteArray crlf = polishCRLF;
    qsizetype at = 0;
    for (;;) {
        if (body.mid(at, delimiter.size()) != delimiter) {
            parsed.error = QStringLiteral("expected a boundary at byte %1").arg(at);
            return parsed;
        }
        at += delimiter.size();
        if (body.mid(at, 2) == "--") {
            if (body.mid(at + 2) != crlf)
                parsed.error = QStringLiteral("the closing boundary is not followed by exactly one CRLF");
            return parsed;
        }
        if (body.mid(at, 2) != crlf) {
            parsed.error = QStringLiteral("a boundary line does not end in CRLF");
            return parsed;
        }
        at += 2;
        const qsizetype headersEnd = body.indexOf(crlf + crlf, at);
        if (headersEnd < 0) {
            parsed.error = QStringLiteral("a part's headers do not end with an empty line");
            return parsed;
        }
        FakeMultipartPart part;
        bool named = false;
        const QByteArray headerBlock = body.mid(at, headersEnd - at);
        const QList<QByteArray> headerLines = headerBlock.split('\n');
        for (qsizetype i = 0; i < headerLines.size(); ++i) {
            const QByteArray& line = headerLines.at(i);
            // Lines are split at LF: all but the last must have ended in CRLF.
            if (i + 1 < headerLines.size() && !line.endsWith('\r')) {
                parsed.error = QStringLiteral("a part header line ends in a bare LF");
                return parsed;
            }
            const QByteArray header = line.endsWith('\r') ? line.chopped(1) : line;
            if (header.startsWith("Content-Disposition: form-data")) {
                if (const auto name = polishFakeQuoted(header, "name")) {
                    part.name = *name;
                    named = true;
                }
                part.fileName = polishFakeQuoted(header, "filename");
            } else if (header.startsWith("Content-Type: ")) {
                part.contentType = QString::fromUtf8(header.mid(14));
            }
        }
        if (!named) {
            parsed.error = QStringLiteral("a part has no form-data name");
            return parsed;
        }
        at = headersEnd + 4;
        const qsizetype next = body.indexOf(crlf + delimiter, at);
        if (next < 0) {
            parsed.error = QStringLiteral("part \"%1\" is not closed by a boundary").arg(part.name);
            return parsed;
        }
        part.data = body.mid(at, next - at);
        parsed.parts.append(part);
        at = next + 2;
    }
}

QJsonObject FakePolishFunctions::LoggedRequest::toJson() const
{
    QJsonObject headerObject;
    for (const auto& [name, value] : headers)
        headerObject.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    return QJsonObject { { QStringLiteral("function"), function + (test ? QStringLiteral("_test") : QString()) },
        { QStringLiteral("method"), QString::fromLatin1(method) }, { QStringLiteral("headers"), headerObject },
        { QStringLiteral("parts"), QJsonArray::fromStringList(partNames) },
        { QStringLiteral("file_name"), fileName }, { QStringLiteral("content_type"), contentType },
        { QStringLiteral("audio_sha256"), audioSHA256 }, { QStringLiteral("scenario"), scenario },
        { QStringLiteral("problems"), QJsonArray::fromStringList(problems) },
        { QStringLiteral("audio_path"), audioPath },
        { QStringLiteral("personal_terms"), QJsonArray::fromStringList(personalTerms) },
        { QStringLiteral("prompt_type"), promptType }, { QStringLiteral("prompt"), prompt },
        { QStringLiteral("received_monotonic_us"), receivedMonotonicMicroseconds } };
}

const QStringList& FakePolishFunctions::scenarios()
{
    static const QStringList names { QStringLiteral("ok"), QStringLiteral("legacy_accepted"),
        QStringLiteral("legacy_rejected"), QStringLiteral("trap_flag_text"), QStringLiteral("trap_fractional_ms"),
        QStringLiteral("trap_tier_case"), QStringLiteral("trap_admission_key"), QStringLiteral("error_json"),
        QStringLiteral("error_html"), QStringLiteral("error_empty"), QStringLiteral("no_speech"), QStringLiteral("slow"),
        QStringLiteral("trickle"), QStringLiteral("hang"), QStringLiteral("drop"), QStringLiteral("version_unsupported"),
        QStringLiteral("rate_limited"), QStringLiteral("rate_limited_for_days"), QStringLiteral("page_ok"), QStringLiteral("cut_ok"), QStringLiteral("refused_answer"),
        QStringLiteral("forbidden_answer") };
    return names;
}

FakePolishFunctions::FakePolishFunctions(VenkalFakeBackend& backend, QObject* parent)
    : QObject(parent), m_backend(backend)
{
    backend.setFunctionAnswer(polishV2Function,
        [this](const VenkalFakeBackend::FunctionCall& call, const VenkalFakeBackend::Admission&) { return answerV2(call); });
    for (const bool test : { false, true }) {
        const QByteArray path = "/" + polishV1Function.toUtf8() + (test ? "_test" : "");
        backend.server().route(path, [this, test](const LoopbackHttpRequest& request) { return answerV1(request, test); });
        backend.server().route("OPTIONS", path, [](const LoopbackHttpRequest&) {
            LoopbackHttpResponse response;
            response.status = 204;
            response.headers.emplaceBack("Allow", "POST, OPTIONS");
            return response;
        });
    }
}

bool FakePolishFunctions::setScenario(const QString& scenario)
{
    if (!scenarios().contains(scenario))
        return false;
    m_scenario = scenario;
    return true;
}

QStringList FakePolishFunctions::problems() const
{
    QStringList all;
    for (const LoggedRequest& request : m_requests) {
        for (const QString& problem : request.problems)
            all << request.function + QStringLiteral(": ") + problem;
    }
    return all;
}

QJsonObject FakePolishFunctions::v2SuccessBody(const std::optional<QString>& dictationMode, const QString& requestID) const
{
    QJsonObject body { { QStringLiteral("transcript"), transcript },
        { QStringLiteral("prompt_version"), QStringLiteral("venkal_l1_expression_editor_v3") },
        { QStringLiteral("detected_language"), QStringLiteral("en") },
        { QStringLiteral("function_revision"), QStringLiteral("fake-backend-1") },
        { QStringLiteral("language_contract"),
            QJsonObject { { QStringLiteral("policy"), QStringLiteral("preserve_source") },
                { QStringLiteral("status"), QStringLiteral("accepted") }, { QStringLiteral("retry_used"), false },
                { QStringLiteral("delivery_eligible"), true },
                { QStringLiteral("effective_source_language"), QStringLiteral("en") },
                { QStringLiteral("effective_output_language"), QStringLiteral("en") } } } };
    if (!requestID.isEmpty())
        body.insert(QStringLiteral("request_id"), requestID);
    if (dictationMode)
        body.insert(QStringLiteral("dictation_mode"), *dictationMode);
    if (dictationMode == QStringLiteral("fast")) {
        // The transcript delivered as it is: the speech tier's direct path.
        body.insert(QStringLiteral("result"), transcript);
        body.insert(QStringLiteral("processing_tier"), QStringLiteral("asr"));
        body.insert(QStringLiteral("delivered_tier"), QStringLiteral("asr"));
        body.insert(QStringLiteral("l1_model"), QString());
        body.insert(QStringLiteral("l1_outcome"), QStringLiteral("not_run"));
        body.insert(QStringLiteral("fallback_used"), false);
        body.insert(QStringLiteral("polish_path"), QStringLiteral("asr_direct"));
        body.insert(QStringLiteral("fast_path_used"), true);
        body.insert(QStringLiteral("fast_path_reason"), QStringLiteral("user_selected_fast"));
        body.insert(QStringLiteral("timing_ms"), QJsonObject { { QStringLiteral("stt"), 310 }, { QStringLiteral("l1"), 0 },
                                                     { QStringLiteral("server_total"), 340 } });
        body.insert(QStringLiteral("cloud_stt"),
            QJsonObject { { QStringLiteral("provider"), QStringLiteral("azure_openai") },
                { QStringLiteral("model"), QStringLiteral("gpt-4o-transcribe") }, { QStringLiteral("latency_ms"), 310 } });
        return body;
    }
    body.insert(QStringLiteral("result"), transcript);
    body.insert(QStringLiteral("processing_tier"), QStringLiteral("l1"));
    body.insert(QStringLiteral("delivered_tier"), QStringLiteral("l1"));
    body.insert(QStringLiteral("l1_model"), QStringLiteral("fake-editor"));
    body.insert(QStringLiteral("l1_outcome"), QStringLiteral("accepted"));
    body.insert(QStringLiteral("fallback_used"), false);
    body.insert(QStringLiteral("polish_path"), QStringLiteral("l1"));
    body.insert(QStringLiteral("fast_path_used"), false);
    body.insert(QStringLiteral("timing_ms"),
        QJsonObject { { QStringLiteral("stt"), 420 }, { QStringLiteral("l1"), 380 }, { QStringLiteral("server_total"), 830 } });
    body.insert(QStringLiteral("cloud_stt"),
        QJsonObject { { QStringLiteral("provider"), QStringLiteral("elevenlabs") },
            { QStringLiteral("model"), QStringLiteral("scribe_v3") }, { QStringLiteral("latency_ms"), 420 } });
    return body;
}

std::optional<LoopbackHttpResponse> FakePolishFunctions::scriptedFault(const QByteArray& successBody) const
{
    if (m_scenario == QLatin1String("error_json"))
        return LoopbackHttpResponse::json(500,
            R"({"error":"  The model is overloaded.  ","error_code":"model_overloaded","message":"retry later"})");
    if (m_scenario == QLatin1String("error_html")) {
        LoopbackHttpResponse html = LoopbackHttpResponse::text(502, "<html><body>Bad gateway</body></html>");
        html.headers = { { "Content-Type", "text/html" } };
        return html;
    }
    if (m_scenario == QLatin1String("error_empty"))
        return LoopbackHttpResponse::text(500, QByteArray());
    // A success status over what is no answer: a proxy's page, and the answer cut short.
    if (m_scenario == QLatin1String("page_ok")) {
        LoopbackHttpResponse page = LoopbackHttpResponse::text(200, "<html><body>Welcome to the network</body></html>");
        page.headers = { { "Content-Type", "text/html" } };
        return page;
    }
    if (m_scenario == QLatin1String("cut_ok"))
        return LoopbackHttpResponse::json(200, successBody.left(successBody.size() / 2));
    if (m_scenario == QLatin1String("rate_limited") || m_scenario == QLatin1String("rate_limited_for_days")) {
        LoopbackHttpResponse limited
            = LoopbackHttpResponse::json(429, R"({"error":"Too many requests","error_code":"rate_limited"})");
        limited.headers.emplaceBack("Retry-After", m_scenario == QLatin1String("rate_limited") ? "30" : "86400000");
        return limited;
    }
    if (m_scenario == QLatin1String("no_speech"))
        return LoopbackHttpResponse::json(422, R"({"error":"No speech detected","error_code":"no_speech"})");
    if (m_scenario == QLatin1String("version_unsupported"))
        return LoopbackHttpResponse::json(426,
            R"({"error":"This version is no longer supported.","error_code":"client_version_unsupported",)"
            R"("update_url":"https://venkal.example/download","latest_version":"9.9.0","min_supported_version":"9.0.0",)"
            R"("force_update":true})");
    // Refusals that answer an upload the backend had admitted: the account's session ended
    // while the take was processed (every session forgotten, so the refresh that follows is
    // refused too), and the device's access denied.
    if (m_scenario == QLatin1String("refused_answer")) {
        if (forgetSessions)
            forgetSessions();
        else
            m_backend.forgetSessions();
        return LoopbackHttpResponse::json(401, R"({"error":"Unauthorized","error_code":"unauthorized"})");
    }
    if (m_scenario == QLatin1String("forbidden_answer"))
        return LoopbackHttpResponse::json(403, R"({"error":"Access denied","error_code":"device_access_denied"})");
    if (m_scenario == QLatin1String("hang"))
        return LoopbackHttpResponse::hanging();
    if (m_scenario == QLatin1String("drop"))
        return LoopbackHttpResponse::malformed(QByteArray());
    if (m_scenario == QLatin1String("slow") || m_scenario == QLatin1String("trickle")) {
        LoopbackHttpResponse paced = LoopbackHttpResponse::json(200, successBody);
        const bool slow = m_scenario == QLatin1String("slow");
        // Headers and the first half at once, the rest after the pause.
        paced.chunkSize = slow ? int(successBody.size() / 2 + 160) : 16;
        paced.chunkDelay = std::chrono::milliseconds(slow ? 1500 : 30);
        return paced;
    }
    return std::nullopt;
}

FakePolishFunctions::LoggedRequest FakePolishFunctions::logRequest(const QString& function, bool test,
    const LoopbackHttpRequest& request, const FakeMultipartBody& body, const QStringList& requiredFields)
{
    LoggedRequest logged;
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    logged.receivedMonotonicMicroseconds = qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    logged.function = function;
    logged.test = test;
    logged.method = request.method;
    logged.scenario = m_scenario;
    for (const auto& [name, value] : request.headers)
        logged.headers.emplaceBack(name, polishFakeSecretHeader(name) ? QByteArray("<redacted>") : value);
    logged.partNames = body.names();
    if (!body.ok())
        logged.problems << QStringLiteral("multipart: ") + body.error;
    if (const FakeMultipartPart* audio = body.part(QStringLiteral("audio"))) {
        logged.fileName = audio->fileName.value_or(QString());
        logged.contentType = audio->contentType.value_or(QString());
        logged.audioSHA256 = QString::fromLatin1(QCryptographicHash::hash(audio->data, QCryptographicHash::Sha256).toHex());
        if (!audioFolder.isEmpty()) {
            // Named by the request's number, never by the client's file name: that is outside input.
            const QString suffix = QFileInfo(logged.fileName).suffix();
            const bool plainSuffix = !suffix.isEmpty() && suffix.size() <= 8
                && std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; });
            QFile kept(QDir(audioFolder).filePath(
                QStringLiteral("request-%1.%2").arg(m_requests.size() + 1).arg(plainSuffix ? suffix : QStringLiteral("bin"))));
            if (kept.open(QIODevice::WriteOnly) && kept.write(audio->data) == audio->data.size())
                logged.audioPath = kept.fileName();
        }
        if (!audio->fileName || audio->fileName->isEmpty())
            logged.problems << QStringLiteral("the audio part has no file name");
    } else if (body.ok()) {
        logged.problems << QStringLiteral("no audio part");
    }
    if (!logged.partNames.isEmpty() && logged.partNames.last() != QLatin1String("audio"))
        logged.problems << QStringLiteral("the audio part is not last");
    if (function == polishV2Function) {
        QStringList textFields = logged.partNames;
        textFields.removeAll(QStringLiteral("audio"));
        QStringList sorted = textFields;
        sorted.sort();
        if (sorted != textFields)
            logged.problems << QStringLiteral("text fields are not in name order");
    }
    for (const QString& field : requiredFields) {
        if (!body.part(field))
            logged.problems << QStringLiteral("required field \"%1\" missing").arg(field);
    }
    if (const FakeMultipartPart* prompt = body.part(QStringLiteral("prompt")))
        logged.prompt = QString::fromUtf8(prompt->data);
    if (const FakeMultipartPart* promptType = body.part(QStringLiteral("prompt_type"))) {
        logged.promptType = QString::fromUtf8(promptType->data);
        if (promptType->data != "buildin" && promptType->data != "custom")
            logged.problems << QStringLiteral("unknown prompt_type \"%1\"").arg(QString::fromUtf8(promptType->data));
    }
    for (const char* jsonField : { "context", "user_profile", "audio_quality_metadata" }) {
        if (const FakeMultipartPart* part = body.part(QLatin1String(jsonField))) {
            const QJsonDocument document = QJsonDocument::fromJson(part->data);
            if (!document.isObject())
                logged.problems << QStringLiteral("\"%1\" is not a JSON object").arg(QLatin1String(jsonField));
            else if (polishFakeCompact(document.object()) != part->data)
                logged.problems << QStringLiteral("\"%1\" is not compact JSON with sorted keys").arg(QLatin1String(jsonField));
        }
    }
    if (const FakeMultipartPart* profile = body.part(QStringLiteral("user_profile"))) {
        const QJsonValue terms = QJsonDocument::fromJson(profile->data).object().value(QStringLiteral("personal_terms"));
        if (terms.isArray()) {
            for (const QJsonValue& term : terms.toArray()) {
                if (term.isString())
                    logged.personalTerms << term.toString();
                else
                    logged.problems << QStringLiteral("a personal term is not a string");
            }
        } else if (!terms.isUndefined()) {
            logged.problems << QStringLiteral("\"personal_terms\" is not an array");
        }
    }
    m_requests.append(logged);
    const QByteArray line = polishFakeCompact(logged.toJson());
    if (!logPath.isEmpty()) {
        QFile file(logPath);
        if (file.open(QIODevice::Append | QIODevice::WriteOnly))
            file.write(line + '\n');
    }
    Q_EMIT requestLogged(QString::fromUtf8(line));
    return logged;
}

LoopbackHttpResponse FakePolishFunctions::answerV2(const VenkalFakeBackend::FunctionCall& call)
{
    const LoopbackHttpRequest& request = call.request;
    const FakeMultipartBody body
        = FakeMultipartBody::parse(request.header("Content-Type").value_or(QByteArray()), request.body);
    const LoggedRequest logged = logRequest(polishV2Function, call.test, request, body,
        { QStringLiteral("mode"), QStringLiteral("prompt_type"), QStringLiteral("result_usage"),
            QStringLiteral("output_policy"), QStringLiteral("target_language") });
    if (!body.ok() || !body.part(QStringLiteral("audio")))
        return LoopbackHttpResponse::json(400, R"({"error":"Invalid multipart body","error_code":"invalid_request"})");
    if (!request.header("X-Venkal-Request-ID"))
        m_requests.last().problems << QStringLiteral("no X-Venkal-Request-ID");

    const FakeMultipartPart* mode = body.part(QStringLiteral("dictation_mode"));
    const std::optional<QString> dictationMode = mode ? std::optional<QString>(QString::fromUtf8(mode->data)) : std::nullopt;
    const QString requestID = QString::fromUtf8(request.header("X-Venkal-Request-ID").value_or(QByteArray()));
    QJsonObject success = v2SuccessBody(dictationMode, requestID);
    // The expression editor rewrites with the built-in prompt only: an assistant's own
    // instructions run as a prompt of their own, whose answer names that prompt.
    if (logged.promptType == QLatin1String("custom"))
        success.insert(QStringLiteral("prompt_version"), QStringLiteral("venkal_l1_custom_prompt_v1"));
    if (m_scenario.startsWith(QLatin1String("legacy_"))) {
        for (const char* key : { "prompt_version", "l1_outcome", "delivered_tier", "processing_tier", "fallback_used" })
            success.remove(QLatin1String(key));
        success.insert(QStringLiteral("prompt_version"), QStringLiteral("venkal_l1_polish_v2"));
        if (m_scenario == QLatin1String("legacy_rejected")) {
            QJsonObject contract = success.value(QStringLiteral("language_contract")).toObject();
            contract.insert(QStringLiteral("status"), QStringLiteral("rejected"));
            contract.insert(QStringLiteral("delivery_eligible"), false);
            success.insert(QStringLiteral("language_contract"), contract);
        }
    } else if (m_scenario == QLatin1String("trap_flag_text")) {
        success.insert(QStringLiteral("fast_path_used"), QStringLiteral("true"));
    } else if (m_scenario == QLatin1String("trap_fractional_ms")) {
        QJsonObject timing = success.value(QStringLiteral("timing_ms")).toObject();
        timing.insert(QStringLiteral("stt"), 12.5);
        success.insert(QStringLiteral("timing_ms"), timing);
    } else if (m_scenario == QLatin1String("trap_tier_case")) {
        success.insert(QStringLiteral("processing_tier"), success.value(QStringLiteral("processing_tier")).toString().toUpper());
    } else if (m_scenario == QLatin1String("trap_admission_key")) {
        success.insert(QStringLiteral("runtime_admission"),
            QJsonObject { { QStringLiteral("mode"), QStringLiteral("bearer") }, { QStringLiteral("duration_ms"), 3 },
                { QStringLiteral("completed_no_later_than_stt"), true } });
    }
    // The provider an internal build asks for is the one that answers.
    if (const FakeMultipartPart* provider = body.part(QStringLiteral("debug_stt_provider_override"))) {
        QJsonObject stt = success.value(QStringLiteral("cloud_stt")).toObject();
        stt.insert(QStringLiteral("provider"), QString::fromUtf8(provider->data));
        stt.insert(QStringLiteral("model"),
            provider->data == "azure_openai" ? QStringLiteral("gpt-4o-transcribe") : QStringLiteral("scribe_v3"));
        success.insert(QStringLiteral("cloud_stt"), stt);
    }
    const QByteArray successBody = polishFakeCompact(success);
    if (auto fault = scriptedFault(successBody))
        return *fault;
    return LoopbackHttpResponse::json(200, successBody);
}

LoopbackHttpResponse FakePolishFunctions::answerV1(const LoopbackHttpRequest& request, bool test)
{
    if (request.method != "POST")
        return LoopbackHttpResponse::json(405, R"({"error_code":"method_not_allowed"})");
    const FakeMultipartBody body
        = FakeMultipartBody::parse(request.header("Content-Type").value_or(QByteArray()), request.body);
    logRequest(polishV1Function, test, request, body, { QStringLiteral("prompt_type"), QStringLiteral("target_language") });
    if (!m_backend.accountForRequest(request))
        return LoopbackHttpResponse::json(401, R"({"error":"Unauthorized","error_code":"unauthorized"})");
    if (!body.ok() || !body.part(QStringLiteral("audio")))
        return LoopbackHttpResponse::json(400, R"({"error":"Invalid multipart body","error_code":"invalid_request"})");
    QJsonObject success { { QStringLiteral("transcript"), transcript }, { QStringLiteral("result"), transcript },
        { QStringLiteral("target_language"), QString::fromUtf8(body.part(QStringLiteral("target_language"))
                                                                 ? body.part(QStringLiteral("target_language"))->data
                                                                 : QByteArray("auto")) },
        { QStringLiteral("cloud_stt"),
            QJsonObject { { QStringLiteral("provider"), QStringLiteral("elevenlabs") },
                { QStringLiteral("model"), QStringLiteral("scribe_v3") }, { QStringLiteral("latency_ms"), 400 } } } };
    if (m_scenario == QLatin1String("trap_flag_text"))
        success.insert(QStringLiteral("transcription"), QJsonObject { { QStringLiteral("requires_confirmation"), QStringLiteral("yes") } });
    const QByteArray successBody = polishFakeCompact(success);
    if (auto fault = scriptedFault(successBody))
        return *fault;
    return LoopbackHttpResponse::json(200, successBody);
}

} // namespace venkal::testing

#include "moc_fake_polish_functions.cpp"
