#include "audio/diagnostics/voice_translation_failure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

QJsonObject validBody()
{
    return QJsonObject {
        {QStringLiteral("error_code"), QStringLiteral("cross_language_failed")},
        {QStringLiteral("message"), QStringLiteral("upstream said: key sk-secret rejected")},
        {QStringLiteral("request_id"), QStringLiteral("req-42")},
        {QStringLiteral("failure_diagnostics"),
         QJsonObject {
             {QStringLiteral("schema_version"), QStringLiteral("voice-translation-failure.v1")},
             {QStringLiteral("stage"), QStringLiteral("transcription")},
             {QStringLiteral("reason"), QStringLiteral("timeout")},
             {QStringLiteral("provider"), QStringLiteral("elevenlabs")},
             {QStringLiteral("provider_http_status"), 504},
             {QStringLiteral("stt_attempt_count"), 2},
             {QStringLiteral("generation_attempt_count"), 0},
             {QStringLiteral("stage_duration_ms"), 15000},
             {QStringLiteral("total_duration_ms"), 15200},
             {QStringLiteral("debug_trace"), QStringLiteral("internal host names")},
         }},
    };
}

QJsonObject withDiagnostic(const QString& key, const std::optional<QJsonValue>& value)
{
    QJsonObject body = validBody();
    QJsonObject diagnostics = body.value(QStringLiteral("failure_diagnostics")).toObject();
    if (value)
        diagnostics.insert(key, *value);
    else
        diagnostics.remove(key);
    body.insert(QStringLiteral("failure_diagnostics"), diagnostics);
    return body;
}

