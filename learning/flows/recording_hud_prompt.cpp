#include "learning/flows/recording_hud_prompt.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/agents/expression_agent.h"

namespace venkal {

std::optional<QString> builtInRecordingHUDPrompt(const std::optional<ExpressionAgent>& agent, InterfaceLanguage language)
{
    if (!agent || !agent->isBuiltIn)
        return std::nullopt;
    const std::optional<BuiltInExpressionAgentKind> kind = built_in_expression_agent_kind::fromAgentID(agent->id);
    if (!kind)
        return std::nullopt;
    switch (*kind) {
    case BuiltInExpressionAgentKind::messagePolish:
        return interface_language::textInRow(
            language, { "Polish", "Pulir", "Polieren", "Polir", "Polir", "开始润色", "推敲", "다듬기" });
    case BuiltInExpressionAgentKind::crossLanguage:
        return interface_language::textInRow(
            language, { "Translate", "Traducir", "Übersetzen", "Traduire", "Traduzir", "开始转译", "翻訳", "번역" });
    case BuiltInExpressionAgentKind::smartTranslate:
        return interface_language::textInRow(language, { "Smart Actions", "Acciones IA", "KI-Aktionen", "Actions IA",
            "Ações IA", "智能操作", "AIアクション", "스마트 액션" });
    case BuiltInExpressionAgentKind::voiceWorkflow:
        return interface_language::textInRow(language, { "Vozudi Ridi", "Comandos de voz", "Sprachbefehle",
            "Commande vocale", "Comandos de voz", "语音指令", "音声コマンド", "음성 명령" });
    case BuiltInExpressionAgentKind::smartReply:
        break;
    }
    return std::nullopt;
}

} // namespace venkal
