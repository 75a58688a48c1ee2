#include "app/assistants/text/custom_voice_translation.h"

#include "account/backend/text/grapheme_text.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/recording/voice_capture_operation.h"

namespace venkal {

namespace CustomVoiceTranslation {

namespace {

using Row = std::array<const char*, 8>;

const Row& toneRow(Tone tone)
{
    static const std::array<Row, 4> rows { {
        { "Preserve original tone", "Conservar el tono original", "Originalton beibehalten", "Conserver le ton original",
            "Preservar o tom original", "保留原文语气", "原文の口調を保持", "원문의 어조 유지" },
        { "Conversational", "Conversacional", "Umgangssprachlich", "Conversationnel", "Conversacional", "自然口语",
            "自然な話し言葉", "자연스러운 구어체" },
        { "Formal", "Formal", "Formell", "Formel", "Formal", "正式", "フォーマル", "격식체" },
        { "Concise (existing setting)", "Conciso (ajuste existente)", "Knapp (bisherige Einstellung)",
            "Concis (réglage existant)", "Conciso (definição existente)", "简洁（已有设置）", "簡潔（既存の設定）",
            "간결하게 (기존 설정)" },
    } };
    return rows[static_cast<std::size_t>(tone)];
}

const Row& copyRow(Copy copy)
{
    static const std::array<Row, 5> rows { {
        { "Translate to", "Traducir a", "Übersetzen nach", "Traduire en", "Traduzir para", "翻译为", "翻訳先",
            "번역 언어" },
        { "Tone", "Tono", "Ton", "Ton", "Tom", "语气", "口調", "어조" },
        { "Advanced instructions (optional)", "Instrucciones avanzadas (opcional)", "Erweiterte Anweisungen (optional)",
            "Instructions avancées (facultatif)", "Instruções avançadas (opcional)", "高级指令（可选）",
            "詳細な指示（任意）", "고급 지침 (선택 사항)" },
        { "Configured", "Configurado", "Konfiguriert", "Configuré", "Configurado", "已配置", "設定済み", "설정됨" },
        { "Input language is detected automatically. Add terminology, context or formatting requirements. The "
          "selected target language and explicit tone take precedence.",
            "El idioma de entrada se detecta automáticamente. Añade terminología, contexto o requisitos de formato. El "
            "idioma de destino y el tono elegidos explícitamente tienen prioridad.",
            "Die Eingabesprache wird automatisch erkannt. Ergänze Terminologie, Kontext oder Formatvorgaben. Die "
            "gewählte Zielsprache und der ausdrücklich gewählte Ton haben Vorrang.",
            "La langue source est détectée automatiquement. Ajoutez des exigences de terminologie, de contexte ou de "
            "format. La langue cible et le ton explicitement choisis sont prioritaires.",
            "O idioma de entrada é detetado automaticamente. Adicione terminologia, contexto ou requisitos de formato. "
            "O idioma de destino e o tom escolhidos explicitamente têm prioridade.",
            "输入语言自动识别。可补充术语、场景和格式要求；目标语言以“翻译为”的选择为准，明确选择的语气优先。",
            "入力言語は自動認識されます。用語、状況、形式の要件を追加できます。選択した翻訳先と言い回しが優先されます。",
            "입력 언어는 자동으로 감지됩니다. 용어, 상황 또는 형식 요구 사항을 추가하세요. 선택한 번역 언어와 명시적인 "
            "어조가 우선합니다." },
    } };
    return rows[static_cast<std::size_t>(copy)];
}

} // namespace

QString title(Tone tone, InterfaceLanguage language)
{
    return interface_language::textInRow(language, toneRow(tone));
}

QString title(Copy copy, InterfaceLanguage language)
{
    return interface_language::textInRow(language, copyRow(copy));
}

QString prompt(const ExpressionAgent& agent)
{
    static const QString instruction = QStringLiteral(
        "Translate the source faithfully into the selected target language. Preserve facts, names, numbers, "
        "negation, uncertainty and relationship distance. Apply the selected tone without inventing or omitting "
        "content.");
    static const int instructionLength = GraphemeText::count(instruction);
    const QString payload = agent.customTranslatePromptPayload(1500 - instructionLength - 2);
    return payload.isEmpty() ? instruction : instruction + QStringLiteral("\n\n") + payload;
}

} // namespace CustomVoiceTranslation

namespace dictation_mode {

std::optional<DictationMode> captureMode(const VoiceCaptureOperation& operation, const ExpressionAgent* agent)
{
    if (operation.kind() != VoiceCaptureOperation::Kind::aiVoiceInput)
        return std::nullopt;
    if (!agent)
        return DictationMode::fast;
    if (agent->isBuiltIn
        && built_in_expression_agent_kind::fromAgentID(agent->id) == BuiltInExpressionAgentKind::messagePolish)
        return agent->dictationMode;
    return std::nullopt;
}

} // namespace dictation_mode

} // namespace venkal
