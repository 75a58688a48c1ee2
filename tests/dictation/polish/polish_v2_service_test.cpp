#include "dictation/polish/firebase_expression_polish_v2_service.h"

#include "account/admission/client/admission_backend_hosts.h"
#include "account/admission/client/runtime_admission_redirect_guard.h"
#include "account/admission/client/runtime_admission_endpoint_url.h"

#include "dictation/polish/firebase_expression_polish_upload.h"
#include "platform/system/network/reply_idle_deadline.h"
#include "tests/support/functions/fake_polish_functions.h"
#include "tests/support/fakes/fake_runtime_admission.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/services/slow_uplink_proxy.h"
#include "tests/support/services/venkal_fake_backend.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

using testing::FakeMultipartBody;
using testing::FakePolishFunctions;
using testing::VenkalFakeBackend;
using Failure = FirebaseExpressionPolishFailure;
using ServiceCase = FirebaseBuiltinAgentServiceError::Case;

const QString polishTestToken = QStringLiteral("polish-id-token");

// With VENKAL_FAKE_BACKEND_URL set, requests go to that running venkal-fake-backend (its
// --log shows what was sent) and the checks that read the in-process log are skipped.
QString externalPolishBackend()
{
    return qEnvironmentVariable("VENKAL_FAKE_BACKEND_URL").trimmed();
}

class PolishV2ServiceTest : public ::testing::Test {
protected:
    PolishV2ServiceTest()
    {
        backend.acceptIDToken(polishTestToken, QStringLiteral("account-1"));
        recording = QDir::temp().filePath(QStringLiteral("take.WAV"));
        QFile file(recording);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Binary content with CR, LF and boundary-like bytes, as audio has.
        QByteArray audio;
        for (int i = 0; i < 70000; ++i)
            audio.append(char((i * 31) % 256));
        audio.append("\r\n--fake\r\n");
        file.write(audio);
        audioDigest = QString::fromLatin1(QCryptographicHash::hash(audio, QCryptographicHash::Sha256).toHex());
    }

    bool external() const { return !externalPolishBackend().isEmpty(); }

    QString origin() const { return external() ? externalPolishBackend() : backend.origin().toString(); }

