#include "dictation/polish/clients/cross_language_backend_client.h"
#include "dictation/polish/clients/pro_assistant_backend_client.h"
#include "dictation/polish/clients/smart_reply_backend_client.h"
#include "dictation/polish/clients/smart_translate_backend_client.h"

#include "tests/support/functions/fake_polish_functions.h"
#include "tests/support/functions/fake_pro_assistant_function.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/services/venkal_fake_backend.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::FakeMultipartBody;
using testing::LoopbackHttpRequest;
using testing::LoopbackHttpResponse;
using testing::VenkalFakeBackend;
using Reply = VenkalFakeBackend::ScriptedReply;
using BuiltinCase = FirebaseBuiltinAgentServiceError::Case;

const QString clientsTestToken = QStringLiteral("clients-id-token");

QJsonObject clientsJsonBody(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object();
}

// The four AI function clients against the fake backend, sent directly (no broker).
class BackendFunctionClientsTest : public ::testing::Test {
protected:
    BackendFunctionClientsTest()
    {
        backend.acceptIDToken(clientsTestToken, QStringLiteral("account-1"));
        EXPECT_TRUE(bodies.isValid());
        recording = bodies.filePath(QStringLiteral("question.WAV"));
        QFile file(recording);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("RIFF\r\n--not-a-boundary\r\n") + QByteArray(5000, '\x7f'));
    }

    BackendFunctionClientOptions options(bool withOrigin = true) const
    {
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { withOrigin ? backend.origin().toString() : QString(), QString() };
        options.internalTestMode = [] { return false; };
        options.installationIdentifier = [] { return QStringLiteral("install-1"); };
        options.temporaryDirectory = bodies.path();
        return options;
    }

    // Every success answer of `function` is `body` with status 200.
    void answerWith(const QString& function, const QJsonObject& body)
    {
        backend.setFunctionAnswer(function, [body](const VenkalFakeBackend::FunctionCall&, const VenkalFakeBackend::Admission&) {
            LoopbackHttpResponse response;
            response.headers.emplaceBack("Content-Type", "application/json");
            response.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
            return response;
        });
    }

    QStringList leftoverBodies() const
    {
        return QDir(bodies.path()).entryList({ QStringLiteral("*.multipart") }, QDir::Files);
    }

    const LoopbackHttpRequest& lastRequest() const { return backend.functionCalls().last().request; }

    QNetworkAccessManager network;
    VenkalFakeBackend backend;
    QTemporaryDir bodies;
    QString recording;
};

TEST_F(BackendFunctionClientsTest, SmartReplySendsItsRequestAndKeepsEveryNonBlankReply)
{
    SmartReplyBackendClient client(&network, nullptr, options());
    answerWith(QStringLiteral("smart_reply"),
        QJsonObject { { QStringLiteral("replies"),
                          QJsonArray { QStringLiteral("  Sure \n"), QString(), QStringLiteral("   "), QStringLiteral("Later"),
                              QStringLiteral("No"), QStringLiteral("Maybe"), QStringLiteral("Yes") } },
            { QStringLiteral("timing_ms"), QJsonObject { { QStringLiteral("total"), 812 } } } });

    FirebaseSmartReplyService::Request request;
    request.question = QStringLiteral(" Are you coming? ");
    request.style = SmartReplyStyle::humorous;
    request.candidateCount = 3;
    request.idToken = QStringLiteral("  ") + clientsTestToken + QStringLiteral("\n");
    request.counterpartRole = QStringLiteral("  manager ");
    request.promptConfiguration = FirebaseAgentPromptConfiguration::custom(QStringLiteral(" Be warm. "));
    const auto result = testing::resultOf(client.generateReply(request));

    ASSERT_TRUE(result) << result.error().message(InterfaceLanguage::english).toStdString();
    // Trimmed, blanks dropped, never cut to the count asked for.
    EXPECT_EQ(result->replies, (QStringList { "Sure", "Later", "No", "Maybe", "Yes" }));
    ASSERT_TRUE(result->timingMilliseconds);
    EXPECT_EQ(result->timingMilliseconds->total, 812);
    ASSERT_EQ(backend.functionCalls().size(), 1);
    EXPECT_EQ(lastRequest().header("Authorization"), QByteArray("Bearer ") + clientsTestToken.toUtf8());
    EXPECT_TRUE(lastRequest().header("X-Venkal-Installation-ID"));
    const QJsonObject sent = clientsJsonBody(lastRequest().body);
    EXPECT_EQ(sent.value("question").toString(), QStringLiteral(" Are you coming? "));
    EXPECT_EQ(sent.value("style").toString(), QStringLiteral("casual"));
    EXPECT_EQ(sent.value("candidate_count").toInt(), 3);
    EXPECT_EQ(sent.value("counterpart_role").toString(), QStringLiteral("manager"));
    EXPECT_EQ(sent.value("prompt_type").toString(), QStringLiteral("custom"));
    EXPECT_TRUE(sent.value("prompt").toString().startsWith(QStringLiteral("Be warm.\n\n")));
    EXPECT_EQ(sent.value("target_language").toString(), QStringLiteral("auto"));
    EXPECT_TRUE(backend.violations().isEmpty()) << backend.violations().join('\n').toStdString();
}

