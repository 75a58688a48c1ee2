#include "voice-workflows/plan/voice_workflow_vocabularies.h"

#include "app/localization/interface_language.h"

#include <array>

namespace venkal {

namespace {

// Columns in the order of InterfaceLanguage: English, Spanish, German, French, Portuguese,
// Chinese, Japanese, Korean.
template <std::size_t N>
QString titleIn(const std::array<std::array<const char*, 8>, N>& titles, std::size_t row, InterfaceLanguage language)
{
    return QString::fromUtf8(titles[row][static_cast<std::size_t>(language)]);
}

} // namespace

QString voiceWorkflowTitle(VoiceWorkflowActionMode mode, InterfaceLanguage language)
{
    static const std::array<std::array<const char*, 8>, 6> titles { {
        { "Transcribe", "Transcribir", "Transkribieren", "Transcrire", "Transcrever", "原样转录", "文字起こし", "전사" },
        { "Clean up", "Pulir", "Bereinigen", "Nettoyer", "Ajustar", "轻度整理", "軽く整える", "가볍게 정리" },
        { "Rewrite", "Reescribir", "Umschreiben", "Réécrire", "Reescrever", "重新写作", "書き直し", "다시 쓰기" },
        { "Structure", "Estructurar", "Strukturieren", "Structurer", "Estruturar", "结构化", "構造化", "구조화" },
        { "Draft", "Borrador", "Entwurf", "Brouillon", "Rascunho", "草拟", "下書き", "초안" },
        { "Task", "Tarea", "Aufgabe", "Tâche", "Tarefa", "提取任务", "タスク化", "작업 추출" },
    } };
    return titleIn(titles, static_cast<std::size_t>(mode), language);
}

QString voiceWorkflowTitle(VoiceWorkflowFormatProfile profile, InterfaceLanguage language)
{
    static const std::array<std::array<const char*, 8>, 8> titles { {
        { "Plain text", "Texto plano", "Nur Text", "Texte brut", "Texto simples", "纯文本", "プレーンテキスト", "일반 텍스트" },
        { "Flomo memo", "Memo de Flomo", "Flomo-Notiz", "Mémo Flomo", "Memo do Flomo", "Flomo 备忘录", "Flomo メモ", "Flomo 메모" },
        { "Email draft", "Borrador de email", "E-Mail-Entwurf", "Brouillon e-mail", "Rascunho de email", "邮件草稿", "メール下書き", "이메일 초안" },
        { "Notion page", "Página de Notion", "Notion-Seite", "Page Notion", "Página do Notion", "Notion 页面", "Notion ページ", "Notion 페이지" },
        { "Obsidian note", "Nota de Obsidian", "Obsidian-Notiz", "Note Obsidian", "Nota do Obsidian", "Obsidian 笔记", "Obsidian ノート", "Obsidian 노트" },
        { "Blog post", "Artículo", "Blogbeitrag", "Article", "Artigo", "文章结构", "ブログ記事", "블로그 글" },
        { "Task", "Tarea", "Aufgabe", "Tâche", "Tarefa", "任务", "タスク", "작업" },
        { "MCP", "MCP", "MCP", "MCP", "MCP", "MCP", "MCP", "MCP" },
    } };
    return titleIn(titles, static_cast<std::size_t>(profile), language);
}

QString voiceWorkflowTitle(VoiceWorkflowActionSafetyPolicy policy, InterfaceLanguage language)
{
    static const std::array<std::array<const char*, 8>, 4> titles { {
        { "Personal capture", "Captura personal", "Persönlich", "Capture perso", "Captura pessoal", "个人记录", "個人メモ", "개인 기록" },
        { "Workspace create", "Workspace", "Workspace", "Espace de travail", "Workspace", "工作区创建", "ワークスペース作成", "워크스페이스 생성" },
        { "Communication draft", "Borrador", "Kommunikationsentwurf", "Brouillon", "Rascunho", "沟通草稿", "コミュニケーション下書き", "커뮤니케이션 초안" },
        { "Unknown external action", "Acción desconocida", "Unbekannte Aktion", "Action inconnue", "Ação desconhecida", "未知外部操作", "不明な外部操作", "알 수 없는 외부 작업" },
    } };
    return titleIn(titles, static_cast<std::size_t>(policy), language);
}

QString voiceWorkflowTitle(VoiceWorkflowIntentCategory category, InterfaceLanguage language)
{
    return voice_workflow_intent_category::title(category, language);
}

VoiceWorkflowOperationDefaults VoiceWorkflowOperationDefaults::forKind(const QString& kind)
{
    using I = VoiceWorkflowIntentCategory;
    using M = VoiceWorkflowActionMode;
    using F = VoiceWorkflowFormatProfile;
    struct Row {
        const char* kind;
        VoiceWorkflowOperationDefaults defaults;
    };
    static const std::array<Row, 8> rows { {
        { "create_email_draft", { I::emailDraft, M::draft, F::emailDraft } },
        { "create_reply_draft", { I::reply, M::draft, F::emailDraft } },
        { "create_task", { I::task, M::taskExtract, F::taskItem } },
        { "create_reminder", { I::task, M::taskExtract, F::taskItem } },
        { "create_calendar_event", { I::task, M::taskExtract, F::taskItem } },
        { "create_memo", { I::note, M::cleanUp, F::flomoMemo } },
        { "create_note", { I::note, M::cleanUp, F::plainText } },
        { "create_page", { I::note, M::structure, F::notionPage } },
    } };
    for (const Row& row : rows) {
        if (kind == QLatin1String(row.kind))
            return row.defaults;
    }
    return {};
}

} // namespace venkal