    void setScenario(const QString& scenario)
    {
        if (!external()) {
            ASSERT_TRUE(functions.setScenario(scenario));
            return;
        }
        QNetworkRequest request(QUrl(origin() + QStringLiteral("/__scenario")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> reply(network.post(request,
            QJsonDocument(QJsonObject { { QStringLiteral("scenario"), scenario } }).toJson(QJsonDocument::Compact)));
        ASSERT_TRUE(testing::waitUntil([&] { return reply->isFinished(); }));
        ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }

    std::unique_ptr<FirebaseExpressionPolishV2Service> makeService(FirebaseExpressionPolishV2ServiceOptions options = {},
        quint64 retryDelay = 0, std::optional<QString> productionOrigin = std::nullopt)
    {
        options.origins = BackendOrigins { productionOrigin.value_or(origin()), QString() };
        options.internalTestMode = [] { return false; };
        options.installationIdentifier = [] { return QStringLiteral("install-1"); };
        return std::make_unique<FirebaseExpressionPolishV2Service>(&network, retryDelay, std::nullopt, std::move(options));
    }

    FirebaseExpressionPolishV2Request plainRequest() const
    {
        FirebaseExpressionPolishV2Request r;
        r.filePath = recording;
        r.idToken = QStringLiteral("  ") + polishTestToken + QStringLiteral("\n");
        r.requestID = QStringLiteral("6c1f5f8e-3b1d-4a55-9a57-1d2f3c4b5a69");
        r.timeoutInterval = 20;
        return r;
    }

    FirebaseExpressionPolishV2Service::PolishResult polish(
        FirebaseExpressionPolishV2Service& service, FirebaseExpressionPolishV2Request request)
    {
        return testing::resultOf(service.polishAudio(std::move(request)));
    }

    static QStringList leftoverBodies()
    {
        return QDir::temp().entryList({ QStringLiteral("*.multipart") }, QDir::Files);
    }

    QNetworkAccessManager network;
    VenkalFakeBackend backend;
    FakePolishFunctions functions { backend };
    QString recording;
    QString audioDigest;
};

TEST_F(PolishV2ServiceTest, SendsTheExactMultipartBodyAndHeaders)
{
    if (external())
        GTEST_SKIP() << "reads the in-process request log";
    auto service = makeService();
    FirebaseExpressionPolishV2Request r = plainRequest();
    r.dictationMode = DictationMode::fast;
    r.context = FirebaseExpressionPolishContext { QStringLiteral("Backend engineer"), QStringLiteral("Slack"),
        { QStringLiteral("Ship it") } };
    PersonalDictionaryEntry entry;
    entry.preferred = QStringLiteral("Venkal");
    entry.aliases = { QStringLiteral("venkel") };
    r.userProfile = FirebaseExpressionPolishUserProfile({ QStringLiteral("Venkal") }, { entry });
    r.audioQualityEstimate = FirebaseExpressionPolishAudioQualityEstimate { QStringLiteral("unknown"), {}, {}, {}, {},
        {}, 1830, {}, {} };
    r.debugSTTProviderOverride = FirebaseCloudSTTProviderOverride::elevenLabs;

    const auto answer = polish(*service, r);
    ASSERT_TRUE(answer) << answer.error().description.toStdString();
    EXPECT_EQ(answer->transcript, QStringLiteral("Hello from Venkal."));
    EXPECT_EQ(answer->dictationMode, DictationMode::fast);
    EXPECT_EQ(answer->backendRequestID, std::optional<QString>(r.requestID));
    ASSERT_TRUE(answer->clientTiming);
    EXPECT_LE(*answer->clientTiming->multipartReadyUptime, *answer->clientTiming->uploadStartedUptime);
    EXPECT_LE(answer->clientTiming->responseReceivedUptime, answer->clientTiming->responseDecodedUptime);

    ASSERT_EQ(functions.requests().size(), 1);
    EXPECT_TRUE(functions.problems().isEmpty()) << functions.problems().join('\n').toStdString();
    const auto& logged = functions.requests().first();
    EXPECT_EQ(logged.partNames,
        QStringList({ "audio_quality_metadata", "context", "debug_stt_provider_override", "dictation_asr_direct_model",
            "dictation_layout", "dictation_mode", "dictation_policy", "mode", "output_policy", "prompt_type",
            "result_usage", "routing_capability", "target_language", "user_profile", "audio" }));
    EXPECT_EQ(logged.fileName, QStringLiteral("take.WAV"));
    EXPECT_EQ(logged.contentType, QStringLiteral("audio/wav"));
    EXPECT_EQ(logged.audioSHA256, audioDigest);
    // The log names the protected terms the request carried.
    EXPECT_EQ(logged.personalTerms, QStringList { "Venkal" });
    EXPECT_EQ(logged.toJson().value("personal_terms").toArray(), QJsonArray { "Venkal" });

    const auto raw = backend.functionCalls().first().request;
    EXPECT_EQ(raw.header("Authorization"), QByteArray("Bearer ") + polishTestToken.toUtf8());
    EXPECT_EQ(raw.header("X-Venkal-Request-ID"), r.requestID.toUtf8());
    EXPECT_EQ(raw.header("X-Venkal-Installation-ID"), QByteArray("install-1"));
    EXPECT_FALSE(raw.header("X-Venkal-Execution-Permit"));
    const FakeMultipartBody body = FakeMultipartBody::parse(*raw.header("Content-Type"), raw.body);
    ASSERT_TRUE(body.ok()) << body.error.toStdString();
    const auto field = [&](const char* name) { return body.part(QLatin1String(name))->data; };
    EXPECT_EQ(field("prompt_type"), "buildin");
    EXPECT_EQ(field("dictation_policy"), "modes_v1");
    EXPECT_EQ(field("dictation_layout"), "paragraph_breaks_v1");
    EXPECT_EQ(field("audio_quality_metadata"), R"({"duration_ms":1830,"level":"unknown"})");
    EXPECT_EQ(field("context"), R"({"app_name":"Slack","identity":"Backend engineer","recent_outputs":["Ship it"]})");
    EXPECT_EQ(field("user_profile"),
        R"({"dictionary_replacements":[{"aliases":["venkel"],"preferred":"Venkal"}],"personal_terms":["Venkal"]})");
    EXPECT_TRUE(raw.query.startsWith("version=") || raw.query.isEmpty());
    EXPECT_TRUE(leftoverBodies().isEmpty());
}

TEST_F(PolishV2ServiceTest, FormFieldsFollowTheRequestKind)
{
    const auto fieldsOf = [&](const std::function<void(FirebaseExpressionPolishV2Request&)>& edit) {
        FirebaseExpressionPolishV2Request r = plainRequest();
        edit(r);
        return FirebaseExpressionPolishV2Service::formFields(r);
    };
    PersonalDictionaryEntry entry;
    entry.preferred = QStringLiteral("Venkal");
    entry.aliases = { QStringLiteral("venkel") };
    const FirebaseExpressionPolishUserProfile withReplacements({ QStringLiteral("Venkal") }, { entry });
    // Replacements present (even an empty list) but no terms: only a profile built by hand.
    FirebaseExpressionPolishUserProfile noTerms;
    noTerms.dictionaryReplacements = QList<FirebaseExpressionPolishUserProfile::DictionaryReplacement> {};

    // A blank custom prompt: "custom", no prompt text, no routing capability, no policy fields,
    // the profile context allowed, and the profile sent without replacements.
    const auto custom = fieldsOf([&](auto& r) {
        r.promptConfiguration = FirebaseAgentPromptConfiguration::custom(QStringLiteral("   "));
        r.profileContext = QStringLiteral("  {\"tone\":\"dry\"} ");
        r.userProfile = withReplacements;
    });
    EXPECT_EQ(custom.value("prompt_type"), QStringLiteral("custom"));
    EXPECT_FALSE(custom.contains("prompt"));
    EXPECT_FALSE(custom.contains("routing_capability"));
    EXPECT_FALSE(custom.contains("dictation_policy"));
    EXPECT_EQ(custom.value("profile_context"), QStringLiteral("{\"tone\":\"dry\"}"));
    EXPECT_EQ(custom.value("user_profile"), QStringLiteral(R"({"personal_terms":["Venkal"]})"));

    // Built-in prompts never send a profile context; plain requests keep the replacements.
    const auto plain = fieldsOf([&](auto& r) {
        r.profileContext = QStringLiteral("ignored");
        r.userProfile = withReplacements;
        r.targetLanguage = TranslationTargetLanguage::german;
    });
    EXPECT_FALSE(plain.contains("profile_context"));
    EXPECT_EQ(plain.value("routing_capability"), QStringLiteral("source-faithful-expression-v2"));
    EXPECT_EQ(plain.value("target_language"), QStringLiteral("auto"));
    EXPECT_EQ(plain.value("dictation_policy"), QStringLiteral("duration_v1"));
    EXPECT_FALSE(plain.contains("dictation_mode"));
    EXPECT_TRUE(plain.value("user_profile").contains("dictionary_replacements"));

    // A profile without terms is not sent on a plain request, even with replacements.
    EXPECT_FALSE(fieldsOf([&](auto& r) { r.userProfile = noTerms; }).contains("user_profile"));
    // An explicit target names its language, or "auto" without one; the instruction usage.
    const auto target = fieldsOf([&](auto& r) {
        r.outputPolicy = FirebaseExpressionPolishOutputPolicy::explicitTarget;
        r.targetLanguage = TranslationTargetLanguage::swissGerman;
        r.resultUsage = FirebaseExpressionPolishResultUsage::internalInstruction;
        r.userProfile = noTerms;
    });
    EXPECT_EQ(target.value("target_language"), QStringLiteral("swissGerman"));
    EXPECT_EQ(target.value("output_policy"), QStringLiteral("explicit_target"));
    EXPECT_EQ(target.value("result_usage"), QStringLiteral("internal_instruction"));
    EXPECT_EQ(target.value("user_profile"), QStringLiteral(R"({"personal_terms":[]})"));
    EXPECT_EQ(fieldsOf([](auto& r) { r.outputPolicy = FirebaseExpressionPolishOutputPolicy::explicitTarget; })
                  .value("target_language"),
        QStringLiteral("auto"));
    // An empty context stays home; enhanced mode has no layout field.
    const auto enhanced = fieldsOf([](auto& r) {
        r.context = FirebaseExpressionPolishContext { QStringLiteral("  "), std::nullopt, {} };
        r.dictationMode = DictationMode::enhanced;
    });
    EXPECT_FALSE(enhanced.contains("context"));
    EXPECT_EQ(enhanced.value("dictation_mode"), QStringLiteral("enhanced"));
    EXPECT_FALSE(enhanced.contains("dictation_layout"));

    for (const auto& [path, type] : std::initializer_list<std::pair<const char*, const char*>> { { "a.M4A", "audio/mp4" },
             { "a.caf", "audio/x-caf" }, { "a.aif", "audio/aiff" }, { "a.mp3", "audio/mpeg" }, { "a", "application/octet-stream" },
             { "a.flac", "application/octet-stream" } })
        EXPECT_EQ(FirebaseExpressionPolishV2Service::mimeType(QLatin1String(path)), QLatin1String(type)) << path;
}

TEST_F(PolishV2ServiceTest, RefusesBeforeBuildingAnything)
{
    auto service = makeService();
    FirebaseExpressionPolishV2Request modeOnCustom = plainRequest();
    modeOnCustom.dictationMode = DictationMode::enhanced;
    modeOnCustom.promptConfiguration = FirebaseAgentPromptConfiguration::custom(QStringLiteral("Be brief"));
    FirebaseExpressionPolishV2Request blankToken = plainRequest();
    blankToken.idToken = QStringLiteral(" \n ");

    struct Case {
        const char* name;
        FirebaseExpressionPolishV2Request request;
        ServiceCase expected;
    };
    for (const Case& c : { Case { "mode on a custom prompt", modeOnCustom, ServiceCase::invalidResponse },
             Case { "blank token", blankToken, ServiceCase::missingAuthToken } }) {
        const auto answer = polish(*service, c.request);
        ASSERT_FALSE(answer) << c.name;
        ASSERT_TRUE(answer.error().service) << c.name;
        EXPECT_EQ(answer.error().service->errorCase(), c.expected) << c.name;
    }
    EXPECT_TRUE(leftoverBodies().isEmpty());
    if (!external()) {
        EXPECT_TRUE(functions.requests().isEmpty());
    }

    // Internal test mode without an accepted test origin: no endpoint at all.
    FirebaseExpressionPolishV2ServiceOptions testMode;
    testMode.origins = BackendOrigins { origin(), origin() };
    auto inTestMode = std::make_unique<FirebaseExpressionPolishV2Service>(&network, 0, std::nullopt, testMode);
    EXPECT_TRUE(inTestMode->testEndpointURL().isEmpty());
}

TEST_F(PolishV2ServiceTest, AnswersMapToResultsAndErrors)
{
    auto service = makeService();
    struct Case {
        const char* scenario;
        bool custom;
        std::optional<ServiceCase> error; // none: success
        QString message; // server errors
        std::optional<qint64> retryAfter = std::nullopt; // server errors: the wait asked for
    };
    const Case cases[] = {
        { "ok", false, std::nullopt, {} },
        { "legacy_accepted", false, ServiceCase::invalidResponse, {} },
        { "legacy_accepted", true, std::nullopt, {} },
        { "legacy_rejected", true, std::nullopt, {} },
        // An answer whose fields do not read is no answer either: the service's fault.
        { "trap_flag_text", false, ServiceCase::invalidResponse, {} },
        { "trap_fractional_ms", false, ServiceCase::invalidResponse, {} },
        { "trap_tier_case", false, ServiceCase::invalidResponse, {} },
        { "trap_admission_key", false, ServiceCase::invalidResponse, {} },
        { "error_json", false, ServiceCase::serverError, QStringLiteral("The model is overloaded.") },
        { "error_html", false, ServiceCase::serverError, QStringLiteral("<html><body>Bad gateway</body></html>") },
        { "error_empty", false, ServiceCase::serverError, QStringLiteral("AI Dictation request failed (HTTP 500).") },
        // A success status over no answer is the service's fault, never "no speech".
        { "page_ok", false, ServiceCase::invalidResponse, {} },
        { "cut_ok", false, ServiceCase::invalidResponse, {} },
        { "rate_limited", false, ServiceCase::serverError, QStringLiteral("Too many requests"), 30 },
        { "trickle", false, std::nullopt, {} },
    };
    for (const Case& c : cases) {
        setScenario(QLatin1String(c.scenario));
        FirebaseExpressionPolishV2Request r = plainRequest();
        if (c.custom)
            r.promptConfiguration = FirebaseAgentPromptConfiguration::custom(QStringLiteral("Formal tone"));
        // Trickled answers take longer than this in total, but never stall for this long.
        r.timeoutInterval = 2;
        const auto answer = polish(*service, r);
        if (!c.error) {
            EXPECT_TRUE(answer) << c.scenario << ": " << (answer ? "" : answer.error().description.toStdString());
            continue;
        }
        ASSERT_FALSE(answer) << c.scenario;
        ASSERT_TRUE(answer.error().service) << c.scenario;
        const auto& error = *answer.error().service;
        EXPECT_EQ(error.errorCase(), *c.error) << c.scenario;
        if (*c.error == ServiceCase::emptyField) {
            EXPECT_EQ(error.field(), QStringLiteral("transcript")) << c.scenario;
        }
        if (*c.error == ServiceCase::serverError) {
            EXPECT_EQ(error.server()->message, c.message) << c.scenario;
            EXPECT_TRUE(error.server()->detail.has_value()) << c.scenario;
            EXPECT_EQ(error.server()->retryAfterSeconds, c.retryAfter) << c.scenario;
        }
    }
    EXPECT_TRUE(leftoverBodies().isEmpty());
}

// The test backend answers with the provider an internal build asked for, so the voice lab
// shows which one ran.
TEST_F(PolishV2ServiceTest, TheRequestedSpeechProviderAnswers)
{
    auto service = makeService();
    setScenario(QStringLiteral("ok"));
    const struct {
        FirebaseCloudSTTProviderOverride asked;
        const char* provider;
    } cases[] = { { FirebaseCloudSTTProviderOverride::azureOpenAI, "azure_openai" },
        { FirebaseCloudSTTProviderOverride::elevenLabs, "elevenlabs" },
        { FirebaseCloudSTTProviderOverride::automatic, "elevenlabs" } };
    for (const auto& c : cases) {
        FirebaseExpressionPolishV2Request r = plainRequest();
        r.debugSTTProviderOverride = c.asked;
        const auto answer = polish(*service, r);
        ASSERT_TRUE(answer) << c.provider;
        ASSERT_TRUE(answer->cloudSTT);
        EXPECT_EQ(answer->cloudSTT->provider, QString::fromLatin1(c.provider));
    }
}

TEST_F(PolishV2ServiceTest, DictationModeMustBeEchoedExactly)
{
    if (external())
        GTEST_SKIP() << "scripts a single answer in process";
    auto service = makeService();
    FirebaseExpressionPolishV2Request r = plainRequest();
    r.dictationMode = DictationMode::fast;
    QJsonObject enhancedEcho = functions.v2SuccessBody(QStringLiteral("enhanced"), QString());
    backend.enqueueFunction(QStringLiteral("expression_polish_audio_v2"),
        VenkalFakeBackend::ScriptedReply::json(200, QJsonDocument(enhancedEcho).toJson(QJsonDocument::Compact)));
    enhancedEcho.remove(QStringLiteral("dictation_mode"));
    backend.enqueueFunction(QStringLiteral("expression_polish_audio_v2"),
        VenkalFakeBackend::ScriptedReply::json(200, QJsonDocument(enhancedEcho).toJson(QJsonDocument::Compact)));
    for (int i = 0; i < 2; ++i) {
        const auto answer = polish(*service, r);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().service->errorCase(), ServiceCase::invalidResponse);
    }
    // A redirect is an answer, never followed with the token.
    backend.enqueueFunction(QStringLiteral("expression_polish_audio_v2"), VenkalFakeBackend::ScriptedReply::redirect());
    const auto redirected = polish(*service, r);
    ASSERT_FALSE(redirected);
    EXPECT_EQ(redirected.error().service->server()->statusCode, 307);
    EXPECT_EQ(backend.redirectTargetVisits(), 0);
}

TEST_F(PolishV2ServiceTest, TimeOutCancellationAndUnknownHostStayApart)
{
    auto service = makeService();
    setScenario(QStringLiteral("hang"));

    FirebaseExpressionPolishV2Request stalled = plainRequest();
    stalled.timeoutInterval = 0.3;
    const auto timedOut = polish(*service, stalled);
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(timedOut.error().kind, Failure::Kind::timedOut);

    FirebaseExpressionPolishV2Request cancelled = plainRequest();
    QTimer::singleShot(150, [token = cancelled.cancellation] { token.cancel(); });
    const auto cancel = polish(*service, cancelled);
    ASSERT_FALSE(cancel);
    EXPECT_EQ(cancel.error().kind, Failure::Kind::cancelled);

    setScenario(QStringLiteral("drop"));
    const auto dropped = polish(*service, plainRequest());
    ASSERT_FALSE(dropped);
    EXPECT_EQ(dropped.error().kind, Failure::Kind::network);

    // A name under ".invalid" never resolves: tried twice, then reported as such.
    int attempts = 0;
    FirebaseExpressionPolishV2ServiceOptions counting;
    QPointer<QNetworkAccessManager> session(&network);
    counting.transport = [&attempts, session](FirebaseExpressionPolishUpload upload) {
        ++attempts;
        return FirebaseExpressionPolishNetworkUpload::send(session, std::move(upload), "POST");
    };
    auto nowhere = makeService(counting, 0, QStringLiteral("http://venkal-polish.invalid"));
    const auto unknown = polish(*nowhere, plainRequest());
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind, Failure::Kind::hostNotFound);
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(testing::waitUntil([] { return leftoverBodies().isEmpty(); }));
}