TEST_F(BackendFunctionClientsTest, SmartReplyBodyAndPromptWrapping)
{
    struct Case {
        SmartReplyStyle style;
        std::optional<TranslationTargetLanguage> language;
        std::optional<QString> role;
        FirebaseAgentPromptConfiguration prompt;
        const char* styleWord;
        const char* languageWord;
        bool hasRole;
        const char* promptType;
        bool hasPrompt;
    };
    const auto builtIn = FirebaseAgentPromptConfiguration::builtIn();
    const auto blankCustom = FirebaseAgentPromptConfiguration::custom(QStringLiteral(" \n "));
    for (const Case& c : { Case { SmartReplyStyle::highEQ, std::nullopt, QStringLiteral("   "), builtIn, "concise", "auto",
                               false, "buildin", false },
             Case { SmartReplyStyle::business, TranslationTargetLanguage::swissGerman, std::nullopt, blankCustom,
                 "business", "swissGerman", false, "custom", false } }) {
        FirebaseSmartReplyService::Request request;
        request.style = c.style;
        request.targetLanguage = c.language;
        request.counterpartRole = c.role;
        request.promptConfiguration = c.prompt;
        const QJsonObject body = SmartReplyBackendClient::requestBody(request);
        EXPECT_EQ(body.value("style").toString(), QLatin1String(c.styleWord));
        EXPECT_EQ(body.value("target_language").toString(), QLatin1String(c.languageWord));
        EXPECT_EQ(body.contains("counterpart_role"), c.hasRole);
        EXPECT_EQ(body.value("prompt_type").toString(), QLatin1String(c.promptType));
        EXPECT_EQ(body.contains("prompt"), c.hasPrompt);
    }

    const auto custom = FirebaseAgentPromptConfiguration::custom(QStringLiteral("  Reply kindly.\n"));
    EXPECT_EQ(SmartReplyBackendClient::wrappedCustomPrompt(custom, 2),
        QStringLiteral("Reply kindly.\n\n输出格式要求（必须严格遵守）：\n- 只输出合法 JSON，不要输出任何额外说明。\n"
                       "- 输出格式必须严格为：{\"replies\":[\"回复1\",\"回复2\"]}\n- replies 数组必须恰好包含 2 条字符串。\n"
                       "- replies 数组中的每一项都必须是可直接发送的最终回复正文，不要包含解释、标题、编号、引号说明或 Markdown。"));
    // A count below one still asks for one reply; the body keeps the caller's count.
    const auto zero = SmartReplyBackendClient::wrappedCustomPrompt(custom, 0);
    ASSERT_TRUE(zero);
    EXPECT_TRUE(zero->contains(QStringLiteral("{\"replies\":[\"回复1\"]}")));
    EXPECT_TRUE(zero->contains(QStringLiteral("恰好包含 1 条")));
    FirebaseSmartReplyService::Request negative;
    negative.candidateCount = -2;
    EXPECT_EQ(SmartReplyBackendClient::requestBody(negative).value("candidate_count").toInt(), -2);
}

