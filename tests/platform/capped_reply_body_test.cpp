#include "platform/system/network/capped_reply_body.h"

#include "tests/support/services/loopback_http_server.h"
#include "tests/support/runner/test_wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace venkal {
namespace {

using testing::LoopbackHttpResponse;
using testing::LoopbackHttpServer;

constexpr qint64 bound = 1000;

// The whole exchange: what the bound let through, or nothing when it was passed.
std::optional<QByteArray> fetch(const LoopbackHttpResponse& response, qint64 limit = bound)
{
    LoopbackHttpServer server;
    server.route("/answer", [response](const auto&) { return response; });
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.url(QStringLiteral("/answer")))));
    CappedReplyBody body(reply.get(), limit);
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

// A short answer under a large bound is held in a block of its own size: a read makes a buffer
// of the size it is asked for before it fills it, and the body kept the first one.
TEST(CappedReplyBody, HoldsWhatCameNotABlockTheSizeOfItsBound)
{
    constexpr qint64 large = 64LL * 1024 * 1024;
    for (const LoopbackHttpResponse& response : { LoopbackHttpResponse::text(200, "short answer"), unannounced("short answer") }) {
        const std::optional<QByteArray> body = fetch(response, large);
        ASSERT_TRUE(body);
        EXPECT_EQ(*body, QByteArray("short answer"));
        EXPECT_LT(body->capacity(), 64 * 1024);
    }
}

// A reader that lets go of every complete line ("\n") it is shown and stops at "END\n": the
// bytes held at the end, whether the bound on all bytes was the one passed, and how many bytes
// the reader saw in all.
struct ReadThrough {
    std::optional<QByteArray> held;
    bool exceededTotal = false;
    qint64 seen = 0;
};

ReadThrough readThrough(const LoopbackHttpResponse& response, qint64 totalBound)
{
    LoopbackHttpServer server;
    server.route("/stream", [response](const auto&) { return response; });
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.url(QStringLiteral("/stream")))));
    CappedReplyBody body(reply.get(), bound);
    ReadThrough result;
    body.setConsumer(
        [&result](const QByteArray& held) -> CappedReplyBody::Consumed {
            result.seen = std::max<qint64>(result.seen, held.size());
            if (const qsizetype end = held.indexOf("END\n"); end >= 0)
                return { end, true };
            return { held.lastIndexOf('\n') + 1, false };
        },
        totalBound);
    EXPECT_TRUE(testing::waitUntil([&] { return reply->isFinished(); }, "the reply"));
    const bool kept = body.finish();
    result.exceededTotal = body.exceededTotal();
    if (kept)
        result.held = body.take();
    return result;
}

QByteArray lines(qsizetype count)
{
    QByteArray made;
    for (qsizetype line = 0; line < count; ++line)
        made += QByteArray(49, 'l') + '\n';
    return made;
}

TEST(CappedReplyBody, AReaderThatLetsGoReadsPastTheHeldBoundUpToTheTotal)
{
    // 50 lines of 50 bytes: two and a half times the held bound, never more than a line held.
    const ReadThrough stream = readThrough(unannounced(lines(50) + "END\ntrailing"), 10 * bound);
    ASSERT_TRUE(stream.held);
    EXPECT_TRUE(stream.held->startsWith("END\n"));
    EXPECT_FALSE(stream.exceededTotal);
    EXPECT_LE(stream.seen, bound);

    // Announced or not, past the total is the total's failure.
    for (const LoopbackHttpResponse& response : { unannounced(lines(250)), LoopbackHttpResponse::text(200, lines(250)) }) {
        const ReadThrough past = readThrough(response, 10 * bound);
        EXPECT_FALSE(past.held);
        EXPECT_TRUE(past.exceededTotal);
    }

    // One line longer than the held bound cannot be let go: the held bound's failure.
    const ReadThrough wide = readThrough(unannounced(QByteArray(bound + 1, 'w') + "\nEND\n"), 10 * bound);
    EXPECT_FALSE(wide.held);
    EXPECT_FALSE(wide.exceededTotal);
    EXPECT_LE(wide.seen, bound);
}

} // namespace
} // namespace venkal
