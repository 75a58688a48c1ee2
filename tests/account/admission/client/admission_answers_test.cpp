#include "account/admission/values/agent_runtime_admission_metadata.h"
#include "account/admission/values/runtime_admission_session_rejection.h"
#include "account/admission/client/runtime_admission_timestamps.h"
#include "account/admission/values/task_authority_metadata.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using AdmissionError = RuntimeAdmissionServiceError;

const QDateTime kAnswersNow = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
const RuntimeAdmissionSessionBinding kAnswersBinding { "ns", "inst", "https://api.example/runtime_admission" };
const AdmissionBackendHosts kAnswersHosts { "api.example", "test.example" };
const QString kAnswersSessionToken = QString(43, QLatin1Char('A'));

TEST(AdmissionAnswersTest, StrictTimestampsTakeOnlyWholeSecondsInUTC)
{
    EXPECT_EQ(taskAuthorityTimestamp("2026-03-01T10:00:00Z"), kAnswersNow);
    EXPECT_EQ(taskAuthorityTimestamp("2026-03-01T10:00:00+00:00"), kAnswersNow);
    for (const char* refused : { "2026-03-01T10:00:00.250Z", "2026-03-01T11:00:00+01:00", " 2026-03-01T10:00:00Z",
             "2026-03-01T10:00:00", "2026-03-01", "2026-02-30T10:00:00Z", "2026-03-01T24:00:00Z" }) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(taskAuthorityTimestamp(QString::fromLatin1(refused)));
    }
}

TEST(AdmissionAnswersTest, LenientTimestampsNeedAZoneButAllowFractionsAndBlanks)
{
    EXPECT_EQ(runtimeAdmissionDate(QStringLiteral("2026-03-01T10:00:00.250Z")), kAnswersNow.addMSecs(250));
    EXPECT_EQ(runtimeAdmissionDate(QStringLiteral(" 2026-03-01T11:00:00+01:00\n")), kAnswersNow);
    EXPECT_EQ(runtimeAdmissionDate(QStringLiteral("2026-03-01T09:30:00-00:30")), kAnswersNow);
    for (const char* refused : { "2026-03-01T10:00:00", "2026-03-01", "", "   ", "yesterday", "2026-03-01T10:00:00+25:00" }) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(runtimeAdmissionDate(QString::fromLatin1(refused)));
    }
    EXPECT_FALSE(runtimeAdmissionDate(std::nullopt));
}

TEST(AdmissionAnswersTest, CredentialStringsAreTrimmedVisibleAsciiOfAtMost128Bytes)
{
    const QString longest(128, QLatin1Char('t'));
    EXPECT_EQ(boundedCredential(QStringLiteral("  ") + longest + QStringLiteral("\n")), longest);
    EXPECT_FALSE(boundedCredential(longest + QLatin1Char('t')));
    EXPECT_FALSE(boundedCredential(QStringLiteral("   ")));
    EXPECT_FALSE(boundedCredential(std::nullopt));
    // These would become header values: no inner blanks, controls or non-ASCII.
    EXPECT_FALSE(boundedCredential(QStringLiteral("a b")));
    EXPECT_FALSE(boundedCredential(QStringLiteral("a\r\nX-Injected: 1")));
    EXPECT_FALSE(boundedCredential(QStringLiteral("tök")));
}

