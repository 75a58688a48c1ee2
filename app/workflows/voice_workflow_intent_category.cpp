#include "app/workflows/voice_workflow_intent_category.h"

#include "app/localization/interface_language.h"

#include <array>

namespace venkal::voice_workflow_intent_category {

QString title(VoiceWorkflowIntentCategory category, InterfaceLanguage language)
{
    // Columns in the order of InterfaceLanguage: English, Spanish, German, French, Portuguese,
    // Chinese, Japanese, Korean.
    static const std::array<std::array<const char*, 8>, 5> titles { {
        { "Capture note", "Capturar nota", "Notiz erfassen", "Capturer une note", "Capturar nota", "记录笔记",
            "メモを記録", "메모 기록" },
        { "Email draft", "Borrador de correo", "E-Mail-Entwurf", "Brouillon d’e-mail", "Rascunho de e-mail", "邮件草稿",
            "メールの下書き", "이메일 초안" },
        { "Task capture", "Captura de tarea", "Aufgabe erfassen", "Capture de tâche", "Captura de tarefa", "记录任务",
            "タスクを記録", "할 일 기록" },
        { "Reply draft", "Borrador de respuesta", "Antwortentwurf", "Brouillon de réponse", "Rascunho de resposta",
            "回复草稿", "返信の下書き", "답장 초안" },
        { "Other input", "Otra entrada", "Andere Eingabe", "Autre saisie", "Outra entrada", "其他输入", "その他の入力",
            "기타 입력" },
    } };
    return QString::fromUtf8(titles[static_cast<std::size_t>(category)][static_cast<std::size_t>(language)]);
}

} // namespace venkal::voice_workflow_intent_category