TEST(VoiceTranslationFailure, AcceptsOnlyFullyCheckedDiagnoses)
{
    struct Case {
        const char* name;
        QJsonObject body;
        bool accepted;
    };
    const QJsonValue null(QJsonValue::Null);
    const std::vector<Case> cases {
        {"valid", validBody(), true},
        {"generation attempts in a transcription failure",
         withDiagnostic(QStringLiteral("generation_attempt_count"), QJsonValue(1)), false},
        {"total below stage", withDiagnostic(QStringLiteral("total_duration_ms"), QJsonValue(14999)), false},
        {"total equal to stage", withDiagnostic(QStringLiteral("total_duration_ms"), QJsonValue(15000)), true},
        {"status missing", withDiagnostic(QStringLiteral("provider_http_status"), std::nullopt), false},
        {"status null", withDiagnostic(QStringLiteral("provider_http_status"), null), true},
        {"status 99", withDiagnostic(QStringLiteral("provider_http_status"), QJsonValue(99)), false},
        {"status 600", withDiagnostic(QStringLiteral("provider_http_status"), QJsonValue(600)), false},
        {"status as text", withDiagnostic(QStringLiteral("provider_http_status"), QJsonValue(QStringLiteral("504"))),
         false},
        {"stt attempts 3", withDiagnostic(QStringLiteral("stt_attempt_count"), QJsonValue(3)), false},
        {"stt attempts -1", withDiagnostic(QStringLiteral("stt_attempt_count"), QJsonValue(-1)), false},
        {"stt attempts true", withDiagnostic(QStringLiteral("stt_attempt_count"), QJsonValue(true)), false},
        {"stt attempts 2.0", withDiagnostic(QStringLiteral("stt_attempt_count"), QJsonValue(2.0)), true},
        {"stt attempts 1.5", withDiagnostic(QStringLiteral("stt_attempt_count"), QJsonValue(1.5)), false},
        {"duration beyond an hour", withDiagnostic(QStringLiteral("total_duration_ms"), QJsonValue(3600001)), false},
        {"unknown provider", withDiagnostic(QStringLiteral("provider"), QJsonValue(QStringLiteral("openai"))), false},
        {"unknown reason", withDiagnostic(QStringLiteral("reason"), QJsonValue(QStringLiteral("oops"))), false},
        {"other schema", withDiagnostic(QStringLiteral("schema_version"), QJsonValue(QStringLiteral("v2"))), false},
        {"unknown error code",
         [] {
             QJsonObject b = validBody();
             b.insert(QStringLiteral("error_code"), QStringLiteral("boom"));
             return b;
         }(),
         false},
        {"diagnostics not an object",
         [] {
             QJsonObject b = validBody();
             b.insert(QStringLiteral("failure_diagnostics"), QJsonArray {});
             return b;
         }(),
         false},
        {"empty body", QJsonObject {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceTranslationFailure::fromPayload(c.body).has_value(), c.accepted) << c.name;
}

TEST(VoiceTranslationFailure, MessagesFollowReasonAndStageInEveryLanguage)
{
    const auto failure = VoiceTranslationFailure::fromPayload(validBody());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(QStringLiteral("english")),
              QStringLiteral("Speech recognition timed out. Please try again."));
    EXPECT_EQ(failure->message(QStringLiteral("zh-Hans")), QStringLiteral("语音识别超时，请重试。"));
    EXPECT_EQ(failure->message(QStringLiteral("chinese")), QStringLiteral("语音识别超时，请重试。"));
    EXPECT_EQ(failure->message(QStringLiteral("ko")), QStringLiteral("음성 인식 시간이 초과되었습니다. 다시 시도해 주세요."));
    EXPECT_EQ(failure->message(QStringLiteral("fr_CA")),
              QStringLiteral("La reconnaissance vocale a dépassé le délai d’attente. Veuillez réessayer."));
    // Any other tag, even a malformed one, reads as English.
    for (const char* tag : {"xx", "", "--", "klingon"})
        EXPECT_EQ(failure->message(QString::fromLatin1(tag)),
                  QStringLiteral("Speech recognition timed out. Please try again."))
            << tag;
    // All eight languages differ from each other.
    QSet<QString> texts;
    for (const char* language : {"english", "chinese", "spanish", "german", "french", "portuguese", "japanese", "korean"})
        texts.insert(failure->message(QString::fromLatin1(language)).value_or(QString()));
    EXPECT_EQ(texts.size(), 8);

    const auto failureWith = [](const char* stage, const char* reason, int generationAttempts) {
        QJsonObject body = withDiagnostic(QStringLiteral("stage"), QJsonValue(QString::fromLatin1(stage)));
        QJsonObject d = body.value(QStringLiteral("failure_diagnostics")).toObject();
        d.insert(QStringLiteral("reason"), QString::fromLatin1(reason));
        d.insert(QStringLiteral("generation_attempt_count"), generationAttempts);
        body.insert(QStringLiteral("failure_diagnostics"), d);
        return VoiceTranslationFailure::fromPayload(body);
    };
    struct Case {
        const char* stage;
        const char* reason;
        std::optional<QString> english;
    };
    const std::vector<Case> cases {
        {"generation", "timeout", QStringLiteral("Translation timed out. Please try again.")},
        {"generation", "provider_auth",
         QStringLiteral("The Voice Translation service is temporarily unavailable. Please try again later.")},
        {"transcription", "internal_error", QStringLiteral("Speech recognition could not finish. Please try again.")},
        {"generation", "internal_error", std::nullopt},
        {"generation", "quality_unresolved",
         QStringLiteral("This translation did not pass the quality check, so it was not inserted. Please try again.")},
    };
    for (const Case& c : cases) {
        const auto f = failureWith(c.stage, c.reason, c.stage == std::string("generation") ? 1 : 0);
        ASSERT_TRUE(f) << c.reason;
        EXPECT_EQ(f->message(QStringLiteral("en")), c.english) << c.stage << " " << c.reason;
    }
    EXPECT_EQ(failureWith("generation", "quality_unresolved", 1)->message(QStringLiteral("fr")),
              QStringLiteral("Cette traduction n'a pas passé le contrôle qualité et n'a donc pas été insérée. "
                             "Veuillez réessayer."));
}

TEST(VoiceTranslationFailure, SanitizedDetailKeepsOnlyCheckedFacts)
{
    const auto detail = VoiceTranslationFailure::sanitizedDetail(validBody());
    ASSERT_TRUE(detail);
    EXPECT_EQ(*detail,
              QStringLiteral(R"({"error_code":"cross_language_failed","failure_diagnostics":{"generation_attempt_count":0,)"
                             R"("provider":"elevenlabs","provider_http_status":504,"reason":"timeout",)"
                             R"("schema_version":"voice-translation-failure.v1","stage":"transcription",)"
                             R"("stage_duration_ms":15000,"stt_attempt_count":2,"total_duration_ms":15200}})"));
    EXPECT_EQ(VoiceTranslationFailure::sanitizedDetail(validBody()), detail);
    EXPECT_FALSE(detail->contains(QStringLiteral("secret")));

    QJsonObject hostile = withDiagnostic(QStringLiteral("stt_attempt_count"), QJsonValue(9));
    hostile.insert(QStringLiteral("error_code"), QStringLiteral("<script>"));
    hostile.insert(QStringLiteral("cross_language_error_code"), QStringLiteral("invalid_model_output"));
    EXPECT_EQ(VoiceTranslationFailure::sanitizedDetail(hostile),
              QStringLiteral(R"({"cross_language_error_code":"invalid_model_output","error_code":"cross_language_failed"})"));
    hostile.insert(QStringLiteral("cross_language_error_code"), QStringLiteral("made_up"));
    EXPECT_EQ(VoiceTranslationFailure::sanitizedDetail(hostile),
              QStringLiteral(R"({"error_code":"cross_language_failed"})"));

    QJsonObject withoutDiagnostics = validBody();
    withoutDiagnostics.remove(QStringLiteral("failure_diagnostics"));
    EXPECT_EQ(VoiceTranslationFailure::sanitizedDetail(withoutDiagnostics), std::nullopt);
}

TEST(VoiceTranslationFailure, LocalContextLeavesOutSchemaAndNulls)
{
    const auto failure = VoiceTranslationFailure::fromPayload(validBody());
    ASSERT_TRUE(failure);
    const QMap<QString, QString> expected {
        {QStringLiteral("translation_stage"), QStringLiteral("transcription")},
        {QStringLiteral("translation_reason"), QStringLiteral("timeout")},
        {QStringLiteral("translation_provider"), QStringLiteral("elevenlabs")},
        {QStringLiteral("translation_provider_http_status"), QStringLiteral("504")},
        {QStringLiteral("translation_stt_attempt_count"), QStringLiteral("2")},
        {QStringLiteral("translation_generation_attempt_count"), QStringLiteral("0")},
        {QStringLiteral("translation_stage_duration_ms"), QStringLiteral("15000")},
        {QStringLiteral("translation_total_duration_ms"), QStringLiteral("15200")},
    };
    EXPECT_EQ(failure->localContext(), expected);
    const auto withoutStatus = VoiceTranslationFailure::fromPayload(
        withDiagnostic(QStringLiteral("provider_http_status"), QJsonValue(QJsonValue::Null)));
    ASSERT_TRUE(withoutStatus);
    EXPECT_EQ(withoutStatus->localContext().size(), 7);
    EXPECT_FALSE(withoutStatus->localContext().contains(QStringLiteral("translation_provider_http_status")));
}

}  // namespace
}  // namespace venkal