TEST_F(PolishV2ServiceTest, RetriesOnceAfterAnUnknownHostOnly)
{
    setScenario(QStringLiteral("ok"));
    QPointer<QNetworkAccessManager> session(&network);
    const auto failingFirst = [session](std::shared_ptr<QList<Failure::Kind>> script, std::shared_ptr<int> calls) {
        return [session, script, calls](FirebaseExpressionPolishUpload upload)
                   -> QCoro::Task<Result<BackendHttpResponse, FirebaseExpressionPolishFailure>> {
            ++*calls;
            if (!script->isEmpty()) {
                Failure failure;
                failure.kind = script->takeFirst();
                co_return Unexpected { failure };
            }
            auto sending = FirebaseExpressionPolishNetworkUpload::send(session, std::move(upload), "POST");
            co_return co_await std::move(sending);
        };
    };

    struct Case {
        const char* name;
        QList<Failure::Kind> failures;
        int expectedCalls;
        std::optional<Failure::Kind> expectedFailure;
    };
    const Case cases[] = {
        { "unknown host, then success", { Failure::Kind::hostNotFound }, 2, std::nullopt },
        { "unknown host twice", { Failure::Kind::hostNotFound, Failure::Kind::hostNotFound }, 2, Failure::Kind::hostNotFound },
        { "time-out is not retried", { Failure::Kind::timedOut }, 1, Failure::Kind::timedOut },
        { "refused is not retried", { Failure::Kind::network }, 1, Failure::Kind::network },
    };
    for (const Case& c : cases) {
        auto script = std::make_shared<QList<Failure::Kind>>(c.failures);
        auto calls = std::make_shared<int>(0);
        FirebaseExpressionPolishV2ServiceOptions options;
        options.transport = failingFirst(script, calls);
        auto service = makeService(options, FirebaseExpressionPolishV2Service::standardCannotFindHostRetryDelayNanoseconds);
        QElapsedTimer clock;
        clock.start();
        const auto answer = polish(*service, plainRequest());
        EXPECT_EQ(*calls, c.expectedCalls) << c.name;
        if (c.expectedFailure) {
            ASSERT_FALSE(answer) << c.name;
            EXPECT_EQ(answer.error().kind, *c.expectedFailure) << c.name;
        } else {
            EXPECT_TRUE(answer) << c.name;
        }
        if (c.expectedCalls == 2) {
            EXPECT_GE(clock.elapsed(), 340) << c.name;
        }
    }

    // A cancel during the pause ends the call there, with no second upload.
    auto script = std::make_shared<QList<Failure::Kind>>(QList<Failure::Kind> { Failure::Kind::hostNotFound });
    auto calls = std::make_shared<int>(0);
    FirebaseExpressionPolishV2ServiceOptions options;
    options.transport = failingFirst(script, calls);
    auto service = makeService(options, FirebaseExpressionPolishV2Service::standardCannotFindHostRetryDelayNanoseconds);
    FirebaseExpressionPolishV2Request r = plainRequest();
    QTimer::singleShot(100, [token = r.cancellation] { token.cancel(); });
    const auto answer = polish(*service, r);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, Failure::Kind::cancelled);
    EXPECT_EQ(*calls, 1);
}