TEST_F(BackendFunctionClientsTest, FailedAnswersOfTheTextFunctionsCarryTheServersWords)
{
    struct Case {
        const char* name;
        Reply reply;
        BuiltinCase expected;
        int status;
        QString message;
        std::optional<QString> detail;
    };
    const QByteArray errorAndMessage = R"({"error":"  ","message":" Model busy "})";
    const Case replyCases[] = {
        { "message when error is blank", Reply::json(500, errorAndMessage), BuiltinCase::serverError, 500,
            QStringLiteral("Model busy"), QString::fromUtf8(errorAndMessage) },
        { "empty 502", Reply::json(502, QByteArray()), BuiltinCase::serverError, 502,
            QStringLiteral("Smart Reply request failed (HTTP 502)."), QString() },
        { "success that is not JSON", Reply::notJSON(200), BuiltinCase::emptyField, 0, {}, {} },
        { "no reply at all", Reply::json(200, R"({"replies":[]})"), BuiltinCase::emptyField, 0, {}, {} },
        { "a number among the replies", Reply::json(200, R"({"replies":["Yes",2]})"), BuiltinCase::emptyField, 0, {}, {} },
    };
    SmartReplyBackendClient reply(&network, nullptr, options());
    for (const Case& c : replyCases) {
        backend.enqueueFunction(QStringLiteral("smart_reply"), c.reply);
        FirebaseSmartReplyService::Request request;
        request.question = QStringLiteral("Hi");
        request.idToken = clientsTestToken;
        const auto result = testing::resultOf(reply.generateReply(request));
        ASSERT_FALSE(result) << c.name;
        ASSERT_TRUE(result.error().backendError()) << c.name;
        const auto& error = *result.error().backendError();
        EXPECT_EQ(error.errorCase(), c.expected) << c.name;
        EXPECT_EQ(error.kind(), FirebaseBuiltinAgentServiceKind::smartReply) << c.name;
        if (c.expected == BuiltinCase::serverError) {
            EXPECT_EQ(error.server()->statusCode, c.status) << c.name;
            EXPECT_EQ(error.server()->message, c.message) << c.name;
            EXPECT_EQ(error.server()->detail, c.detail) << c.name;
        } else {
            EXPECT_EQ(error.field(), QStringLiteral("replies")) << c.name;
        }
    }

    const Case translateCases[] = {
        { "error wins over message", Reply::json(500, R"({"error":" quota ","message":"busy"})"), BuiltinCase::serverError,
            500, QStringLiteral("quota"), QStringLiteral(R"({"error":" quota ","message":"busy"})") },
        { "empty 502", Reply::json(502, QByteArray()), BuiltinCase::serverError, 502,
            QStringLiteral("Smart Actions request failed (HTTP 502)."), QString() },
        { "only a message", Reply::json(200, R"({"message":"done"})"), BuiltinCase::emptyField, 0, {}, {} },
        { "blank content", Reply::json(200, R"({"content":"   "})"), BuiltinCase::emptyField, 0, {}, {} },
    };
    SmartTranslateBackendClient translate(&network, nullptr, {}, options());
    for (const Case& c : translateCases) {
        backend.enqueueFunction(QStringLiteral("smart_translate"), c.reply);
        FirebaseSmartTranslateService::RequestPayload payload;
        payload.text = QStringLiteral("Hallo");
        const auto result = testing::resultOf(translate.performRequest(payload, clientsTestToken, true));
        ASSERT_FALSE(result) << c.name;
        ASSERT_TRUE(result.error().backendError()) << c.name;
        const auto& error = *result.error().backendError();
        EXPECT_EQ(error.errorCase(), c.expected) << c.name;
        EXPECT_EQ(error.kind(), FirebaseBuiltinAgentServiceKind::smartActions) << c.name;
        if (c.expected == BuiltinCase::serverError) {
            EXPECT_EQ(error.server()->message, c.message) << c.name;
            EXPECT_EQ(error.server()->detail, c.detail) << c.name;
        } else {
            EXPECT_EQ(error.field(), QStringLiteral("content")) << c.name;
        }
    }
}

