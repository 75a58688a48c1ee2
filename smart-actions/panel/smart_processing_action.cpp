#include "smart-actions/panel/smart_processing_action.h"

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;

} // namespace

QString title(SmartProcessingAction action, InterfaceLanguage language)
{
    static const std::array<Row, 6> titles { {
        { "Translate", "Traducir", "Übersetzen", "Traduire", "Traduzir", "翻译", "翻訳", "번역" },
        { "Summarize", "Resumir", "Zusammenfassen", "Résumer", "Resumir", "总结", "要約", "요약" },
        { "Rewrite", "Reescribir", "Umschreiben", "Réécrire", "Reescrever", "改写", "書き直す", "다시 쓰기" },
        { "Explain", "Explicar", "Erklären", "Expliquer", "Explicar", "解释", "説明", "설명" },
        { "Save note", "Guardar nota", "Notiz speichern", "Sauver note", "Salvar nota", "保存笔记", "メモ保存",
            "노트 저장" },
        { "Vozudi Ridi", "Comandos de voz", "Sprachbefehle", "Commande vocale", "Comandos de voz", "语音指令",
            "音声コマンド", "음성 명령" },
    } };
    return interface_language::textInRow(language, titles[size_t(action)]);
}

QString resultTitle(SmartProcessingAction action, InterfaceLanguage language)
{
    static const std::array<Row, 6> titles { {
        { "Translation", "Traducción", "Übersetzung", "Traduction", "Tradução", "翻译结果", "翻訳結果", "번역 결과" },
        { "Summary", "Resumen", "Zusammenfassung", "Résumé", "Resumo", "总结结果", "要約結果", "요약 결과" },
        { "Rewrite", "Reescritura", "Umschreibung", "Réécriture", "Reescrita", "改写结果", "書き直し結果",
            "다시 쓴 결과" },
        { "Explanation", "Explicación", "Erklärung", "Explication", "Explicação", "解释结果", "説明結果",
            "설명 결과" },
        { "Saved", "Guardado", "Gespeichert", "Enregistré", "Salvo", "已保存", "保存済み", "저장됨" },
        { "Command Result", "Resultado", "Ergebnis", "Résultat", "Resultado", "指令结果", "指示結果", "명령 결과" },
    } };
    return interface_language::textInRow(language, titles[size_t(action)]);
}

QString flowKindRawValue(AgentFlowKind kind)
{
    return kind == AgentFlowKind::workflow ? QStringLiteral("ai_workflow") : QStringLiteral("ai_input_flow");
}

std::optional<AgentFlowKind> flowKindFromRawValue(QStringView text)
{
    if (text == u"ai_input_flow")
        return AgentFlowKind::input;
    if (text == u"ai_workflow")
        return AgentFlowKind::workflow;
    return std::nullopt;
}

QString title(AgentFlowKind kind, InterfaceLanguage language)
{
    static const std::array<Row, 2> titles { {
        { "Input", "Entrada", "Eingabe", "Saisie", "Entrada", "输入流", "入力", "입력" },
        { "Workflow", "Flujo", "Workflow", "Workflow", "Fluxo", "工作流", "ワークフロー", "워크플로" },
    } };
    return interface_language::textInRow(language, titles[size_t(kind)]);
}

} // namespace venkal
