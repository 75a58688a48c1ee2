#include "dictation/polish/response/benchmark_service_error_detail.h"

#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "account/backend/services/firebase_builtin_agent_service_kind.h"
#include "dictation/polish/expression_polish_audio_service.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(BenchmarkServiceErrorDetailTest, OnlyServerErrorsCarryADetail)
{
    using Audio = ExpressionPolishAudioServiceError;
    EXPECT_EQ(benchmarkServiceErrorDetail(Audio::serverError(500, "Boom", QStringLiteral("  quota exceeded \n"))),
        QStringLiteral("quota exceeded"));
    EXPECT_EQ(benchmarkServiceErrorDetail(Audio::serverError(500, "Boom", QStringLiteral("   "))), std::nullopt);
    EXPECT_EQ(benchmarkServiceErrorDetail(Audio::serverError(500, "Boom", std::nullopt)), std::nullopt);
    EXPECT_EQ(benchmarkServiceErrorDetail(Audio::of(Audio::Case::emptyTranscript)), std::nullopt);

    const auto kind = FirebaseBuiltinAgentServiceKind::expressionPolish;
    const FirebaseBuiltinAgentServiceError server
        = FirebaseBuiltinAgentServiceError::serverError(kind, 503, "Unavailable", QStringLiteral("model overloaded"));
    EXPECT_EQ(benchmarkServiceErrorDetail(server), server.serverDetail());
    EXPECT_TRUE(benchmarkServiceErrorDetail(server).has_value());
    EXPECT_EQ(benchmarkServiceErrorDetail(FirebaseBuiltinAgentServiceError::missingURL(kind)), std::nullopt);
    EXPECT_EQ(benchmarkServiceErrorDetail(FirebaseExpressionPolishFailure::serviceError(server)), server.serverDetail());
    EXPECT_EQ(benchmarkServiceErrorDetail(FirebaseExpressionPolishFailure::cancellation()), std::nullopt);
}

} // namespace
} // namespace venkal