TEST_F(BackendFunctionClientsTest, NothingIsSentWithoutAnEndpointATokenOrWhenCancelled)
{
    SmartReplyBackendClient noEndpoint(&network, nullptr, options(false));
    FirebaseSmartReplyService::Request blank;
    blank.idToken = QStringLiteral(" \n ");
    const auto missing = testing::resultOf(noEndpoint.generateReply(blank));
    ASSERT_FALSE(missing);
    // The endpoint is checked first, even when the token is blank too.
    EXPECT_EQ(missing.error().backendError()->errorCase(), BuiltinCase::missingURL);

    SmartReplyBackendClient client(&network, nullptr, options());
    const auto noToken = testing::resultOf(client.generateReply(blank));
    ASSERT_FALSE(noToken);
    EXPECT_EQ(noToken.error().backendError()->errorCase(), BuiltinCase::missingAuthToken);

    FirebaseSmartReplyService::Request cancelled;
    cancelled.idToken = clientsTestToken;
    cancelled.cancellation.cancel();
    const auto stopped = testing::resultOf(client.generateReply(cancelled));
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().isCancellation());

    ProAssistantBackendClient assistant(&network, nullptr, options());
    FirebaseProAssistantQueryService::AudioQuery audio;
    audio.filePath = recording;
    audio.idToken = QStringLiteral("   ");
    const auto assistantNoToken = testing::resultOf(assistant.queryAudio(audio));
    ASSERT_FALSE(assistantNoToken);
    ASSERT_TRUE(assistantNoToken.error().assistantServiceError());
    EXPECT_EQ(assistantNoToken.error().assistantServiceError()->errorCase(),
        FirebaseAuthenticatedServiceError::Case::missingAuthToken);

    // A typed question whose asker was cancelled before the send goes nowhere; so does one
    // with a blank token, even to an official assistant.
    FirebaseProAssistantQueryService::TextQuery typedCancelled;
    typedCancelled.question = QStringLiteral("Q?");
    typedCancelled.idToken = clientsTestToken;
    typedCancelled.cancellation.cancel();
    const auto assistantStopped = testing::resultOf(assistant.queryText(typedCancelled));
    ASSERT_FALSE(assistantStopped);
    EXPECT_TRUE(assistantStopped.error().isCancellation());
    FirebaseProAssistantQueryService::TextQuery typedNoToken;
    typedNoToken.question = QStringLiteral("Q?");
    typedNoToken.idToken = QStringLiteral("\n ");
    typedNoToken.officialAgentID = QStringLiteral("legal-review");
    const auto typedMissing = testing::resultOf(assistant.queryText(typedNoToken));
    ASSERT_FALSE(typedMissing);
    ASSERT_TRUE(typedMissing.error().assistantServiceError());
    EXPECT_EQ(typedMissing.error().assistantServiceError()->errorCase(),
        FirebaseAuthenticatedServiceError::Case::missingAuthToken);

    CrossLanguageBackendClient translation(&network, nullptr, options());
    FirebaseCrossLanguageAudioService::Request translationRequest;
    translationRequest.filePath = recording;
    translationRequest.idToken = QStringLiteral(" ");
    const auto translationNoToken = testing::resultOf(translation.translate(translationRequest));
    ASSERT_FALSE(translationNoToken);
    EXPECT_EQ(translationNoToken.error().backendError()->errorCase(), BuiltinCase::missingAuthToken);

    EXPECT_TRUE(backend.functionCalls().isEmpty());
    // The body files written before the token check are gone.
    EXPECT_TRUE(leftoverBodies().isEmpty()) << leftoverBodies().join(' ').toStdString();
}

TEST_F(BackendFunctionClientsTest, BearerRejectionIsReadStrictly)
{
    struct Case {
        int status;
        QByteArray body;
        bool rejection;
    };
    for (const Case& c : {
             Case { 401, R"({"error_code":" unauthorized "})", true },
             Case { 401, R"({"error":"unauthorized"})", true },
             Case { 401, R"({"error_code":"  ","error":"unauthorized"})", true },
             Case { 401, "<html>no</html>", true },
             Case { 401, R"(["unauthorized"])", true },
             Case { 401, R"({"error_code":"expired","error":"unauthorized"})", false },
             Case { 401, R"({"message":"unauthorized"})", false },
             Case { 401, R"({"error_code":"Unauthorized"})", false },
             Case { 403, R"({"error_code":"unauthorized"})", false },
         })
        EXPECT_EQ(SmartTranslateBackendClient::isFirebaseBearerRejection(c.status, c.body), c.rejection)
            << c.status << " " << c.body.toStdString();

    EXPECT_TRUE(SmartTranslateBackendClient::isFirebaseBearerRejection(
        VoiceRouteError::admission(RuntimeAdmissionServiceError::server(401, QStringLiteral("runtime_admission_failed")))));
    EXPECT_FALSE(SmartTranslateBackendClient::isFirebaseBearerRejection(
        VoiceRouteError::admission(RuntimeAdmissionServiceError::server(403, QStringLiteral("runtime_admission_failed")))));
}