QByteArray answersMetadata(const std::function<void(QJsonObject&)>& change)
{
    QJsonObject object {
        { "schema_version", "agent-admission-v1" },
        { "session_token", kAnswersSessionToken },
        { "session_expires_at", "2026-03-01T11:00:00Z" },
        { "auth_fresh_until", "2026-03-01T10:30:00Z" },
        { "access_version", 3 },
        { "admission_mode", "session_hit" },
        { "reusable_session_available", true },
    };
    change(object);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST(AdmissionAnswersTest, AgentAdmissionMetadataGrantsABatchOnlySession)
{
    const auto decoded = AgentRuntimeAdmissionMetadata::decode(answersMetadata([](QJsonObject&) { }), kAnswersBinding, kAnswersNow);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->token, kAnswersSessionToken);
    EXPECT_EQ(decoded->accessVersion, 3);
    EXPECT_EQ(decoded->binding, kAnswersBinding);
    EXPECT_TRUE(decoded->batchOnly);
    EXPECT_EQ(decoded->expiresAt, kAnswersNow.addSecs(3600));
    // An auth-fresh time already past, but before the expiry, is fine.
    EXPECT_TRUE(AgentRuntimeAdmissionMetadata::decode(
        answersMetadata([](QJsonObject& o) { o["auth_fresh_until"] = "2026-03-01T09:00:00Z"; }), kAnswersBinding, kAnswersNow));

    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> change;
    };
    const Case refused[] = {
        { "42-byte token", [](QJsonObject& o) { o["session_token"] = QString(42, QLatin1Char('A')); } },
        { "44-byte token", [](QJsonObject& o) { o["session_token"] = QString(44, QLatin1Char('A')); } },
        { "padding", [](QJsonObject& o) { o["session_token"] = QString(42, QLatin1Char('A')) + "="; } },
        { "plus", [](QJsonObject& o) { o["session_token"] = QString(42, QLatin1Char('A')) + "+"; } },
        { "dot", [](QJsonObject& o) { o["session_token"] = QString(42, QLatin1Char('A')) + "."; } },
        { "slash", [](QJsonObject& o) { o["session_token"] = QString(42, QLatin1Char('A')) + "/"; } },
        { "fresh after expiry", [](QJsonObject& o) { o["auth_fresh_until"] = "2026-03-01T12:00:00Z"; } },
        { "expired", [](QJsonObject& o) { o["session_expires_at"] = "2026-03-01T10:00:00Z"; } },
        { "access version 0", [](QJsonObject& o) { o["access_version"] = 0; } },
        { "fractional access version", [](QJsonObject& o) { o["access_version"] = 1.5; } },
        { "unknown mode", [](QJsonObject& o) { o["admission_mode"] = "authority_renewed"; } },
        { "other schema", [](QJsonObject& o) { o["schema_version"] = "agent-admission-v2"; } },
        { "no schema", [](QJsonObject& o) { o.remove("schema_version"); } },
        { "mistyped flag", [](QJsonObject& o) { o["reusable_session_available"] = "yes"; } },
        { "oversize", [](QJsonObject& o) { o["padding"] = QString(1024, QLatin1Char('x')); } },
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const auto result = AgentRuntimeAdmissionMetadata::decode(answersMetadata(c.change), kAnswersBinding, kAnswersNow);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), AdmissionError::invalidResponse());
    }
    EXPECT_FALSE(AgentRuntimeAdmissionMetadata::payload("not json"));
}

TEST(AdmissionAnswersTest, RejectionsNeedTheirOwnStatusAndTheExactCode)
{
    EXPECT_EQ(decodeRuntimeAdmissionSessionRejection(409, R"({"error_code":"runtime_access_stale"})"),
        RuntimeAdmissionSessionRejection::accessStale);
    EXPECT_FALSE(decodeRuntimeAdmissionSessionRejection(401, R"({"error_code":"runtime_access_stale"})"));
    EXPECT_FALSE(decodeRuntimeAdmissionSessionRejection(403, R"({"error_code":"runtime_credential_invalid"})"));
    EXPECT_FALSE(decodeRuntimeAdmissionSessionRejection(401, R"({"error_code":" runtime_credential_invalid"})"));
    EXPECT_EQ(decodeRuntimeAdmissionSessionRejection(401, R"({"error_code":"runtime_credential_invalid","error":"x"})"),
        RuntimeAdmissionSessionRejection::invalid);
    EXPECT_FALSE(decodeRuntimeAdmissionSessionRejection(401, "runtime_credential_invalid"));
}

