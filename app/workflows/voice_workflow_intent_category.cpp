#include "app/workflows/voice_workflow_intent_category.h"

#include "app/localization/interface_language.h"

#include <array>

namespace venkal::voice_workflow_intent_category {

QString title(VoiceWorkflowIntentCategory category, InterfaceLanguage language)
{
    // Columns in the order of InterfaceLanguage: English, Spanish, German, French, Portuguese,
    // Chinese, Japanese, Korean.
    static const std::array<std::array<const char*, 8>, 5> titles { {
        { "Capture note", "Capturar nota", "Notiz erfassen", "Note", "Capturar nota", "记录想法", "メモ作成", "노트 기록" },
        { "Email draft", "Borrador de email", "E-Mail-Entwurf", "Brouillon e-mail", "Rascunho de email", "邮件草稿", "メール下書き", "이메일 초안" },
        { "Task capture", "Tarea", "Aufgabe", "Tâche", "Tarefa", "任务创建", "タスク作成", "작업 생성" },
        { "Reply draft", "Borrador de respuesta", "Antwortentwurf", "Réponse", "Rascunho de resposta", "回复草稿", "返信下書き", "답장 초안" },
        { "Other input", "Otra entrada", "Andere Eingabe", "Autre", "Outra entrada", "其他输入", "その他", "기타 입력" },
    } };
    return QString::fromUtf8(titles[static_cast<std::size_t>(category)][static_cast<std::size_t>(language)]);
}

} // namespace venkal::voice_workflow_intent_category
