#include "account/backend/exchange/backend_value_readers.h"
#include "account/backend/services/firebase_authenticated_service_error.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using ServiceError = FirebaseAuthenticatedServiceError;
using Kind = FirebaseAuthenticatedServiceKind;
namespace L = backend_language;

TEST(FirebaseAuthenticatedServiceError, FixedCaseMessages)
{
    EXPECT_EQ(
        ServiceError::missingURL(Kind::agentList).message(L::english), QStringLiteral("The Agent List endpoint is missing."));
    EXPECT_EQ(ServiceError::missingURL(Kind::agentList).message(L::chinese), QStringLiteral("Agent 列表接口地址未配置。"));
    EXPECT_EQ(ServiceError::emptyField(Kind::officialCatalog, QStringLiteral("items")).message(L::chinese),
        QStringLiteral("官方目录接口没有返回 items。"));
    EXPECT_EQ(ServiceError::invalidRemoteID(Kind::agentCreate, QStringLiteral("zz\n\u0000id")).message(L::english),
        QStringLiteral("The Agent Create endpoint returned an unsupported id: zz id"));
    EXPECT_EQ(ServiceError::missingAuthToken(Kind::voiceWorkflowPlan).message(L::spanish),
        QStringLiteral("The Vozudi Ridi request is missing a Firebase auth token."));
}

TEST(FirebaseAuthenticatedServiceError, ServerErrorFromResponseBody)
{
    struct Case {
        QByteArray body;
        QString message;
        std::optional<QString> detail;
    };
    const Case cases[] = {
        { "", QStringLiteral("Vozudi Ridi request failed (HTTP 500)."), QString() },
        { R"({"error_code":" list_agents_failed ","error":"e","message":"m"})", QStringLiteral("list_agents_failed"),
            QStringLiteral(R"({"error_code":" list_agents_failed ","error":"e","message":"m"})") },
        { R"({"error_code":"","error":"","message":" Hello "})", QStringLiteral("Hello"),
            QStringLiteral(R"({"error_code":"","error":"","message":" Hello "})") },
        { R"({"error_code":7})", QStringLiteral(R"({"error_code":7})"), QStringLiteral(R"({"error_code":7})") },
        { "  plain text \n", QStringLiteral("plain text"), QStringLiteral("  plain text \n") },
        { "\xff\xfe\x00", QStringLiteral("Vozudi Ridi request failed (HTTP 500)."), std::nullopt },
    };
    for (const Case& c : cases) {
        const ServiceError error = firebaseAuthenticatedServerError(Kind::voiceWorkflowPlan, 500, c.body);
        ASSERT_EQ(error.errorCase(), ServiceError::Case::serverError);
        EXPECT_EQ(error.server()->statusCode, 500);
        EXPECT_EQ(error.server()->message, c.message) << c.body.toStdString();
        EXPECT_EQ(error.server()->detail, c.detail) << c.body.toStdString();
    }
    const ServiceError empty = firebaseAuthenticatedServerError(Kind::voiceWorkflowPlan, 500, "");
    for (InterfaceLanguage language : { L::english, L::chinese, L::korean })
        EXPECT_EQ(empty.message(language), QStringLiteral("Vozudi Ridi request failed (HTTP 500)."));
}