QByteArray answersAuthority(const std::function<void(QJsonObject&)>& change)
{
    QJsonObject object {
        { "schema_version", "task-authority-v1" },
        { "reusable_authority_available", true },
        { "authority_token", "abc.DEF-123_x" },
        { "issued_at", "2026-03-01T10:00:00Z" },
        { "security_expires_at", "2026-03-01T10:15:00Z" },
        { "refresh_after_seconds", 300 },
        { "admission_mode", "full_revalidation" },
    };
    change(object);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST(AdmissionAnswersTest, TaskAuthorityAnswersAreValidatedStrictly)
{
    const auto granted = TaskAuthorityMetadata::decode(
        answersAuthority([](QJsonObject&) { }), kAnswersBinding, "hash", kAnswersNow, kAnswersHosts);
    ASSERT_TRUE(granted);
    ASSERT_TRUE(granted->credential);
    EXPECT_EQ(granted->credential->token, "abc.DEF-123_x");
    EXPECT_EQ(granted->credential->bearerHash, "hash");
    EXPECT_EQ(granted->credential->binding, kAnswersBinding);
    EXPECT_EQ(granted->credential->refreshAfterSeconds, 300);

    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> change;
        bool accepted;
    };
    const Case cases[] = {
        { "refresh equal to the lifetime", [](QJsonObject& o) { o["refresh_after_seconds"] = 900; }, true },
        { "refresh 0", [](QJsonObject& o) { o["refresh_after_seconds"] = 0; }, true },
        { "8192-byte token", [](QJsonObject& o) { o["authority_token"] = QString(8192, QLatin1Char('a')); }, true },
        { "+00:00", [](QJsonObject& o) { o["issued_at"] = "2026-03-01T10:00:00+00:00"; }, true },
        { "refresh past the lifetime", [](QJsonObject& o) { o["refresh_after_seconds"] = 901; }, false },
        { "negative refresh", [](QJsonObject& o) { o["refresh_after_seconds"] = -1; }, false },
        { "no refresh", [](QJsonObject& o) { o.remove("refresh_after_seconds"); }, false },
        { "lifetime 901 s", [](QJsonObject& o) { o["security_expires_at"] = "2026-03-01T10:15:01Z"; }, false },
        { "issued in the future", [](QJsonObject& o) { o["issued_at"] = "2026-03-01T10:00:01Z"; }, false },
        { "expiring now", [](QJsonObject& o) { o["issued_at"] = "2026-03-01T09:50:00Z";
              o["security_expires_at"] = "2026-03-01T10:00:00Z"; }, false },
        { "fraction", [](QJsonObject& o) { o["issued_at"] = "2026-03-01T10:00:00.5Z"; }, false },
        { "offset", [](QJsonObject& o) { o["issued_at"] = "2026-03-01T11:00:00+01:00"; }, false },
        { "token with +", [](QJsonObject& o) { o["authority_token"] = "a+b"; }, false },
        { "token with =", [](QJsonObject& o) { o["authority_token"] = "ab="; }, false },
        { "8193-byte token", [](QJsonObject& o) { o["authority_token"] = QString(8193, QLatin1Char('a')); }, false },
        { "granted with a reason", [](QJsonObject& o) { o["reason"] = "disabled"; }, false },
        { "unknown mode", [](QJsonObject& o) { o["admission_mode"] = "session_hit"; }, false },
        { "other schema", [](QJsonObject& o) { o["schema_version"] = "task-authority-v2"; }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result
            = TaskAuthorityMetadata::decode(answersAuthority(c.change), kAnswersBinding, "hash", kAnswersNow, kAnswersHosts);
        EXPECT_EQ(bool(result), c.accepted);
        if (!c.accepted && !result) {
            EXPECT_EQ(result.error(), AdmissionError::invalidResponse());
        }
    }

    const QByteArray disabled = R"({"schema_version":"task-authority-v1","reusable_authority_available":false,"reason":"disabled"})";
    const auto unavailable = TaskAuthorityMetadata::decode(disabled, kAnswersBinding, "hash", kAnswersNow, kAnswersHosts);
    ASSERT_TRUE(unavailable);
    EXPECT_FALSE(unavailable->isAvailable());
    const QByteArray disabledWithMode = R"({"schema_version":"task-authority-v1","reusable_authority_available":false,"reason":"disabled","admission_mode":"full_revalidation"})";
    EXPECT_FALSE(TaskAuthorityMetadata::decode(disabledWithMode, kAnswersBinding, "hash", kAnswersNow, kAnswersHosts));
    // An endpoint that serves no task authority never yields one.
    const RuntimeAdmissionSessionBinding elsewhere { "ns", "inst", "https://other.example/runtime_admission" };
    EXPECT_FALSE(TaskAuthorityMetadata::decode(answersAuthority([](QJsonObject&) { }), elsewhere, "hash", kAnswersNow, kAnswersHosts));
    // 16384 bytes are read, 16385 are not.
    QByteArray padded = answersAuthority([](QJsonObject&) { });
    padded.insert(padded.size() - 1, QByteArray(",\"pad\":\"") + QByteArray(16384 - padded.size() - 9, 'x') + "\"");
    ASSERT_EQ(padded.size(), 16384);
    EXPECT_TRUE(TaskAuthorityMetadata::decode(padded, kAnswersBinding, "hash", kAnswersNow, kAnswersHosts));
    padded.insert(padded.size() - 2, "x");
    EXPECT_FALSE(TaskAuthorityMetadata::decode(padded, kAnswersBinding, "hash", kAnswersNow, kAnswersHosts));
}

} // namespace
} // namespace venkal
