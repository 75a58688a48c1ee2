#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/exchange/device_identity_headers.h"
#include "account/backend/services/firebase_authenticated_service_error.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "platform/system/process/info_dictionary.h"
#include "tests/support/services/loopback_http_server.h"
#include "tests/support/runner/test_wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include <gtest/gtest.h>

namespace venkal {
namespace {

class VersionedInfo {
public:
    explicit VersionedInfo(QVariantMap values) { InfoDictionary::setMainForTesting(std::move(values)); }
    ~VersionedInfo() { InfoDictionary::setMainForTesting(std::nullopt); }
};

TEST(BackendRequestAddress, TrimmedNonEmptyTrimsUnicodeSpaceAndLineSeparators)
{
    EXPECT_EQ(firebaseTrimmedNonEmpty(std::nullopt), std::nullopt);
    EXPECT_EQ(firebaseTrimmedNonEmpty(QString()), std::nullopt);
    EXPECT_EQ(firebaseTrimmedNonEmpty(QStringLiteral(" \t\r\n\u00a0\u2028\u2029\u0085\u3000")), std::nullopt);
    EXPECT_EQ(firebaseTrimmedNonEmpty(QStringLiteral("\u2003 a  b \n")), QStringLiteral("a  b"));
}

TEST(BackendRequestAddress, VersionQueryItemIsReplacedFirstCaseSensitiveElseAppendedLast)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        { "https://api.example.test/fn", "https://api.example.test/fn?version=2.5.1" },
        { "  https://api.example.test/fn \n", "https://api.example.test/fn?version=2.5.1" },
        { "https://api.example.test/fn?", "https://api.example.test/fn?version=2.5.1" },
        { "https://api.example.test/fn?b=2&a=1", "https://api.example.test/fn?b=2&a=1&version=2.5.1" },
        { "https://api.example.test/fn?version=1.0&x=y", "https://api.example.test/fn?version=2.5.1&x=y" },
        { "https://api.example.test/fn?Version=1.0", "https://api.example.test/fn?Version=1.0&version=2.5.1" },
        { "https://api.example.test/fn?version=1&version=0", "https://api.example.test/fn?version=2.5.1&version=0" },
        { "https://api.example.test/fn?version", "https://api.example.test/fn?version=2.5.1" },
        { "https://api.example.test/fn?q=a%26b#frag", "https://api.example.test/fn?q=a%26b&version=2.5.1#frag" },
    };
    for (const Case& c : cases) {
        const auto url = venkalVersionedBackendURL(QString::fromUtf8(c.input), QStringLiteral("2.5.1"));
        ASSERT_TRUE(url.has_value()) << c.input;
        EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), c.expected) << c.input;
    }
}

TEST(BackendRequestAddress, VersionValueIsPercentEncodedSoItCannotAddQueryItems)
{
    const auto url = venkalVersionedBackendURL(QStringLiteral("https://h.test/f?a=1"), QStringLiteral("1.0+b&x=y #"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(QUrl::FullyEncoded), QStringLiteral("https://h.test/f?a=1&version=1.0%2Bb%26x%3Dy%20%23"));
}

TEST(BackendRequestAddress, WithoutVersionTheUrlIsReturnedAsParsed)
{
    const auto url = venkalVersionedBackendURL(QStringLiteral(" https://h.test/f?version=old "), std::nullopt);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(QUrl::FullyEncoded), QStringLiteral("https://h.test/f?version=old"));
    EXPECT_EQ(venkalVersionedBackendURL(QStringLiteral("   "), std::nullopt), std::nullopt);
    EXPECT_EQ(venkalVersionedBackendURL(QStringLiteral("https://h.test/a b"), QStringLiteral("1")), std::nullopt);
}

TEST(BackendRequestAddress, VersionComesFromShortVersionThenBuildVersion)
{
    {
        VersionedInfo info({ { "CFBundleShortVersionString", "  3.1 " }, { "CFBundleVersion", "77" } });
        EXPECT_EQ(venkalBackendRequestVersion(), QStringLiteral("3.1"));
    }
    {
        VersionedInfo info({ { "CFBundleShortVersionString", "   " }, { "CFBundleVersion", "77" } });
        EXPECT_EQ(venkalBackendRequestVersion(), QStringLiteral("77"));
    }
    {
        // A value that is not text counts as missing.
        VersionedInfo info({ { "CFBundleShortVersionString", 3 }, { "CFBundleVersion", QString() } });
        EXPECT_EQ(venkalBackendRequestVersion(), std::nullopt);
        const auto url = venkalVersionedBackendURL(QStringLiteral("https://h.test/f?version=9"));
        ASSERT_TRUE(url);
        EXPECT_EQ(url->query(), QStringLiteral("version=9"));
    }
}

