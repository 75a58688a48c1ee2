#include "account/backend/update/venkal_update_info.h"

#include "account/backend/services/firebase_authenticated_service_error.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

QJsonObject body(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

VenkalUpdateInfo::ServerPayload failure(std::optional<int> status, const char* json)
{
    return { status, QStringLiteral("The server refused this version."), body(json) };
}

TEST(VenkalUpdateInfo, Status426WithOnlyTheCodeIsAForcedVerdictWithTheFallbackMessage)
{
    const auto info = VenkalUpdateInfo::parse(failure(426, R"({"error_code": "  client_version_unsupported \n"})"));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->forceUpdate);
    EXPECT_EQ(info->clientVersion, std::nullopt);
    EXPECT_EQ(info->latestVersion, std::nullopt);
    EXPECT_EQ(info->updateURL, std::nullopt);
    EXPECT_EQ(info->appcastURL, std::nullopt);
    EXPECT_EQ(info->rawMessage, QStringLiteral("The server refused this version."));
    EXPECT_EQ(info->id(), QString());
}

TEST(VenkalUpdateInfo, NoVerdictWithoutStatus426OrTheExactCode)
{
    const char* good = R"({"error_code": "client_version_unsupported"})";
    EXPECT_FALSE(VenkalUpdateInfo::parse(failure(400, good)));
    EXPECT_FALSE(VenkalUpdateInfo::parse(failure(std::nullopt, good)));
    EXPECT_FALSE(VenkalUpdateInfo::parse(failure(426, R"({"error_code": "CLIENT_VERSION_UNSUPPORTED"})")));
    EXPECT_FALSE(VenkalUpdateInfo::parse(failure(426, R"({"error_code": "rate_limited"})")));
    EXPECT_FALSE(VenkalUpdateInfo::parse(failure(426, R"({"message": "update please"})")));
    // A body that is not JSON reaches the parser as the empty object.
    EXPECT_FALSE(VenkalUpdateInfo::parse(
        { 426, QStringLiteral("m"), VenkalUpdateInfo::jsonObject(QStringLiteral("client_version_unsupported")) }));
}

TEST(VenkalUpdateInfo, ErrorKeyStandsInForErrorCodeAndForceUpdateReadsWords)
{
    struct Case {
        const char* forceUpdate;  // JSON text of the value, or nullptr for absent
        bool expected;
    };
    const Case cases[] = { { R"("No")", false }, { R"(" off ")", false }, { "0", false }, { "false", false },
        { R"("YES")", true }, { "1", true }, { "true", true }, { nullptr, true }, { R"("maybe")", true },
        { "2", true }, { "null", true }, { R"("")", true } };
    for (const Case& c : cases) {
        const QByteArray json = c.forceUpdate
            ? QByteArray(R"({"error": "client_version_unsupported", "force_update": )") + c.forceUpdate + "}"
            : QByteArray(R"({"error": "client_version_unsupported"})");
        const auto info = VenkalUpdateInfo::parse(QJsonDocument::fromJson(json).object(), std::nullopt);
        ASSERT_TRUE(info) << json.constData();
        EXPECT_EQ(info->forceUpdate, c.expected) << json.constData();
    }
}

TEST(VenkalUpdateInfo, FieldsFollowTheTextRules)
{
    const auto info = VenkalUpdateInfo::parse(body(R"({
        "error_code": "client_version_unsupported",
        "client_version": 7,
        "latest_version": " 2.1.0 ",
        "min_supported_version": "   ",
        "update_reason": "",
        "reason": "Security fix",
        "update_url": "https://example.com/download",
        "appcast_url": "not a url with spaces",
        "release_notes_url": "https://example.com/notes",
        "message": "  \n "
    })"),
        QStringLiteral("fallback"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->clientVersion, QStringLiteral("7"));
    EXPECT_EQ(info->latestVersion, QStringLiteral("2.1.0"));
    EXPECT_EQ(info->minSupportedVersion, std::nullopt);
    EXPECT_EQ(info->updateReason, QStringLiteral("Security fix"));
    EXPECT_EQ(info->updateURL, QUrl(QStringLiteral("https://example.com/download")));
    EXPECT_EQ(info->appcastURL, std::nullopt);
    EXPECT_EQ(info->releaseNotesURL, QUrl(QStringLiteral("https://example.com/notes")));
    EXPECT_EQ(info->rawMessage, QStringLiteral("fallback"));
    EXPECT_EQ(info->id(), QStringLiteral("7|2.1.0|Security fix|https://example.com/download"));
}