TEST_F(BackendFunctionClientsTest, SmartTranslateAsksForOneFreshTokenAfterARefusedBearer)
{
    answerWith(QStringLiteral("smart_translate"), QJsonObject { { QStringLiteral("content"), QStringLiteral("  Hello  ") } });
    struct Case {
        const char* name;
        std::optional<QString> freshToken; // none: the refresher fails
        int expectedSends;
        bool succeeds;
    };
    for (const Case& c : { Case { "a fresh token", clientsTestToken, 2, true },
             // Refused as well: the second refusal is the answer, with no second refresh.
             Case { "a fresh token refused too", QStringLiteral("fresh-but-refused-token"), 2, false },
             Case { "the same token again", QStringLiteral("stale-token"), 1, false },
             Case { "a failing refresher", std::nullopt, 1, false } }) {
        backend.clearRecords();
        QStringList asked;
        SmartTranslateBackendClient client(&network, nullptr,
            [&asked, fresh = c.freshToken](QString rejected) -> QCoro::Task<Result<QString, IdentityOperationError>> {
                asked << rejected;
                if (!fresh)
                    co_return Unexpected { IdentityOperationError::timedOut() };
                co_return *fresh;
            },
            options());
        FirebaseSmartTranslateService::RequestPayload payload;
        payload.text = QStringLiteral("Hallo");
        payload.style = QStringLiteral("casual");
        payload.targetLanguage = QStringLiteral("english");
        payload.promptType = QStringLiteral("buildin");
        payload.flowKind = QStringLiteral("ai_input_flow");
        const auto result = testing::resultOf(client.performRequest(payload, QStringLiteral("stale-token"), false));

        EXPECT_EQ(asked, QStringList { QStringLiteral("stale-token") }) << c.name;
        EXPECT_EQ(backend.functionCalls().size(), c.expectedSends) << c.name;
        ASSERT_EQ(bool(result), c.succeeds) << c.name;
        if (c.succeeds) {
            EXPECT_EQ(result->content, QStringLiteral("Hello")) << c.name;
            const QJsonObject sent = clientsJsonBody(lastRequest().body);
            EXPECT_EQ(sent.value("flow_kind").toString(), QStringLiteral("ai_input_flow"));
            EXPECT_FALSE(sent.contains("action"));
        } else {
            // The first refusal is what the caller sees.
            ASSERT_TRUE(result.error().backendError()) << c.name;
            EXPECT_EQ(result.error().backendError()->server()->statusCode, 401) << c.name;
        }
    }

    // Verified content is handed back exactly as received.
    SmartTranslateBackendClient plain(&network, nullptr, {}, options());
    FirebaseSmartTranslateService::RequestPayload payload;
    payload.text = QStringLiteral("Hallo");
    payload.actionOptions = QMap<QString, QString> { { QStringLiteral("tone"), QStringLiteral("warm") } };
    const auto preserved = testing::resultOf(plain.performRequest(payload, clientsTestToken, true));
    ASSERT_TRUE(preserved);
    EXPECT_EQ(preserved->content, QStringLiteral("  Hello  "));
    EXPECT_TRUE(preserved->preservesVerifiedContent);
    EXPECT_EQ(clientsJsonBody(lastRequest().body).value("action_options").toObject().value("tone").toString(),
        QStringLiteral("warm"));
}

TEST_F(BackendFunctionClientsTest, ProAssistantTextBodiesForCustomAndOfficialAssistants)
{
    const QUuid agent = QUuid::fromString(QStringLiteral("{6C1F5F8E-3B1D-4A55-9A57-1D2F3C4B5A69}"));
    FirebaseProAssistantQueryService::TextQuery custom;
    custom.question = QStringLiteral(" What now? ");
    custom.agentID = agent;
    custom.prompt = QStringLiteral("   ");
    custom.officialAgentID = QStringLiteral("  ");
    EXPECT_EQ(ProAssistantBackendClient::textBody(custom),
        (QJsonObject { { "agent_id", "6c1f5f8e3b1d4a559a571d2f3c4b5a69" }, { "question", " What now? " } }));

    FirebaseProAssistantQueryService::TextQuery official = custom;
    official.officialAgentID = QStringLiteral(" legal-review ");
    official.prompt = QStringLiteral("ignored");
    official.targetLanguage = TranslationTargetLanguage::german;
    official.interfaceLanguage = InterfaceLanguage::chinese;
    EXPECT_EQ(ProAssistantBackendClient::textBody(official),
        (QJsonObject { { "official_id", "legal-review" }, { "parameters", QJsonObject() }, { "interface_language", "zh" },
            { "question", " What now? " } }));

    // A spoken question to an official assistant: its parameters as compact text in key order.
    FirebaseProAssistantQueryService::AudioQuery audio;
    audio.officialAgentID = QStringLiteral("legal-review");
    audio.officialParameters = QJsonObject { { "b", "2" }, { "a", "1" } };
    audio.debugSTTProviderOverride = FirebaseCloudSTTProviderOverride::elevenLabs;
    const auto fields = ProAssistantBackendClient::audioFields(audio);
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0], qMakePair(QStringLiteral("official_id"), QStringLiteral("legal-review")));
    EXPECT_EQ(fields[1], qMakePair(QStringLiteral("parameters"), QStringLiteral(R"({"a":"1","b":"2"})")));
    EXPECT_EQ(fields[2], qMakePair(QStringLiteral("interface_language"), QStringLiteral("en")));
    EXPECT_EQ(fields[3].first, QStringLiteral("debug_stt_provider_override"));
}

