#include "dictation/recording/voice_writeback_route_decision.h"

#include "app/recording/voice_capture_operation.h"
#include "insertion/writeback/identity/delivery_target_rejection.h"
#include "insertion/writeback/identity/expression_writeback_invocation_context.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(VoiceWritebackRouteDecisionTest, InvocationContextIsDecidedByTheAssistant)
{
    using Policy = std::optional<ExpressionWritebackInvocationContext>;
    const QUuid dictation = VoiceWritebackInvocationContextPolicy::aiDictationAgentID;
    const QUuid translation = VoiceWritebackInvocationContextPolicy::voiceTranslationAgentID;
    const auto voice = VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise);
    const auto translate = VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::english);

    EXPECT_EQ(dictation, QUuid("{a1e00001-4d2b-4a00-9000-000000000001}"));
    EXPECT_EQ(
        VoiceWritebackInvocationContextPolicy::context(dictation, VoiceCaptureOperation::voiceWorkflow()), Policy());
    EXPECT_EQ(VoiceWritebackInvocationContextPolicy::context(std::nullopt, voice), Policy());
    EXPECT_EQ(VoiceWritebackInvocationContextPolicy::context(dictation, translate),
        ExpressionWritebackInvocationContext::builtInExpressionPolishMicrophone);
    EXPECT_EQ(VoiceWritebackInvocationContextPolicy::context(translation, voice),
        ExpressionWritebackInvocationContext::builtInCrossLanguageMicrophone);
    EXPECT_EQ(VoiceWritebackInvocationContextPolicy::context(QUuid::createUuid(), voice),
        ExpressionWritebackInvocationContext::agentMicrophone);
}

TEST(VoiceWritebackRouteDecisionTest, FirstMatchingRuleWins)
{
    using Route = VoiceWritebackDeliveryRoute;
    using Rejection = DeliveryTargetRejection;
    const auto voice = VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual);
    const auto workflow = VoiceCaptureOperation::voiceWorkflow();
    const auto polish = ExpressionWritebackInvocationContext::builtInExpressionPolishMicrophone;
    constexpr auto on = UnifiedVoiceWritebackRollout::enabled;
    constexpr auto off = UnifiedVoiceWritebackRollout::disabled;
    struct Case {
        const char* name;
        VoiceCaptureOperation operation;
        bool editor;
        std::optional<ExpressionWritebackInvocationContext> context;
        bool emergencyStop;
        UnifiedVoiceWritebackRollout rollout;
        VoiceWritebackRouteDecision expected;
    };
    const Case cases[] = {
        { "own editor wins over the switches", voice, true, polish, true, off, { Route::internalEditor, {} } },
        { "workflow never goes to the own editor", workflow, true, std::nullopt, true, off,
            { Route::manualCopyOnly, {} } },
        { "no invocation context", voice, false, std::nullopt, false, on, { Route::manualCopyOnly, {} } },
        { "emergency stop", voice, false, polish, true, off,
            { Route::unifiedResultTime, Rejection::emergencyStopActive } },
        { "rollout off", voice, false, polish, false, off,
            { Route::unifiedResultTime, Rejection::unifiedDeliveryDisabled } },
        { "result time", voice, false, polish, false, on, { Route::unifiedResultTime, {} } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VoiceWritebackRouteDecision::decide(c.operation, c.editor, c.context, c.emergencyStop, c.rollout),
            c.expected)
            << c.name;
    }
}

} // namespace
} // namespace venkal