TEST(VenkalUpdateInfo, IdentityIgnoresMessageForceAndNotesButEqualityDoesNot)
{
    auto a = VenkalUpdateInfo::parse(
        body(R"({"error_code": "client_version_unsupported", "latest_version": "2.0", "message": "one"})"),
        std::nullopt);
    auto b = VenkalUpdateInfo::parse(
        body(R"({"error_code": "client_version_unsupported", "latest_version": "2.0", "message": "two"})"),
        std::nullopt);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id(), b->id());
    EXPECT_NE(*a, *b);
    b->rawMessage = a->rawMessage;
    EXPECT_EQ(*a, *b);
    b->forceUpdate = false;
    b->releaseNotesURL = QUrl(QStringLiteral("https://example.com/n"));
    EXPECT_EQ(a->id(), b->id());
    EXPECT_NE(*a, *b);
}

TEST(VenkalUpdateInfo, ReadsTheVerdictOutOfBackendErrors)
{
    const QString body = QStringLiteral(R"({"error_code": "client_version_unsupported", "latest_version": "3.1"})");
    const auto ai = FirebaseBuiltinAgentServiceError::serverError(
        FirebaseBuiltinAgentServiceKind::expressionPolish, 426, QStringLiteral("upgrade"), body);
    const auto verdict = VenkalUpdateInfo::parse(ai);
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->latestVersion, QStringLiteral("3.1"));
    EXPECT_TRUE(verdict->rawMessage && !verdict->rawMessage->isEmpty());

    EXPECT_FALSE(VenkalUpdateInfo::parse(FirebaseBuiltinAgentServiceError::serverError(
        FirebaseBuiltinAgentServiceKind::expressionPolish, 500, QStringLiteral("x"), body)));
    EXPECT_FALSE(VenkalUpdateInfo::parse(
        FirebaseBuiltinAgentServiceError::missingAuthToken(FirebaseBuiltinAgentServiceKind::smartReply)));

    EXPECT_TRUE(VenkalUpdateInfo::parse(FirebaseAuthenticatedServiceError::serverError(
        FirebaseAuthenticatedServiceKind::agentList, 426, QStringLiteral("upgrade"), body)));
    EXPECT_FALSE(VenkalUpdateInfo::parse(FirebaseAuthenticatedServiceError::serverError(
        FirebaseAuthenticatedServiceKind::agentList, 426, QStringLiteral("upgrade"), QStringLiteral("<html>"))));
}

TEST(VenkalUpdateInfo, JsonObjectAcceptsOnlyAnObjectBody)
{
    EXPECT_TRUE(VenkalUpdateInfo::jsonObject(std::nullopt).isEmpty());
    EXPECT_TRUE(VenkalUpdateInfo::jsonObject(QStringLiteral("  ")).isEmpty());
    EXPECT_TRUE(VenkalUpdateInfo::jsonObject(QStringLiteral("[1, 2]")).isEmpty());
    EXPECT_TRUE(VenkalUpdateInfo::jsonObject(QStringLiteral("{\"a\": ")).isEmpty());
    EXPECT_EQ(VenkalUpdateInfo::jsonObject(QStringLiteral("\n {\"a\": 1} ")).value(QLatin1String("a")).toInt(), 1);
}

TEST(VenkalUpdateInfo, DownloadPageOpensOnlyAnHttpsUpdateAddress)
{
    const QUrl fallback(QStringLiteral("https://downloads.example.org/linux"));
    struct Case {
        const char* updateURL;
        const char* expected;
    };
    const Case cases[] = {
        { "https://example.com/get", "https://example.com/get" },
        { "HTTPS://example.com/get", "HTTPS://example.com/get" },
        { "http://example.com/get", "https://downloads.example.org/linux" },
        { "file:///usr/bin/sh", "https://downloads.example.org/linux" },
        { "javascript:alert(1)", "https://downloads.example.org/linux" },
        { "https:///nohost", "https://downloads.example.org/linux" },
    };
    for (const Case& c : cases) {
        VenkalUpdateInfo info;
        info.updateURL = QUrl(QString::fromUtf8(c.updateURL));
        EXPECT_EQ(info.downloadPage(fallback), QUrl(QString::fromUtf8(c.expected))) << c.updateURL;
    }
    EXPECT_EQ(VenkalUpdateInfo().downloadPage(fallback), fallback);
}

}  // namespace
}  // namespace venkal