TEST_F(BackendFunctionClientsTest, ProAssistantReadsItsAnswers)
{
    struct Case {
        const char* name;
        bool spoken;
        bool official;
        Reply reply;
        std::optional<QString> transcript; // none: the call fails
        QString answer;
        QString agentID;
    };
    const Case cases[] = {
        { "typed, the question as transcript", false, false, Reply::json(200, R"({"answer":"  Yes  ","agent_id":"a1"})"),
            QStringLiteral("Ready?"), QStringLiteral("Yes"), QStringLiteral("a1") },
        { "typed, blank result does not fall back", false, false,
            Reply::json(200, R"({"result":"","answer":"Yes","agent_id":"a1"})"), std::nullopt, {}, {} },
        { "custom without an agent id", false, false, Reply::json(200, R"({"result":"Yes"})"), std::nullopt, {}, {} },
        { "official without an agent id", false, true, Reply::json(200, R"({"result":"Yes","question":" Q "})"),
            QStringLiteral("Q"), QStringLiteral("Yes"), QString() },
        { "spoken, canonical wins", true, false,
            Reply::json(200, R"({"result":"Yes","agent_id":"a1","transcript":"raw","canonical_transcript":" Clean "})"),
            QStringLiteral("Clean"), QStringLiteral("Yes"), QStringLiteral("a1") },
        { "spoken without any transcript", true, false, Reply::json(200, R"({"result":"Yes","agent_id":"a1"})"),
            std::nullopt, {}, {} },
        { "not JSON", false, false, Reply::notJSON(200), std::nullopt, {}, {} },
        { "a number as the answer", false, false, Reply::json(200, R"({"result":4,"agent_id":"a1"})"), std::nullopt, {}, {} },
    };
    ProAssistantBackendClient client(&network, nullptr, options());
    for (const Case& c : cases) {
        backend.enqueueFunction(QStringLiteral("pro_assistant_query_service"), c.reply);
        Result<FirebaseProAssistantQueryResult, VoiceRouteError> result = Unexpected { VoiceRouteError::emptyOutput() };
        if (c.spoken) {
            FirebaseProAssistantQueryService::AudioQuery query;
            query.filePath = recording;
            query.idToken = clientsTestToken;
            if (c.official)
                query.officialAgentID = QStringLiteral("legal-review");
            result = testing::resultOf(client.queryAudio(query));
        } else {
            FirebaseProAssistantQueryService::TextQuery query;
            query.question = QStringLiteral("  Ready?\n");
            query.idToken = clientsTestToken;
            if (c.official)
                query.officialAgentID = QStringLiteral("legal-review");
            result = testing::resultOf(client.queryText(query));
        }
        if (!c.transcript) {
            ASSERT_FALSE(result) << c.name;
            ASSERT_TRUE(result.error().assistantServiceError()) << c.name;
            EXPECT_EQ(result.error().assistantServiceError()->errorCase(),
                FirebaseAuthenticatedServiceError::Case::invalidResponse)
                << c.name;
            continue;
        }
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->transcript, *c.transcript) << c.name;
        EXPECT_EQ(result->result, c.answer) << c.name;
        EXPECT_EQ(result->agentID, c.agentID) << c.name;
    }

    // A spoken question goes as a readable multipart body, "audio" last, and leaves no body file.
    const auto& spoken = backend.functionCalls()[4].request;
    const FakeMultipartBody body = FakeMultipartBody::parse(spoken.header("Content-Type").value_or(""), spoken.body);
    ASSERT_TRUE(body.ok()) << body.error.toStdString();
    EXPECT_EQ(body.names(), (QStringList { "agent_id", "audio" }));
    EXPECT_EQ(body.part("audio")->contentType, QStringLiteral("audio/wav"));
    EXPECT_TRUE(leftoverBodies().isEmpty());

    // Failed answers: the "error" text, else the whole body, else the fallback.
    for (const auto& [reply, message] : { std::pair { Reply::json(500, R"({"error":"  "})"), QStringLiteral(R"({"error":"  "})") },
             std::pair { Reply::json(502, QByteArray()), QStringLiteral("Professional Assistant request failed (HTTP 502).") } }) {
        backend.enqueueFunction(QStringLiteral("pro_assistant_query_service"), reply);
        FirebaseProAssistantQueryService::TextQuery query;
        query.question = QStringLiteral("Q");
        query.idToken = clientsTestToken;
        const auto failed = testing::resultOf(client.queryText(query));
        ASSERT_FALSE(failed);
        ASSERT_TRUE(failed.error().assistantServiceError());
        EXPECT_EQ(failed.error().assistantServiceError()->server()->message, message);
    }
}