TEST(FirebaseAuthenticatedServiceError, MessagePrefersGenericTextThenServerMessages)
{
    const ServiceError coded = firebaseAuthenticatedServerError(
        Kind::agentList, 500, R"({"error_code":"list_agents_failed","message":"ignored"})");
    EXPECT_EQ(coded.message(L::english), QStringLiteral("We could not load your assistants. Please try again."));

    const ServiceError fallback
        = firebaseAuthenticatedServerError(Kind::agentList, 413, R"({"error_code":"  ","error":"audio_too_large"})");
    EXPECT_EQ(fallback.message(L::chinese), QStringLiteral("这段录音太长，无法处理。请换一段更短的录音再试。"));

    // A plain-text body equal to a known code is that code.
    const ServiceError plain
        = ServiceError::serverError(Kind::agentList, 500, QStringLiteral("delete_agent_failed"), QStringLiteral("x"));
    EXPECT_EQ(plain.message(L::english), QStringLiteral("We could not delete this assistant. Please try again."));

    const ServiceError localized = ServiceError::serverError(Kind::agentList, 500, QStringLiteral("client"),
        QStringLiteral(R"({"messages":{"de":"Auf Deutsch","en":"In English"},"message":"plain"})"));
    EXPECT_EQ(localized.message(L::german), QStringLiteral("Auf Deutsch"));
    EXPECT_EQ(localized.message(L::japanese), QStringLiteral("In English"));

    const ServiceError neither = ServiceError::serverError(Kind::agentList, 500, QStringLiteral("client"),
        QStringLiteral(R"({"messages":{"fr":"Français"},"message":"plain"})"));
    EXPECT_EQ(neither.message(L::german), QStringLiteral("client"));
    EXPECT_EQ(
        firebaseLocalizedServerMessage(QStringLiteral(R"({"message":" plain "})"), L::german), QStringLiteral("plain"));
    EXPECT_EQ(firebaseLocalizedServerMessage(QStringLiteral("[]"), L::german), std::nullopt);
}

TEST(FirebaseAuthenticatedServiceError, CodeParsingDiffersFromTheAiCallsOnObjectsWithoutCode)
{
    EXPECT_EQ(
        ServiceError::parseServerErrorCode(QStringLiteral(R"({"message":"m"})"), QStringLiteral("fallback")), std::nullopt);
    EXPECT_EQ(ServiceError::parseServerErrorCode(QStringLiteral("not json"), QStringLiteral(" fallback ")),
        QStringLiteral("fallback"));
    EXPECT_EQ(ServiceError::parseServerErrorCode(QStringLiteral(R"({"error":" e "})"), std::nullopt), QStringLiteral("e"));
}

TEST(BackendValueReaders, RemoteIdentifiers)
{
    const QUuid expected = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_EQ(firebaseUUID(QStringLiteral("  0F8FAD5B-D9CB-469F-A165-70867728950E \n")), expected);
    EXPECT_EQ(firebaseUUID(QStringLiteral("0F8FAD5BD9CB469FA16570867728950E")), expected);
    EXPECT_EQ(firebaseUUID(QStringLiteral("0f8fad5bd9cb469fa16570867728950")), std::nullopt);
    EXPECT_EQ(firebaseUUID(QStringLiteral("0f8fad5bd9cb469fa16570867728950ee")), std::nullopt);
    EXPECT_EQ(firebaseUUID(QStringLiteral("0f8fad5bd9cb469fa16570867728950g")), std::nullopt);
    EXPECT_EQ(firebaseUUID(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}")), std::nullopt);
}

TEST(BackendValueReaders, ServerDates)
{
    const QDateTime expected(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    EXPECT_EQ(firebaseDate(QStringLiteral(" 2026-03-04T05:06:07.890Z ")), expected);
    EXPECT_EQ(firebaseDate(QStringLiteral("2026-03-04T13:06:07.890+08:00")), expected);
    EXPECT_EQ(firebaseDate(QStringLiteral("2026-03-04T05:06:07Z")), expected.addMSecs(-890));
    for (const char* bad : { "2026-03-04", "2026-03-04T05:06:07", "2026-02-30T05:06:07Z", "yesterday", "" })
        EXPECT_EQ(firebaseDate(QString::fromLatin1(bad)), std::nullopt) << bad;
    EXPECT_EQ(firebaseDate(std::nullopt), std::nullopt);
}

TEST(BackendValueReaders, ContentTypesByExtension)
{
    EXPECT_EQ(firebaseMIMEType(QUrl::fromLocalFile(QStringLiteral("/tmp/a.WAV"))), QStringLiteral("audio/wav"));
    EXPECT_EQ(firebaseMIMEType(QUrl::fromLocalFile(QStringLiteral("/tmp/a.m4a"))), QStringLiteral("audio/mp4"));
    EXPECT_EQ(
        firebaseMIMEType(QUrl::fromLocalFile(QStringLiteral("/tmp/notes.markdown"))), QStringLiteral("text/markdown"));
    EXPECT_EQ(firebaseMIMEType(QUrl::fromLocalFile(QStringLiteral("/tmp/recording"))),
        QStringLiteral("application/octet-stream"));
}

} // namespace
} // namespace venkal
