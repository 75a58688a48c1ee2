#include "app/workflows/voice_workflow_plan_service_error.h"
#include "app/workflows/voice_workflow_resolution_service_error.h"

#include <QSet>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Failure = VoiceWorkflowOperationalFailureKind;
using Resolution = VoiceWorkflowResolutionServiceError::Kind;

const InterfaceLanguage kLanguages[] = { InterfaceLanguage::english, InterfaceLanguage::spanish, InterfaceLanguage::german,
    InterfaceLanguage::french, InterfaceLanguage::portuguese, InterfaceLanguage::chinese, InterfaceLanguage::japanese,
    InterfaceLanguage::korean };

VoiceWorkflowPlanServiceError planError(const QString& code, int status, std::optional<QString> diagnosticID = std::nullopt)
{
    return { code, status, false, std::move(diagnosticID) };
}

TEST(VoiceWorkflowServiceErrors, TheCodeClassifiesBeforeTheStatus)
{
    struct Case {
        QString code;
        int status;
        Failure expected;
    };
    const Case cases[] = {
        { " Unauthorized ", 500, Failure::authenticationRequired },
        { "invalid_auth_token", 200, Failure::authenticationRequired },
        { "INTERNAL_TEST_ACCESS_DENIED", 500, Failure::accessDenied },
        { "too_many_requests\n", 400, Failure::rateLimited },
        { "voice_workflow_plan_evidence_invalid", 401, Failure::planSafetyRejected },
        { "voice_command_preview_discovery_failed", 403, Failure::planningUnavailable },
        { "something_new", 401, Failure::authenticationRequired },
        { "something_new", 403, Failure::accessDenied },
        { "something_new", 429, Failure::rateLimited },
        { "something_new", 404, Failure::unavailable },
        { "", 500, Failure::unavailable },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE((testCase.code + " " + QString::number(testCase.status)).toStdString());
        EXPECT_EQ(voice_workflow_failure::classify(testCase.code, testCase.status), testCase.expected);
    }
}

TEST(VoiceWorkflowServiceErrors, DerivedCodesLeaveOnlySafeTextsTheClient)
{
    const QString code64(64, QLatin1Char('a'));
    struct Case {
        VoiceWorkflowPlanServiceError error;
        QString stable;
        QString analytics;
    };
    const Case cases[] = {
        { planError("voice_command_preview_failed", 500), "voice_command_preview_failed", "voice_workflow_unavailable" },
        { planError("Plan-Failed", 503), "voice_workflow_unavailable", "voice_workflow_unavailable" },
        { planError("", 401), "authentication_required", "authentication_required" },
        { planError(code64, 500), code64, "voice_workflow_unavailable" },
        { planError(code64 + "a", 500), "voice_workflow_unavailable", "voice_workflow_unavailable" },
        { planError(" Voice_Workflow_Plan_Parse_Failed", 500), "voice_workflow_plan_parse_failed",
            "voice_workflow_plan_parse_failed" },
        { planError("forbidden", 500), "forbidden", "access_denied" },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.error.code.toStdString());
        EXPECT_EQ(testCase.error.stableCode(), testCase.stable);
        EXPECT_EQ(testCase.error.analyticsCode(), testCase.analytics);
    }

    const QString safe = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(planError("x", 500, safe).safeDiagnosticID(), safe);
    for (const QString& unsafe : { QString("0123456789ABCDEF0123456789abcdef"), safe.left(31), " " + safe.left(30) + " " })
        EXPECT_EQ(planError("x", 500, unsafe).safeDiagnosticID(), std::nullopt) << unsafe.toStdString();

    EXPECT_EQ(planError("Plan-Failed", 503, "not safe").diagnosticDetail(),
        "error_code: voice_workflow_unavailable\nfailure_kind: voice_workflow_unavailable");
    EXPECT_EQ(planError("voice_workflow_plan_failed", 500, safe).diagnosticDetail(),
        "error_code: voice_workflow_plan_failed\nfailure_kind: voice_workflow_planning_unavailable\nrequest_id: " + safe);
}

TEST(VoiceWorkflowServiceErrors, AFailureReplyGivesItsCodeRetryAndRequestIdentifier)
{
    struct Case {
        int status;
        QByteArray body;
        VoiceWorkflowPlanServiceError expected;
    };
    const Case cases[] = {
        { 500, "", { "voice_command_preview_failed", 500, true, std::nullopt } },
        { 400, "", { "voice_command_preview_failed", 400, false, std::nullopt } },
        { 409, R"({"error_code":"  Stale_Plan ","error":"ignored","retryable":true,"diagnostic_id":" id "})",
            { "Stale_Plan", 409, true, " id " } },
        { 503, R"({"error_code":"  ","error":"busy","extra":{"retryable":false,"diagnostic_id":"inner"}})",
            { "busy", 503, false, "inner" } },
        { 500, R"({"error":null,"retryable":null,"extra":null})", { "voice_command_preview_failed", 500, true, std::nullopt } },
        // A key of the wrong type makes the body no payload at all.
        { 429, R"({"error_code":"rate_limited","retryable":"yes"})", { "voice_command_preview_failed", 429, false, std::nullopt } },
        { 502, "[1]", { "voice_command_preview_failed", 502, true, std::nullopt } },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.body.toStdString());
        EXPECT_EQ(VoiceWorkflowPlanServiceError::fromFailureReply(testCase.status, testCase.body), testCase.expected);
    }
    const VoiceWorkflowResolutionServiceError timedOut = VoiceWorkflowResolutionServiceError::fromFailureReply(
        408, R"({"message":"  took too long  "})");
    EXPECT_EQ(timedOut, (VoiceWorkflowResolutionServiceError { "voice_workflow_resolution_failed", "took too long", 408, true }));
    EXPECT_TRUE(VoiceWorkflowResolutionServiceError::fromFailureReply(429, "").retryable);
    EXPECT_FALSE(VoiceWorkflowResolutionServiceError::fromFailureReply(409, "").retryable);
}