TEST_F(BackendFunctionClientsTest, VoiceTranslationUploadsItsFieldsInNameOrderWithAUsablePermitOnly)
{
    answerWith(QStringLiteral("cross_language_audio_v2"),
        QJsonObject { { QStringLiteral("translation"), QStringLiteral(" \n Hallo Welt \n") },
            { QStringLiteral("transcript"), QStringLiteral(" Hello world ") },
            { QStringLiteral("timing_ms"), QJsonObject { { QStringLiteral("stt"), 120 } } },
            { QStringLiteral("record_type"), QStringLiteral("translation") } });
    CrossLanguageBackendClient client(&network, nullptr, options());

    FirebaseCrossLanguageAudioService::Request request;
    request.filePath = recording;
    request.style = SmartTranslateStyle::formal;
    request.targetLanguage = TranslationTargetLanguage::german;
    request.idToken = clientsTestToken;
    request.requestID = QStringLiteral("8d6f3c52-8c8e-4a3c-9a0f-6f3c2b1a0e11");
    // A category of other with one blank recent output still goes; an empty profile does not.
    FirebaseCrossLanguageContext context;
    context.recentOutputs = { QStringLiteral(" ") };
    request.context = context;
    request.userProfile = FirebaseCrossLanguageUserProfile { QStringLiteral(" "), std::nullopt, std::nullopt, {}, {}, std::nullopt };
    // A permit for the polish function is not this function's.
    RuntimeExecutionPermitCredential permit;
    permit.token = QStringLiteral("permit-token");
    permit.expiresAt = QDateTime::currentDateTimeUtc().addSecs(60);
    permit.binding.endpointScope = RuntimeAdmissionEndpointScope::expressionPolishAudioV2;
    request.runtimePermit = permit;

    const auto result = testing::resultOf(client.translate(request));
    ASSERT_TRUE(result) << result.error().message(InterfaceLanguage::english).toStdString();
    EXPECT_EQ(result->content, QStringLiteral("Hallo Welt"));
    EXPECT_EQ(result->transcript, QStringLiteral("Hello world"));
    EXPECT_EQ(result->timingMilliseconds->value(QStringLiteral("stt")), 120);
    ASSERT_TRUE(result->clientTiming);
    EXPECT_LE(*result->clientTiming->uploadStartedUptime, result->clientTiming->responseReceivedUptime);

    const auto& sent = lastRequest();
    EXPECT_EQ(sent.header("X-Venkal-Request-ID"), request.requestID.toUtf8());
    EXPECT_FALSE(sent.header("X-Venkal-Execution-Permit"));
    EXPECT_FALSE(sent.header("X-Venkal-Runtime-Capability"));
    const FakeMultipartBody body = FakeMultipartBody::parse(sent.header("Content-Type").value_or(""), sent.body);
    ASSERT_TRUE(body.ok()) << body.error.toStdString();
    EXPECT_EQ(body.names(), (QStringList { "context", "style", "target_language", "audio" }));
    EXPECT_EQ(body.part("context")->data, QByteArray(R"({"app_category":"other","recent_outputs":[" "]})"));
    EXPECT_EQ(body.part("style")->data, QByteArray("formal"));
    EXPECT_EQ(body.part("audio")->contentType, QStringLiteral("audio/wav"));
    EXPECT_EQ(body.part("audio")->fileName, QStringLiteral("question.WAV"));
    EXPECT_TRUE(leftoverBodies().isEmpty());
    EXPECT_TRUE(backend.violations().isEmpty()) << backend.violations().join('\n').toStdString();
}

