#include "account/backend/services/firebase_authenticated_service_error.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "account/backend/upload/multipart_upload_request.h"
#include "account/backend/upload/multipart_upload_writer.h"
#include "tests/support/services/loopback_http_server.h"
#include "tests/support/runner/test_wait.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::LoopbackHttpResponse;
using testing::LoopbackHttpServer;
namespace L = backend_language;

// Failed calls read the way the clients read them: from the bytes and headers on the wire.
class BackendFailureRoundTrip : public ::testing::Test {
protected:
    BackendHttpResponse call(LoopbackHttpResponse answer)
    {
        m_server.route("/smart_reply", [answer](const auto&) { return answer; });
        const MultipartUploadTempFile body = MultipartUploadTempFile::create(QStringLiteral("k"), m_dir.path());
        auto writer = MultipartUploadWriter::open(body);
        EXPECT_TRUE(
            writer && (*writer)->appendFormField(QStringLiteral("text"), QStringLiteral("hi")) && (*writer)->finish());
        auto run = [](QNetworkAccessManager& network, QNetworkRequest request,
                       MultipartUploadTempFile file) -> QCoro::Task<std::optional<BackendHttpResponse>> {
            auto sending = MultipartUploadRequest::send(network, std::move(request), std::move(file));
            auto result = co_await std::move(sending);
            if (!result)
                co_return std::nullopt;
            co_return *result;
        };
        const auto response
            = testing::resultOf(run(m_network, QNetworkRequest(m_server.url(QStringLiteral("/smart_reply"))), body));
        EXPECT_TRUE(response);
        return response.value_or(BackendHttpResponse {});
    }

    QTemporaryDir m_dir;
    LoopbackHttpServer m_server;
    QNetworkAccessManager m_network;
};

TEST_F(BackendFailureRoundTrip, AiCallFailureWithRuntimeHeadersAndLocalizedMessages)
{
    LoopbackHttpResponse answer = LoopbackHttpResponse::json(
        502, R"({"error":"Upstream Broke","messages":{"ko":"\u001b[1m서버 오류","en":"Server error"}})");
    answer.headers.emplaceBack("X-VENKAL-RUNTIME-PHASE", "forward");
    answer.headers.emplaceBack("x-venkal-runtime-reason", "not_a_reason");
    answer.headers.emplaceBack("X-Venkal-Request-ID", "0f8fad5b-d9cb-469f-a165-70867728950e");
    const BackendHttpResponse response = call(answer);
    ASSERT_EQ(response.statusCode, 502);

    // A loopback answer is no backend host: runtime entries only, never the request id.
    const auto diagnostics = VenkalBackendRuntimeDiagnostics::fromResponse(
        response.url, response.headers, { QStringLiteral("127.0.0.1") });
    ASSERT_TRUE(diagnostics);
    EXPECT_EQ(diagnostics->localContext, (QMap<QString, QString> { { "runtime_phase", "forward" } }));

    const auto error = FirebaseBuiltinAgentServiceError::serverError(FirebaseBuiltinAgentServiceKind::smartReply,
        response.statusCode, QStringLiteral("Smart Reply failed (HTTP 502)"), QString::fromUtf8(response.body),
        diagnostics);
    EXPECT_EQ(error.message(L::korean), QStringLiteral("서버 오류").prepend(QStringLiteral("[1m")));
    EXPECT_EQ(error.message(L::french), QStringLiteral("Server error"));
    // "Upstream Broke" is the code, but not an analytics-safe one.
    EXPECT_EQ(error.analyticsCode(), QStringLiteral("http_502"));
}

TEST_F(BackendFailureRoundTrip, AccountBoundFailureFromRawBytes)
{
    const BackendHttpResponse coded = call(LoopbackHttpResponse::json(500, R"({"error_code":"update_agent_failed"})"));
    const auto error
        = firebaseAuthenticatedServerError(FirebaseAuthenticatedServiceKind::agentUpdate, coded.statusCode, coded.body);
    EXPECT_EQ(error.message(L::chinese), QStringLiteral("无法更新这个助手，请稍后再试。"));
    EXPECT_EQ(error.serverDetail(), QStringLiteral(R"({"error_code":"update_agent_failed"})"));

    const BackendHttpResponse html = call(LoopbackHttpResponse::text(503, "<html>\r\n<b>down</b>\r\n</html>"));
    const auto plain
        = firebaseAuthenticatedServerError(FirebaseAuthenticatedServiceKind::agentUpdate, html.statusCode, html.body);
    EXPECT_EQ(plain.message(L::english), QStringLiteral("<html>  <b>down</b>  </html>"));

    const BackendHttpResponse empty = call(LoopbackHttpResponse::text(429, ""));
    const auto bare
        = firebaseAuthenticatedServerError(FirebaseAuthenticatedServiceKind::agentUpdate, empty.statusCode, empty.body);
    EXPECT_EQ(bare.message(L::english), QStringLiteral("Agent Update request failed (HTTP 429)."));
    EXPECT_EQ(bare.serverDetail(), std::nullopt);
}

} // namespace
} // namespace venkal