TEST(VoiceWorkflowServiceErrors, ResolutionKindsFromExactCodesThenTheClassificationThenTheStatus)
{
    struct Case {
        QString code;
        int status;
        Resolution expected;
    };
    const Case cases[] = {
        { "voice_workflow_resolution_invalid_custom_value", 400, Resolution::invalidCustomValue },
        { " VOICE_WORKFLOW_RESOLUTION_STALE", 409, Resolution::stale },
        { "voice_workflow_resolution_integrity_expired", 410, Resolution::integrityExpired },
        { "voice_workflow_resolution_catalog_changed", 409, Resolution::catalogChanged },
        { "voice_workflow_resolution_integrity_invalid", 400, Resolution::invalidBinding },
        { "voice_workflow_resolution_invalid_event", 400, Resolution::invalidEvent },
        { "voice_workflow_resolution_integrity_unavailable", 400, Resolution::planningServiceUnavailable },
        { "voice_workflow_plan_contract_invalid", 400, Resolution::planningServiceUnavailable },
        { "voice_workflow_plan_failed", 400, Resolution::planningServiceUnavailable },
        { "unauthorized", 500, Resolution::authenticationRequired },
        { "other", 403, Resolution::accessDenied },
        { "other", 429, Resolution::rateLimited },
        { "voice_workflow_resolution_failed", 409, Resolution::invalidBinding },
        { "other", 409, Resolution::failed },
        { "other", 408, Resolution::planningServiceUnavailable },
        { "other", 599, Resolution::planningServiceUnavailable },
        { "other", 400, Resolution::failed },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE((testCase.code + " " + QString::number(testCase.status)).toStdString());
        EXPECT_EQ((VoiceWorkflowResolutionServiceError { testCase.code, "", testCase.status, false }.kind()), testCase.expected);
    }
}

TEST(VoiceWorkflowServiceErrors, TextsAreCarriedInEightLanguagesAndTheDescriptionIsEnglish)
{
    const QStringList signInExpired { "Your sign-in has expired. Sign in again and retry.",
        "Tu sesión ha caducado. Vuelve a iniciar sesión e inténtalo de nuevo.",
        "Deine Anmeldung ist abgelaufen. Melde dich erneut an und versuche es noch einmal.",
        "Votre session a expiré. Reconnectez-vous, puis réessayez.", "Sua sessão expirou. Entre novamente e tente outra vez.",
        "登录状态已失效。请重新登录后再试。", "ログインの有効期限が切れました。もう一度ログインして再試行してください。",
        "로그인이 만료되었습니다. 다시 로그인한 후 재시도해 주세요." };
    const VoiceWorkflowPlanServiceError plan = planError("unauthorized", 401);
    const VoiceWorkflowResolutionServiceError resolution { "unauthorized", "", 401, false };
    for (int index = 0; index < 8; ++index) {
        EXPECT_EQ(plan.message(kLanguages[index]), signInExpired[index]);
        EXPECT_EQ(resolution.message(kLanguages[index]), signInExpired[index]);
    }

    // Every kind has its own text in every language; the shared resolution rows reuse the
    // operational ones.
    const VoiceWorkflowResolutionServiceError unavailable { "other", "", 599, false };
    for (const InterfaceLanguage language : kLanguages) {
        QSet<QString> texts;
        for (const Failure kind : { Failure::authenticationRequired, Failure::accessDenied, Failure::rateLimited,
                 Failure::planSafetyRejected, Failure::planningUnavailable, Failure::unavailable })
            texts.insert(voice_workflow_failure::message(kind, language));
        EXPECT_EQ(texts.size(), 6);
        EXPECT_EQ(unavailable.message(language), voice_workflow_failure::message(Failure::planningUnavailable, language));
    }
    EXPECT_EQ(VoiceWorkflowResolutionServiceError({ "voice_workflow_resolution_invalid_custom_value", "", 400, false })
                  .message(InterfaceLanguage::chinese),
        "这个回答不适用于当前字段。请选择推荐项，或输入更具体的内容。");
    EXPECT_EQ(planError("voice_workflow_plan_contract_invalid", 400).errorDescription(),
        QString::fromUtf8("Venkal couldn’t safely verify this Vozudi Ridi request, so nothing was created. Try again in a moment."));
    EXPECT_EQ(unavailable.errorDescription(), voice_workflow_failure::message(Failure::planningUnavailable, InterfaceLanguage::english));
}

} // namespace
} // namespace venkal