TEST_F(BackendFunctionClientsTest, VoiceTranslationFindsItsTextOrSaysWhyNot)
{
    const QString noField = QStringLiteral("Voice Translation endpoint returned 2xx but no supported output field.");
    struct Case {
        const char* name;
        Reply reply;
        std::optional<QString> content;
        int status;
        QString message;
    };
    const Case cases[] = {
        { "answer after an empty content", Reply::json(200, R"({"content":"","answer":"Antwort"})"),
            QStringLiteral("Antwort"), 0, {} },
        { "inside data", Reply::json(200, R"({"data":{"translated_text":" Drin "}})"), QStringLiteral("Drin"), 0, {} },
        { "top level wins over data", Reply::json(200, R"({"output":"Oben","data":{"content":"Drin"}})"),
            QStringLiteral("Oben"), 0, {} },
        { "a number as content", Reply::json(200, R"({"content":5,"answer":"Antwort"})"), std::nullopt, 200, noField },
        { "a fraction in the timings", Reply::json(200, R"({"content":"Gut","timing_ms":{"stt":1.5}})"), std::nullopt,
            200, noField },
        { "incomplete admission diagnostics",
            Reply::json(200, R"({"content":"Gut","runtime_admission":{"mode":"x","duration_ms":1,"completed_no_later_than_stt":true}})"),
            std::nullopt, 200, noField },
        { "not JSON", Reply::notJSON(200), std::nullopt, 200, noField },
        { "message after a blank error", Reply::json(500, R"({"error":" ","message":" Overloaded "})"), std::nullopt, 500,
            QStringLiteral("Overloaded") },
        { "plain text 404", Reply::json(404, " Not here \n"), std::nullopt, 404, QStringLiteral("Not here") },
        { "empty 502", Reply::json(502, QByteArray()), std::nullopt, 502,
            QStringLiteral("Voice Translation request failed (HTTP 502).") },
    };
    CrossLanguageBackendClient client(&network, nullptr, options());
    for (const Case& c : cases) {
        backend.enqueueFunction(QStringLiteral("cross_language_audio_v2"), c.reply);
        FirebaseCrossLanguageAudioService::Request request;
        request.filePath = recording;
        request.idToken = clientsTestToken;
        request.requestID = QStringLiteral("8d6f3c52-8c8e-4a3c-9a0f-6f3c2b1a0e11");
        const auto result = testing::resultOf(client.translate(request));
        if (c.content) {
            ASSERT_TRUE(result) << c.name;
            EXPECT_EQ(result->content, *c.content) << c.name;
            continue;
        }
        ASSERT_FALSE(result) << c.name;
        ASSERT_TRUE(result.error().backendError()) << c.name;
        const auto& server = result.error().backendError()->server();
        ASSERT_TRUE(server) << c.name;
        EXPECT_EQ(server->statusCode, c.status) << c.name;
        EXPECT_EQ(server->message, c.message) << c.name;
        // The body goes with the error untrimmed.
        if (c.status == 404) {
            EXPECT_EQ(server->detail, QStringLiteral(" Not here \n")) << c.name;
        }
    }
    EXPECT_TRUE(leftoverBodies().isEmpty());
}

// The test backend's assistant answers a typed question in JSON and a spoken one from its
// multipart form, echoing a custom assistant's id.
TEST_F(BackendFunctionClientsTest, ProAssistantAnswersTypedAndSpokenQuestionsAtTheTestBackend)
{
    testing::FakeProAssistantFunction function(backend);
    function.answer = QStringLiteral("  Ship it on Friday.  ");
    ProAssistantBackendClient client(&network, nullptr, options());
    FirebaseProAssistantQueryService::TextQuery typed;
    typed.question = QStringLiteral("When do we ship?");
    typed.agentID = QUuid::fromString(QStringLiteral("{6C1F5F8E-3B1D-4A55-9A57-1D2F3C4B5A69}"));
    typed.idToken = clientsTestToken;
    const auto answered = testing::resultOf(client.queryText(typed));
    ASSERT_TRUE(answered) << answered.error().message(InterfaceLanguage::english).toStdString();
    EXPECT_EQ(answered->result, QStringLiteral("Ship it on Friday."));
    ASSERT_EQ(function.requests().size(), 1);
    EXPECT_EQ(function.requests().first().value("agent_id").toString(), QStringLiteral("6c1f5f8e3b1d4a559a571d2f3c4b5a69"));

    FirebaseProAssistantQueryService::AudioQuery spoken;
    spoken.filePath = recording;
    spoken.agentID = typed.agentID;
    spoken.idToken = clientsTestToken;
    ASSERT_TRUE(testing::resultOf(client.queryAudio(spoken)));
    ASSERT_EQ(function.requests().size(), 2);
    EXPECT_EQ(function.requests().last().value("agent_id").toString(), QStringLiteral("6c1f5f8e3b1d4a559a571d2f3c4b5a69"));

    // A failed answer fails the call and leaves no body behind.
    function.errorStatus = 500;
    EXPECT_FALSE(testing::resultOf(client.queryText(typed)));
    EXPECT_TRUE(leftoverBodies().isEmpty());
}

} // namespace
} // namespace venkal
