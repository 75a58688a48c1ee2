#include "dictation/routes/language_contract_rejection.h"

#include "dictation/pipeline/voice_processing_failure_texts.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(LanguageContractRejectionTest, ExactDetailAndWhatTheUserIsTold)
{
    const QString detail = languageContractRejectionDetail();
    EXPECT_EQ(detail.size(), 183);
    EXPECT_FALSE(detail.contains(u' '));
    // Keys in their declared order, not sorted.
    EXPECT_LT(detail.indexOf(u"\"error_code\""_qs), detail.indexOf(u"\"pipeline\""_qs));
    EXPECT_LT(detail.indexOf(u"\"transcription_status\""_qs), detail.indexOf(u"\"polish_status\""_qs));
    EXPECT_LT(detail.indexOf(u"\"response_status\""_qs), detail.indexOf(u"\"failure_stage\""_qs));
    const auto object = QJsonDocument::fromJson(detail.toUtf8()).object();
    EXPECT_EQ(object.value(u"error_code"_qs).toString(), u"language_contract_unverified"_qs);
    EXPECT_EQ(object.value(u"pipeline"_qs).toObject().value(u"failure_stage"_qs).toString(), u"language_contract"_qs);

    const auto error = languageContractRejection();
    ASSERT_TRUE(error.server().has_value());
    EXPECT_EQ(error.server()->statusCode, 422);
    EXPECT_EQ(error.server()->detail, detail);
    EXPECT_EQ(error.server()->runtimeDiagnostics, std::nullopt);
    EXPECT_EQ(VoiceProcessingFailureTexts::specificVoiceProcessingMessage(error, InterfaceLanguage::english),
        u"We could not verify the output language, so no text was inserted or copied. Please try again."_qs);
    // A 422 that does not say "no speech detected": the recording is not kept.
    EXPECT_FALSE(VoiceProcessingFailureTexts::shouldPreserveExpressionPolishV2AudioForDebug(error));
}

} // namespace
} // namespace venkal
