#include "platform/system/capped_reply_body.h"

#include "tests/support/services/loopback_http_server.h"
#include "tests/support/test_wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

using testing::LoopbackHttpResponse;
using testing::LoopbackHttpServer;

constexpr qint64 bound = 1000;

// The whole exchange: what the bound let through, or nothing when it was passed.
std::optional<QByteArray> fetch(const LoopbackHttpResponse& response)
{
    LoopbackHttpServer server;
    server.route("/answer", [response](const auto&) { return response; });
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.url(QStringLiteral("/answer")))));
    CappedReplyBody body(reply.get(), bound);
    EXPECT_TRUE(testing::waitUntil([&] { return reply->isFinished(); }, "the reply"));
    if (!body.finish())
        return std::nullopt;
    return body.take();
}

// A body without an announced length: it ends where the server closes the connection.
LoopbackHttpResponse unannounced(const QByteArray& body)
{
    return LoopbackHttpResponse::malformed("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + body);
}

TEST(CappedReplyBody, KeepsABodyUpToTheBoundAndNothingOfALargerOne)
{
    const QByteArray atBound(bound, 'a');
    const QByteArray pastBound(bound + 1, 'b');
    struct Case {
        const char* name;
        LoopbackHttpResponse response;
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        { "announced, at the bound", LoopbackHttpResponse::text(200, atBound), atBound },
        { "announced, past the bound", LoopbackHttpResponse::text(200, pastBound), std::nullopt },
        { "unannounced, at the bound", unannounced(atBound), atBound },
        { "unannounced, past the bound", unannounced(pastBound), std::nullopt },
        { "unannounced, far past the bound", unannounced(QByteArray(bound * 200, 'c')), std::nullopt },
        { "an error status keeps its short body", LoopbackHttpResponse::text(400, "refused"), QByteArray("refused") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fetch(c.response), c.expected);
    }
}

} // namespace
} // namespace venkal
