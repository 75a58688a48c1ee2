#include "account/backend/services/firebase_builtin_agent_service_error.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using AgentError = FirebaseBuiltinAgentServiceError;
using AgentKind = FirebaseBuiltinAgentServiceKind;
namespace L = backend_language;

// Installs a catalog and neighbours for one test and removes them afterwards.
class Installed {
public:
    Installed(BackendCopy::Catalog catalog, AgentError::Neighbours neighbours)
    {
        BackendCopy::installCatalog(std::move(catalog));
        AgentError::installNeighbours(std::move(neighbours));
    }
    ~Installed()
    {
        BackendCopy::installCatalog({});
        AgentError::installNeighbours({});
    }
};

AgentError server(AgentKind kind, int status, const QString& message, const std::optional<QString>& detail)
{
    return AgentError::serverError(kind, status, message, detail);
}

TEST(FirebaseBuiltinAgentServiceError, EnumSafeErrorCode)
{
    const QString sixtyFour(64, QLatin1Char('a'));
    struct Case {
        std::optional<QString> input;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        { std::nullopt, std::nullopt },
        { QStringLiteral("  "), std::nullopt },
        { sixtyFour, sixtyFour },
        { sixtyFour + QLatin1Char('a'), std::nullopt },
        { QStringLiteral("1abc"), std::nullopt },
        { QStringLiteral("_abc"), std::nullopt },
        { QStringLiteral(" Smart_Reply_Failed2 "), QStringLiteral("smart_reply_failed2") },
        { QStringLiteral("internal error"), std::nullopt },
        { QStringLiteral("bad-code"), std::nullopt },
        { QStringLiteral("ümlaut"), std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(firebaseEnumSafeErrorCode(c.input), c.expected) << c.input.value_or("<none>").toStdString();
}

TEST(FirebaseBuiltinAgentServiceError, ServerCodeFromBodyPicksGenericMessageAndAnalyticsCode)
{
    const AgentError error = server(AgentKind::smartReply, 500, QStringLiteral("failed"),
        QStringLiteral(R"({"error_code":"smart_reply_failed","message":"ignored"})"));
    EXPECT_EQ(error.message(L::chinese), QStringLiteral("智能回复暂时不可用，请稍后再试。"));
    EXPECT_EQ(
        error.message(L::english), QStringLiteral("Smart Reply could not finish this request. Please try again."));
    EXPECT_EQ(error.analyticsCode(), QStringLiteral("smart_reply_failed"));

    const AgentError blankCode = server(AgentKind::smartReply, 500, QStringLiteral("failed"),
        QStringLiteral(R"({"error_code":"   ","error":"smart_reply_failed"})"));
    EXPECT_EQ(blankCode.analyticsCode(), QStringLiteral("smart_reply_failed"));
}

TEST(FirebaseBuiltinAgentServiceError, CodeFallsBackToClientMessageAndOverlongOrSpacedCodesBecomeHttpStatus)
{
    EXPECT_EQ(AgentError::parseServerErrorCode(QStringLiteral("{}"), QStringLiteral(" msg ")), QStringLiteral("msg"));
    EXPECT_EQ(AgentError::parseServerErrorCode(QStringLiteral("[1,2]"), std::nullopt), std::nullopt);
    EXPECT_EQ(
        AgentError::parseServerErrorCode(QStringLiteral(R"({"error_code":5})"), QStringLiteral("x")), QStringLiteral("x"));

    const AgentError timeout
        = server(AgentKind::expressionPolish, 504, QStringLiteral("Timeout"), QStringLiteral("upstream timeout"));
    EXPECT_EQ(timeout.analyticsCode(), QStringLiteral("timeout"));
    EXPECT_EQ(timeout.message(L::english), QStringLiteral("Timeout"));

    const AgentError spaced
        = server(AgentKind::expressionPolish, 500, QStringLiteral("Internal error"), QStringLiteral("<html>"));
    EXPECT_EQ(spaced.analyticsCode(), QStringLiteral("http_500"));
    const AgentError overlong = server(AgentKind::expressionPolish, 502, QStringLiteral("x"),
        QStringLiteral(R"({"error_code":"%1"})").arg(QString(65, QLatin1Char('a'))));
    EXPECT_EQ(overlong.analyticsCode(), QStringLiteral("http_502"));
}

TEST(FirebaseBuiltinAgentServiceError, FixedCaseMessagesAndCodes)
{
    const AgentError empty = AgentError::emptyField(AgentKind::expressionPolish, QStringLiteral("result"));
    EXPECT_EQ(empty.message(L::english), QStringLiteral("The AI Dictation endpoint did not return result."));
    EXPECT_EQ(empty.message(L::chinese), QStringLiteral("语音输入接口没有返回 result。"));
    EXPECT_EQ(empty.analyticsCode(), QStringLiteral("empty_field"));
    EXPECT_EQ(AgentError::missingURL(AgentKind::smartActions).message(L::german),
        QStringLiteral("The KI-Aktionen endpoint is missing."));
    EXPECT_EQ(AgentError::missingAuthToken(AgentKind::crossLanguage).message(L::chinese),
        QStringLiteral("语音翻译请求缺少 Firebase 登录令牌。"));
    EXPECT_EQ(AgentError::invalidURL(AgentKind::smartReply).analyticsCode(), QStringLiteral("invalid_url"));
    EXPECT_EQ(AgentError::invalidResponse(AgentKind::smartReply).serverDetail(), std::nullopt);
}

TEST(FirebaseBuiltinAgentServiceError, OtherLanguagesGoThroughTheCatalog)
{
    Installed installed(
        { [](const QString& english, InterfaceLanguage language) -> std::optional<QString> {
             if (language == L::french && english == QLatin1String("Smart Reply"))
                 return QStringLiteral("Réponse");
             return std::nullopt;
         },
            [](const QString& english, InterfaceLanguage language, const QString&) -> std::optional<QString> {
                if (language == L::french && english == QStringLiteral("The Réponse endpoint is missing."))
                    return QStringLiteral("Le point Réponse manque.");
                return std::nullopt;
            } },
        {});
    EXPECT_EQ(AgentError::missingURL(AgentKind::smartReply).message(L::french), QStringLiteral("Le point Réponse manque."));
    EXPECT_EQ(
        AgentError::invalidURL(AgentKind::smartReply).message(L::french), QStringLiteral("The Réponse endpoint is invalid."));
}

TEST(FirebaseBuiltinAgentServiceError, SmartActionsRecovery)
{
    Installed installed({},
        { [](const QString& key, InterfaceLanguage) -> std::optional<QString> {
             return QStringLiteral("label:") + key;
         },
            [](int status, const QString& code, InterfaceLanguage) {
                return QStringLiteral("admission:%1:%2").arg(status).arg(code);
            },
            {}, {} });

    EXPECT_EQ(server(AgentKind::smartActions, 401, QStringLiteral("nope"), QStringLiteral("not json")).message(L::english),
        QStringLiteral("admission:401:unauthorized"));
    EXPECT_EQ(
        server(AgentKind::smartActions, 401, QStringLiteral("x"), QStringLiteral(R"({"error":"runtime_session_revoked"})"))
            .message(L::english),
        QStringLiteral("admission:401:runtime_session_revoked"));
    // Another code under 401: no recovery text; the server's message follows.
    EXPECT_EQ(server(AgentKind::smartActions, 401, QStringLiteral("client"),
                  QStringLiteral(R"({"error":"forbidden_thing","message":"Server says no"})"))
                  .message(L::english),
        QStringLiteral("Server says no"));
    EXPECT_EQ(server(AgentKind::smartActions, 400, QStringLiteral("x"),
                  QStringLiteral(R"({"error_code":"invalid_official_parameters"})"))
                  .message(L::english),
        QStringLiteral("label:action_settings_outdated"));
    EXPECT_EQ(
        server(AgentKind::smartActions, 503, QStringLiteral("x"), QStringLiteral(R"({"error_code":"auth_unavailable"})"))
            .message(L::english),
        QStringLiteral("admission:503:auth_unavailable"));
    EXPECT_EQ(server(AgentKind::smartActions, 500, QStringLiteral("x"),
                  QStringLiteral(R"({"error_code":"agent_output_quality_unresolved"})"))
                  .message(L::korean),
        QStringLiteral("이번 결과가 품질 검사를 통과하지 못해 표시되지 않았습니다. 다시 시도해 주세요."));
    // The same code for another service says "not inserted".
    EXPECT_EQ(server(AgentKind::smartReply, 500, QStringLiteral("x"),
                  QStringLiteral(R"({"error_code":"agent_output_quality_unresolved"})"))
                  .message(L::english),
        QStringLiteral(
            "This result did not pass the delivery quality check, so it was not inserted. Please try again."));
}

TEST(FirebaseBuiltinAgentServiceError, DefaultAdmissionTextsWithoutInstalledNeighbour)
{
    EXPECT_EQ(server(AgentKind::smartActions, 401, QStringLiteral("x"), std::nullopt).message(L::chinese),
        QStringLiteral("无法验证登录状态。请重新登录后重试。"));
}

TEST(FirebaseBuiltinAgentServiceError, VoiceTranslationFailureDiagnostics)
{
    const QString body = QStringLiteral(R"({"error_code":"x","failure_diagnostics":{"bad":true},"message":"m"})");
    EXPECT_EQ(server(AgentKind::crossLanguage, 500, QStringLiteral("client"), body).message(L::english),
        QStringLiteral("Voice Translation could not finish this request. Please try again."));
    Installed installed({},
        { {}, {},
            [](const QJsonObject&, InterfaceLanguage) -> std::optional<QString> {
                return QStringLiteral("failure text");
            },
            [](const QJsonObject&) -> std::optional<QString> { return QStringLiteral("sanitized"); } });
    const AgentError error = server(AgentKind::crossLanguage, 500, QStringLiteral("client"), body);
    EXPECT_EQ(error.message(L::english), QStringLiteral("failure text"));
    EXPECT_EQ(error.serverDetail(), QStringLiteral("sanitized"));
}

TEST(FirebaseBuiltinAgentServiceError, LocalizedServerMessagesAreSanitizedAndCapped)
{
    const AgentError error = server(AgentKind::smartReply, 500, QStringLiteral("client"),
        QStringLiteral(R"({"messages":{"de":"Fehler\u0007\nZeile","en":"AgentError"}})"));
    EXPECT_EQ(error.message(L::german), QStringLiteral("Fehler Zeile"));
    EXPECT_EQ(error.message(L::japanese), QStringLiteral("AgentError"));

    const QString huge(5000, QLatin1Char('x'));
    const AgentError flood = server(AgentKind::smartReply, 500, huge + QStringLiteral("\u001b[31m"), huge);
    EXPECT_LE(flood.message(L::english).size(), 301);
    EXPECT_TRUE(flood.message(L::english).endsWith(QChar(0x2026)));
    ASSERT_TRUE(flood.serverDetail());
    EXPECT_LE(flood.serverDetail()->size(), 2001);
    EXPECT_EQ(server(AgentKind::smartReply, 500, QStringLiteral("m"), QStringLiteral("  \n")).serverDetail(), std::nullopt);
}

TEST(FirebaseBuiltinAgentServiceError, CloudSpeechDiagnosticsAreReadFieldByField)
{
    const auto payload = AgentError::parseCloudSTTDiagnostics(QStringLiteral(
        R"({"cloud_stt":{"provider":" azure ","fallback_used":true,"status_code":429,"latency_ms":12.5,"circuit_open":"yes","model":""}})"));
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->provider, QStringLiteral("azure"));
    EXPECT_EQ(payload->fallbackUsed, true);
    EXPECT_EQ(payload->statusCode, 429);
    EXPECT_EQ(payload->latencyMS, std::nullopt);
    EXPECT_EQ(payload->circuitOpen, std::nullopt);
    EXPECT_EQ(payload->model, std::nullopt);
    EXPECT_EQ(AgentError::parseCloudSTTDiagnostics(QStringLiteral(R"({"cloud_stt":{}})")), FirebaseCloudSTTPayload {});
    EXPECT_EQ(AgentError::parseCloudSTTDiagnostics(QStringLiteral(R"({"cloud_stt":[]})")), std::nullopt);
    EXPECT_EQ(AgentError::parseCloudSTTDiagnostics(QStringLiteral("garbage")), std::nullopt);
}

TEST(FirebaseBuiltinAgentServiceError, HostileBodiesNeverBreakTheParsers)
{
    const QString deep = QString(5000, QLatin1Char('[')) + QString(5000, QLatin1Char(']'));
    const QString hugeJson = QStringLiteral(R"({"error_code":"smart_reply_failed","pad":")")
        + QString(2 * 1024 * 1024, QLatin1Char('a')) + QStringLiteral("\"}");
    for (const QString& body : { deep, hugeJson, QStringLiteral("\"just a string\""), QStringLiteral("null"),
             QStringLiteral("{\"error_code\":"), QString::fromUtf8("\xff\xfe") }) {
        const AgentError error = server(AgentKind::smartReply, 500, QStringLiteral("Fallback"), body);
        EXPECT_EQ(error.message(L::english), QStringLiteral("Fallback"));
        EXPECT_EQ(error.analyticsCode(), QStringLiteral("fallback"));
    }
}

} // namespace
} // namespace venkal