// The backend takes the whole upload and closes the connection without an answer (it may have
// transcribed, and billed, the recording). The network layer never sends it again by itself
// (it would, twice, for a body it can rewind); the service decides once to send it again, with
// the same request identifier, and never a third time: two uploads in all.
TEST_F(PolishV2ServiceTest, AnUploadClosedUnansweredIsSentAgainOnceByTheServiceAndNeverByTheNetworkLayer)
{
    if (external())
        GTEST_SKIP() << "counts the uploads in the in-process backend";
    setScenario(QStringLiteral("drop"));
    const auto polishUploads = [&] {
        QList<FakePolishFunctions::LoggedRequest> uploads;
        for (const auto& request : functions.requests()) {
            if (request.method == "POST")
                uploads << request;
        }
        return uploads;
    };

    // The first upload and its one resend, both with the request's identifier and the audio.
    auto service = makeService();
    const FirebaseExpressionPolishV2Request request = plainRequest();
    const auto answer = polish(*service, request);
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().closedUnanswered);
    const auto uploads = polishUploads();
    ASSERT_EQ(uploads.size(), 2);
    for (const auto& sent : uploads) {
        QByteArray identifier;
        for (const auto& [name, value] : sent.headers) {
            if (name.compare("X-Venkal-Request-ID", Qt::CaseInsensitive) == 0)
                identifier = value;
        }
        EXPECT_EQ(identifier, request.requestID.toUtf8());
        EXPECT_EQ(sent.audioSHA256, audioDigest);
    }
}

