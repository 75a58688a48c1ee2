#include "dictation/polish/expression_polish_audio_service.h"

#include "tests/support/functions/fake_polish_functions.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/services/venkal_fake_backend.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::FakeMultipartBody;
using V1Case = ExpressionPolishAudioServiceError::Case;

class PolishV1ServiceTest : public ::testing::Test {
protected:
    PolishV1ServiceTest()
    {
        backend.acceptIDToken(QStringLiteral("v1-token"), QStringLiteral("account-1"));
        recording = QDir::temp().filePath(QStringLiteral("clip.Wav"));
        QFile file(recording);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x7f'));
    }

    ExpressionPolishAudioService service(const QString& endpoint)
    {
        ExpressionPolishAudioService::Options options;
        options.endpoint = [endpoint] { return endpoint; };
        return ExpressionPolishAudioService(&network, options);
    }
    QString functionEndpoint() const { return backend.functionURL(QStringLiteral("expression_polish_audio_test")).toString(); }

    ExpressionPolishAudioRequest plain() const
    {
        ExpressionPolishAudioRequest r;
        r.filePath = recording;
        r.idToken = QStringLiteral(" v1-token ");
        return r;
    }

    static QStringList leftoverBodies() { return QDir::temp().entryList({ QStringLiteral("*.multipart") }, QDir::Files); }

    QNetworkAccessManager network;
    testing::VenkalFakeBackend backend;
    testing::FakePolishFunctions functions { backend };
    QString recording;
};

TEST_F(PolishV1ServiceTest, FormAndAnswer)
{
    auto client = service(functionEndpoint());
    ExpressionPolishAudioRequest r = plain();
    r.promptConfiguration = FirebaseAgentPromptConfiguration::custom(QStringLiteral("  "));
    r.audioQualityEstimate = FirebaseExpressionPolishAudioQualityEstimate { QStringLiteral("quiet"), {}, {}, {}, {}, {}, {},
        {}, true };
    const auto answer = testing::resultOf(client.polishAudio(r));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->transcript, QStringLiteral("Hello from Venkal."));
    EXPECT_EQ(answer->rawTranscript, answer->transcript);
    EXPECT_EQ(answer->cloudSTT->provider, std::optional<QString>(QStringLiteral("elevenlabs")));
    EXPECT_FALSE(answer->transcriptionRequiresConfirmation);

    ASSERT_EQ(functions.requests().size(), 1);
    EXPECT_TRUE(functions.problems().isEmpty()) << functions.problems().join('\n').toStdString();
    EXPECT_EQ(functions.requests().first().partNames,
        QStringList({ "prompt_type", "target_language", "audio_quality_metadata", "audio" }));
    EXPECT_EQ(functions.requests().first().contentType, QStringLiteral("audio/wav"));
    const auto& sent = backend.server().requests().last();
    const FakeMultipartBody body = FakeMultipartBody::parse(*sent.header("Content-Type"), sent.body);
    EXPECT_EQ(body.part(QStringLiteral("prompt_type"))->data, "custom");
    EXPECT_EQ(body.part(QStringLiteral("target_language"))->data, "auto");
    EXPECT_EQ(body.part(QStringLiteral("audio_quality_metadata"))->data, R"({"audio_is_likely_silent":true,"level":"quiet"})");
    EXPECT_FALSE(sent.header("X-Venkal-Request-ID"));
    EXPECT_TRUE(leftoverBodies().isEmpty());
}

TEST_F(PolishV1ServiceTest, ErrorsAndFailedAnswers)
{
    EXPECT_EQ(testing::resultOf(service(QStringLiteral("   ")).polishAudio(plain())).error().service->errorCase(),
        V1Case::missingURL);
    ExpressionPolishAudioRequest blank = plain();
    blank.idToken = QStringLiteral("  ");
    EXPECT_EQ(testing::resultOf(service(functionEndpoint()).polishAudio(blank)).error().service->errorCase(),
        V1Case::missingAuthToken);
    EXPECT_TRUE(leftoverBodies().isEmpty());

    auto client = service(functionEndpoint());
    struct Case {
        const char* scenario;
        V1Case expected;
        const char* message;
    };
    const Case cases[] = {
        { "no_speech", V1Case::serverError, "No speech detected" },
        { "error_html", V1Case::serverError, "<html><body>Bad gateway</body></html>" },
        { "error_empty", V1Case::serverError, "Expression polish audio request failed (HTTP 500)." },
        { "trap_flag_text", V1Case::invalidResponse, "" },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(functions.setScenario(QLatin1String(c.scenario)));
        const auto answer = testing::resultOf(client.polishAudio(plain()));
        ASSERT_FALSE(answer) << c.scenario;
        ASSERT_TRUE(answer.error().service) << c.scenario;
        EXPECT_EQ(answer.error().service->errorCase(), c.expected) << c.scenario;
        if (c.expected == V1Case::serverError) {
            EXPECT_EQ(answer.error().service->message(InterfaceLanguage::german), QString::fromUtf8(c.message)) << c.scenario;
        }
    }
    ASSERT_TRUE(functions.setScenario(QStringLiteral("no_speech")));
    const auto noSpeech = testing::resultOf(client.polishAudio(plain()));
    EXPECT_EQ(ExpressionPolishAudioServiceError::parseServerErrorCode(noSpeech.error().service->detail()),
        std::optional<QString>(QStringLiteral("no_speech")));
    EXPECT_EQ(noSpeech.error().service->errorCase(), V1Case::serverError);
    EXPECT_TRUE(leftoverBodies().isEmpty());
}

TEST(PolishV1Errors, DiagnosticsAndCodesFromTheDetail)
{
    const auto server = ExpressionPolishAudioServiceError::serverError(
        500, QStringLiteral("x"), QStringLiteral(R"( {"cloud_stt":{"provider":"  elevenlabs "},"error":"boom"} )"));
    EXPECT_EQ(server.cloudSTTDiagnostics()->provider, std::optional<QString>(QStringLiteral("elevenlabs")));
    EXPECT_FALSE(ExpressionPolishAudioServiceError::serverError(500, QStringLiteral("x"), QStringLiteral("plain text"))
                     .cloudSTTDiagnostics());
    EXPECT_FALSE(ExpressionPolishAudioServiceError::of(V1Case::invalidResponse).cloudSTTDiagnostics());
    EXPECT_EQ(ExpressionPolishAudioServiceError::parseServerErrorCode(QStringLiteral(R"({"error_code":" ","error":" boom "})")),
        std::optional<QString>(QStringLiteral("boom")));
    EXPECT_FALSE(ExpressionPolishAudioServiceError::parseServerErrorCode(QStringLiteral(R"(["error"])")));
    EXPECT_EQ(ExpressionPolishAudioServiceError::of(V1Case::emptyResult).message(InterfaceLanguage::chinese),
        QStringLiteral("语音输入音频接口没有返回结果文本。"));
    EXPECT_EQ(ExpressionPolishAudioService::mimeType(QStringLiteral("a.CAF")), QStringLiteral("application/octet-stream"));
}

} // namespace
} // namespace venkal
