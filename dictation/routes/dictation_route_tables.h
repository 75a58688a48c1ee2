#pragma once

#include "app/assistants/agents/expression_agent_mode.h"
#include "app/assistants/agents/expression_agent_origin.h"
#include "app/recording/voice_capture_operation.h"
#include "app/settings/expression_input_language.h"
#include "app/settings/smart_reply_style.h"
#include "app/settings/smart_translate_style.h"
#include "app/settings/translation_target_language.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// What the dictation routes read of an assistant. The hub fills it from the workspace's
// record, so the route decisions need no whole workspace.
struct RouteAgentFacts {
    QUuid id;
    QString name;
    ExpressionAgentMode mode = ExpressionAgentMode::polish;
    ExpressionAgentOrigin origin = ExpressionAgentOrigin::custom;
    bool isBuiltIn = false;
    ExpressionInputLanguage inputLanguage = ExpressionInputLanguage::automatic;
    std::optional<TranslationTargetLanguage> translationTargetLanguage;
    std::optional<SmartTranslateStyle> translateStyle;
    std::optional<SmartReplyStyle> replyStyle;
    std::optional<QString> officialAgentID;

    bool isBuiltInVoiceTranslation() const;
    bool isBuiltInDictation() const;
};

// The fixed input language as the same-named output language; none for automatic.
std::optional<TranslationTargetLanguage> outputLanguageOf(ExpressionInputLanguage language);

// The route of a finished recording, by its operation and its assistant (when the workspace
// still has it). First match wins:
//   1. a polish-mode assistant that is not an official agent, dictated: polish v2 with it;
//   2. the built-in voice translation assistant, translating: voice translation;
//   3. an official or write-mode assistant, dictated: the professional assistant;
//   4. by operation alone.
enum class CapturedAudioRoute {
    polishV2WithAgent,
    polishV2WithoutAgent,
    voiceTranslation,
    professionalAssistant,
    smartReply,
    transcriptTranslation,
    voiceWorkflowRefused,
};
CapturedAudioRoute chooseCapturedAudioRoute(
    const VoiceCaptureOperation& operation, const std::optional<RouteAgentFacts>& agent);

// The text step after a transcript: the assistant's own run when it still exists, else the
// operation's.
enum class TranscriptTextRoute { agentRun, smartReply, translation, localRewrite, voiceWorkflowRefused };
TranscriptTextRoute chooseTranscriptTextRoute(
    const VoiceCaptureOperation& operation, const std::optional<RouteAgentFacts>& agent);

// The step of an assistant's text run, given its output language.
enum class AgentRunRoute {
    customVoiceTranslation,
    assistantReply,
    professionalAssistantQuery,
    smartTranslate,
    localFormatting,
    emptyOutput,
};
AgentRunRoute chooseAgentRunRoute(const RouteAgentFacts& agent, std::optional<TranslationTargetLanguage> outputLanguage);

// Whether a translate or smart-processing assistant's text goes to smart translate: all of
// them but the built-in voice translation assistant.
bool shouldUseSmartTranslateService(const RouteAgentFacts& agent);

// The language an assistant writes in. `preferred` is the workspace's fixed input language
// as an output language (none when automatic), `workspaceTarget` its translation target, and
// `crossLanguageTarget` the built-in voice translation's own target.
std::optional<TranslationTargetLanguage> resolvedAgentOutputLanguage(const RouteAgentFacts& agent,
    std::optional<TranslationTargetLanguage> preferred, TranslationTargetLanguage workspaceTarget,
    TranslationTargetLanguage crossLanguageTarget);

// The translate request's style: a custom voice translation keeps the source register
// without a style ("preserve"); smart translate defaults to "concise".
QString customVoiceTranslationStyle(std::optional<SmartTranslateStyle> style);
QString smartTranslateRequestStyle(std::optional<SmartTranslateStyle> style);

// Reply candidates: 3 for built-in and official market assistants, else 1.
int assistantReplyCandidateCount(const RouteAgentFacts& agent);

} // namespace venkal