// A slow uplink behind a buffer: the client's upload is done at once while the server reads
// the body for several idle time-outs. Neither send path may fail the take while it is still
// crossing; the idle time-out still ends a server that went quiet (see the test above).
TEST_F(PolishV2ServiceTest, ATakeStillCrossingASlowUplinkIsAnsweredOnBothSendPaths)
{
    if (external())
        GTEST_SKIP() << "relays to the in-process backend";
    testing::SlowUplinkProxy proxy(backend.server().port(), 100 * 1024);
    ASSERT_TRUE(proxy.isListening());
    const auto idle = std::chrono::milliseconds(200);
    const qint64 bodyBytes = QFileInfo(recording).size();
    // The relay needs several idle time-outs to pass the body on, yet far less than the body's
    // time at the slowest uplink, which is what the wait grants.
    ASSERT_GT(bodyBytes * 1000 / (100 * 1024), 3 * idle.count());
    ASSERT_GT(answerWaitAfterUpload(idle, bodyBytes), 4 * std::chrono::milliseconds(bodyBytes * 1000 / (100 * 1024)));

    auto service = makeService({}, 0, proxy.origin().toString());
    FirebaseExpressionPolishV2Request r = plainRequest();
    r.timeoutInterval = double(idle.count()) / 1000;
    const auto direct = polish(*service, r);
    ASSERT_TRUE(direct) << direct.error().description.toStdString();
    EXPECT_EQ(direct->transcript, QStringLiteral("Hello from Venkal."));
    ASSERT_FALSE(functions.requests().isEmpty());
    EXPECT_EQ(functions.requests().last().audioSHA256, audioDigest);

    // The broker's exchange, with its transfer time-out as the broker path sets it.
    QByteArray received;
    backend.server().route("/slow-uplink", [&received](const testing::LoopbackHttpRequest& request) {
        received = request.body;
        return testing::LoopbackHttpResponse::json(200, R"({"ok":true})");
    });
    QUrl target = proxy.origin();
    target.setPath(QStringLiteral("/slow-uplink"));
    QNetworkRequest request(target);
    request.setTransferTimeout(int(idle.count()));
    RuntimeAdmissionExchange exchange { request, QByteArrayLiteral("POST"), QByteArray(), recording };
    const auto brokered = testing::resultOf(
        RuntimeAdmissionRedirectGuard::send(&network, std::move(exchange), 1024, CancellationToken()));
    ASSERT_TRUE(brokered) << brokered.error().diagnosticDetail().toStdString();
    EXPECT_EQ(brokered->statusCode, 200);
    QFile file(recording);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(received, file.readAll());
    EXPECT_EQ(proxy.heldBytes(), 0);
}

