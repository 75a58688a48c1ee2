#include "dictation/pipeline/voice_input_service_route.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/settings/builtin_model_secrets.h"
#include "platform/system/process/info_dictionary.h"

namespace venkal {

namespace {

enum class VoiceInputServiceRow { smartReply, crossLanguage, polishPlusSmartTranslate, voiceWorkflow, proAssistant, polishV2 };

bool isServiceBuiltInVoiceTranslation(const ExpressionAgent& agent)
{
    return built_in_expression_agent_kind::fromAgentID(agent.id) == BuiltInExpressionAgentKind::crossLanguage;
}

VoiceInputServiceRow voiceInputServiceRow(const ExpressionAgent& agent, const VoiceCaptureOperation& operation)
{
    switch (operation.kind()) {
    case VoiceCaptureOperation::Kind::aiSmartReply:
        return VoiceInputServiceRow::smartReply;
    case VoiceCaptureOperation::Kind::aiTranslation:
        return agent.isBuiltIn && isServiceBuiltInVoiceTranslation(agent) ? VoiceInputServiceRow::crossLanguage
                                                                   : VoiceInputServiceRow::polishPlusSmartTranslate;
    case VoiceCaptureOperation::Kind::voiceWorkflow:
        return VoiceInputServiceRow::voiceWorkflow;
    case VoiceCaptureOperation::Kind::aiVoiceInput:
        break;
    }
    return agent.origin == ExpressionAgentOrigin::officialAgent || agent.mode == ExpressionAgentMode::write
        ? VoiceInputServiceRow::proAssistant
        : VoiceInputServiceRow::polishV2;
}

} // namespace

namespace VoiceInputServiceRoute {

QString voiceInputServicePath(const ExpressionAgent& agent, const VoiceCaptureOperation& operation)
{
    switch (voiceInputServiceRow(agent, operation)) {
    case VoiceInputServiceRow::smartReply:
        return QStringLiteral("smart_reply");
    case VoiceInputServiceRow::crossLanguage:
        return QStringLiteral("cross_language_audio_v2");
    case VoiceInputServiceRow::polishPlusSmartTranslate:
        return QStringLiteral("expression_polish_audio_plus_smart_translate");
    case VoiceInputServiceRow::voiceWorkflow:
        return QStringLiteral("voice_workflow_plan");
    case VoiceInputServiceRow::proAssistant:
        return QStringLiteral("pro_assistant_query_service");
    case VoiceInputServiceRow::polishV2:
        return QStringLiteral("expression_polish_audio_v2");
    }
    return {};
}

QString voiceInputServiceFunctionName(const ExpressionAgent& agent, const VoiceCaptureOperation& operation)
{
    switch (voiceInputServiceRow(agent, operation)) {
    case VoiceInputServiceRow::smartReply:
        return QStringLiteral("smart_reply");
    case VoiceInputServiceRow::crossLanguage:
        return QStringLiteral("cross_language_audio_v2");
    case VoiceInputServiceRow::polishPlusSmartTranslate:
        return QStringLiteral("expression_polish_audio");
    case VoiceInputServiceRow::voiceWorkflow:
        return QStringLiteral("voice_workflow_plan");
    case VoiceInputServiceRow::proAssistant:
        return QStringLiteral("pro_assistant_query_service");
    case VoiceInputServiceRow::polishV2:
        return QStringLiteral("expression_polish_audio_v2");
    }
    return {};
}

QString voiceInputServiceURL(const ExpressionAgent& agent, const VoiceCaptureOperation& operation)
{
    // The same resolution as the endpoint getters of each function.
    return BuiltinModelSecrets::resolvedFunctionURL(voiceInputServiceFunctionName(agent, operation),
        VenkalRuntimeFeatures::internalTestMode(), InfoDictionary::main().values());
}

bool shouldUseSmartTranslateService(const ExpressionAgent& agent)
{
    if (agent.mode != ExpressionAgentMode::translate && agent.mode != ExpressionAgentMode::smartProcessing)
        return false;
    return !agent.isBuiltIn || !isServiceBuiltInVoiceTranslation(agent);
}

} // namespace VoiceInputServiceRoute

} // namespace venkal