TEST(BackendRequestAddress, ResolvedUrlsTellMissingFromInvalid)
{
    VersionedInfo info({ { "CFBundleShortVersionString", "1.2" } });
    const auto blank = firebaseResolvedURL(QStringLiteral(" \n "), FirebaseBuiltinAgentServiceKind::smartReply);
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error(), FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::smartReply));
    const auto bad = firebaseResolvedURL(QStringLiteral("http://[::1"), FirebaseBuiltinAgentServiceKind::smartReply);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), FirebaseBuiltinAgentServiceError::invalidURL(FirebaseBuiltinAgentServiceKind::smartReply));
    const auto good
        = firebaseResolvedURL(QStringLiteral("https://h.test/fn"), FirebaseBuiltinAgentServiceKind::smartReply);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->query(), QStringLiteral("version=1.2"));

    const auto missing = firebaseResolvedAuthenticatedURL(QString(), FirebaseAuthenticatedServiceKind::agentList);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().errorCase(), FirebaseAuthenticatedServiceError::Case::missingURL);
    const auto invalid = firebaseResolvedAuthenticatedURL(
        QStringLiteral("https://h.test/%zz"), FirebaseAuthenticatedServiceKind::agentList);
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().errorCase(), FirebaseAuthenticatedServiceError::Case::invalidURL);
}

TEST(DeviceIdentityHeaders, DeviceNameFallsBackToHostNameThenMac)
{
    EXPECT_EQ(venkalDeviceDisplayName(QStringLiteral(" Ann's laptop "), QStringLiteral("host")),
        QStringLiteral("Ann's laptop"));
    EXPECT_EQ(venkalDeviceDisplayName(QStringLiteral("   "), QStringLiteral(" host-1 ")), QStringLiteral("host-1"));
    EXPECT_EQ(venkalDeviceDisplayName(std::nullopt, QStringLiteral("\n")), QStringLiteral("Mac"));
    EXPECT_FALSE(venkalDeviceDisplayName().isEmpty());
}

TEST(DeviceIdentityHeaders, LocalDateFollowsTheZone)
{
    const QDateTime instant(QDate(2026, 12, 31), QTime(20, 30), Qt::UTC);
    EXPECT_EQ(venkalLocalDateString(instant, QTimeZone("Asia/Shanghai")), QStringLiteral("2027-01-01"));
    EXPECT_EQ(venkalLocalDateString(instant, QTimeZone("America/New_York")), QStringLiteral("2026-12-31"));
    EXPECT_EQ(venkalLocalDateString(QDateTime(), QTimeZone("UTC")), QStringLiteral("0000-01-01"));
}

TEST(DeviceIdentityHeaders, AppliedTwiceLeavesOneValueEachAndPlatformStaysMacos)
{
    QNetworkRequest request;
    request.setRawHeader("X-Venkal-Platform", "linux");
    DeviceIdentityHeaderValues values { QStringLiteral("inst-1"), QStringLiteral("2026-01-02"),
        QStringLiteral("Asia/Shanghai"), QStringLiteral("box\r\nX-Injected: 1"), QStringLiteral("4.0") };
    venkalApplyDeviceIdentityHeaders(request, values);
    venkalApplyDeviceIdentityHeaders(request, values);
    EXPECT_EQ(request.rawHeaderList().size(), 6);
    EXPECT_EQ(request.rawHeader("X-Venkal-Platform"), "macos");
    EXPECT_EQ(request.rawHeader("X-Venkal-Device-Name"), "box  X-Injected: 1");

    values.appVersion.reset();
    QNetworkRequest withoutVersion;
    venkalApplyDeviceIdentityHeaders(withoutVersion, values);
    EXPECT_EQ(withoutVersion.rawHeaderList().size(), 5);
    EXPECT_FALSE(withoutVersion.hasRawHeader("X-Venkal-App-Version"));
}

// The whole road of a request as the server sees it: versioned URL and six headers.
TEST(DeviceIdentityHeaders, ServerReceivesVersionedUrlAndIdentityHeaders)
{
    VersionedInfo info({ { "CFBundleShortVersionString", "5.6.7" } });
    testing::LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.route("/expression_polish", [](const auto&) { return testing::LoopbackHttpResponse::json(200, "{}"); });

    const auto url = firebaseResolvedURL(server.url(QStringLiteral("/expression_polish?trace=1")).toString(),
        FirebaseBuiltinAgentServiceKind::expressionPolish);
    ASSERT_TRUE(url);
    QNetworkRequest request(*url);
    request.setRawHeader("Authorization", "Bearer token-1");
    venkalApplyDeviceIdentityHeaders(request, QStringLiteral("install-9"));

    QNetworkAccessManager network;
    auto send = [&]() -> QCoro::Task<int> {
        std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray("{}")));
        co_await reply.get();
        co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    EXPECT_EQ(testing::resultOf(send()), 200);

    const auto received = server.lastRequest();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->path, "/expression_polish");
    EXPECT_EQ(received->query, "trace=1&version=5.6.7");
    EXPECT_EQ(received->header("X-Venkal-Installation-ID"), "install-9");
    EXPECT_EQ(received->header("X-Venkal-Platform"), "macos");
    EXPECT_EQ(received->header("X-Venkal-App-Version"), "5.6.7");
    EXPECT_EQ(received->header("X-Venkal-Time-Zone"), QTimeZone::systemTimeZone().id());
    EXPECT_EQ(received->header("X-Venkal-Local-Date"),
        venkalLocalDateString(QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone()).toUtf8());
    EXPECT_EQ(received->headerValues("X-Venkal-Device-Name").size(), 1);
}

} // namespace
} // namespace venkal