TEST_F(PolishV2ServiceTest, BodyFileIsGoneWhenTheTaskIsDropped)
{
    setScenario(QStringLiteral("hang"));
    auto service = makeService();
    FirebaseExpressionPolishV2Request r = plainRequest();
    r.timeoutInterval = 0.4;
    {
        auto dropped = service->polishAudio(r);
        ASSERT_TRUE(testing::waitUntil([] { return !leftoverBodies().isEmpty(); }));
    }
    EXPECT_TRUE(testing::waitUntil([] { return leftoverBodies().isEmpty(); }));
}

TEST_F(PolishV2ServiceTest, PermitHeadersOnlyForAValidPermitOfThisFunction)
{
    if (external())
        GTEST_SKIP() << "reads the in-process request log";
    auto service = makeService();
    RuntimeExecutionPermitCredential permit;
    permit.token = QStringLiteral("permit-secret");
    permit.expiresAt = QDateTime::currentDateTimeUtc().addSecs(60);
    permit.binding.recordingID = QUuid::fromString(QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}"));
    permit.binding.endpointScope = RuntimeAdmissionEndpointScope::expressionPolishAudioV2;

    auto expired = permit;
    expired.expiresAt = QDateTime::currentDateTimeUtc().addSecs(-1);
    auto foreign = permit;
    foreign.binding.endpointScope = RuntimeAdmissionEndpointScope::crossLanguageAudioV2;
    auto empty = permit;
    empty.token.clear();
    for (const auto& stale : { expired, foreign, empty }) {
        FirebaseExpressionPolishV2Request r = plainRequest();
        r.runtimePermit = stale;
        polish(*service, r);
        const auto& sent = backend.functionCalls().last().request;
        EXPECT_FALSE(sent.header("X-Venkal-Execution-Permit"));
        EXPECT_FALSE(sent.header("X-Venkal-Runtime-Capability"));
    }
    FirebaseExpressionPolishV2Request r = plainRequest();
    r.runtimePermit = permit;
    polish(*service, r);
    const auto& sent = backend.functionCalls().last().request;
    EXPECT_EQ(sent.header("X-Venkal-Runtime-Capability"), QByteArray("runtime_admission_v1"));
    EXPECT_EQ(sent.header("X-Venkal-Recording-ID"), QByteArray("0a1b2c3d-0000-4000-8000-00000000abcd"));
    // The log never holds a credential.
    for (const auto& logged : functions.requests()) {
        for (const auto& [name, value] : logged.headers)
            EXPECT_FALSE(value.contains("permit-secret") || value.contains(polishTestToken.toUtf8())) << name.constData();
    }
}

TEST_F(PolishV2ServiceTest, ChoosesTheBrokerOrTheDirectPath)
{
    if (external())
        GTEST_SKIP() << "uses an in-process broker";
    loopback_backends::setLoopbackBackendsAllowedForTesting(true);
    QStringList log;
    testing::FakeRuntimeAdmission broker(log);
    auto service = makeService();
    RuntimeExecutionPermitCredential permit;
    permit.token = QStringLiteral("p");
    permit.expiresAt = QDateTime::currentDateTimeUtc().addSecs(60);
    permit.binding.endpointScope = RuntimeAdmissionEndpointScope::expressionPolishAudioV2;

    struct Case {
        const char* name;
        bool authoritySupports;
        bool custom;
        bool withPermit;
        bool viaBroker;
    };
    // The loopback origin is not a backend host, so its admission endpoint is supported only
    // when the broker says so.
    const Case cases[] = {
        { "authority covers the endpoint", true, false, true, true },
        { "no authority, plain request, no permit", false, false, false, true },
        { "no authority, a permit", false, false, true, false },
        { "no authority, custom prompt", false, true, false, false },
    };
    for (const Case& c : cases) {
        log.clear();
        broker.authorityEndpoints.clear();
        if (c.authoritySupports) {
            const auto endpoint = agentRuntimeAdmissionEndpointURL(backend.functionURL(QStringLiteral("expression_polish_audio_v2")));
            if (endpoint)
                broker.authorityEndpoints.push_back(*endpoint);
        }
        const int before = backend.functionCalls().size();
        FirebaseExpressionPolishV2Request r = plainRequest();
        r.inlineAdmission = &broker;
        if (c.custom)
            r.promptConfiguration = FirebaseAgentPromptConfiguration::custom(QStringLiteral("x"));
        if (c.withPermit)
            r.runtimePermit = permit;
        const auto answer = polish(*service, r);
        EXPECT_EQ(log.contains(QStringLiteral("perform")), c.viaBroker) << c.name;
        EXPECT_EQ(backend.functionCalls().size() - before, c.viaBroker ? 0 : 1) << c.name;
        if (c.viaBroker) {
            // The fake broker cancels what it is asked to perform; that stays a cancellation.
            ASSERT_FALSE(answer) << c.name;
            EXPECT_EQ(answer.error().kind, Failure::Kind::cancelled) << c.name;
        }
    }
    EXPECT_TRUE(leftoverBodies().isEmpty());
}

TEST_F(PolishV2ServiceTest, PrewarmSendsOptionsWithTheTokenOnly)
{
    if (external())
        GTEST_SKIP() << "reads the in-process request log";
    auto service = makeService();
    testing::resultOf(service->prewarmEndpoint(QStringLiteral(" warm-token ")));
    testing::resultOf(service->prewarmEndpoint(std::nullopt));
    const auto& requests = backend.server().requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, QByteArray("OPTIONS"));
    EXPECT_EQ(requests[0].header("Authorization"), QByteArray("Bearer warm-token"));
    EXPECT_FALSE(requests[1].header("Authorization"));
    EXPECT_TRUE(requests[0].body.isEmpty());
}

} // namespace
} // namespace venkal
