#include "app/home/home_workflow_destination.h"

#include "app/localization/interface_language.h"

#include <array>

namespace venkal::home_workflow_destination {

QString title(HomeWorkflowDestination destination, InterfaceLanguage language)
{
    // Columns in the order of InterfaceLanguage: English, Spanish, German, French, Portuguese,
    // Chinese, Japanese, Korean. Mail goes to the Drafts folder, notes to the desktop's notes
    // application, reminders to the task lists and events to the calendar of the desktop's
    // data server.
    static const std::array<std::array<const char*, 8>, 12> titles { {
        { "Flomo", "Flomo", "Flomo", "Flomo", "Flomo", "Flomo", "Flomo", "Flomo" },
        { "Obsidian", "Obsidian", "Obsidian", "Obsidian", "Obsidian", "Obsidian", "Obsidian", "Obsidian" },
        { "Mail drafts", "Borradores de correo", "E-Mail-Entwürfe", "Brouillons d’e-mail", "Rascunhos de e-mail",
            "邮件草稿", "メールの下書き", "메일 임시 보관함" },
        { "Notes", "Notas", "Notizen", "Notes", "Notas", "笔记", "メモ", "메모" },
        { "Tasks", "Tareas", "Aufgaben", "Tâches", "Tarefas", "任务", "タスク", "할 일" },
        { "Calendar", "Calendario", "Kalender", "Calendrier", "Calendário", "日历", "カレンダー", "캘린더" },
        { "Things 3", "Things 3", "Things 3", "Things 3", "Things 3", "Things 3", "Things 3", "Things 3" },
        { "Todoist", "Todoist", "Todoist", "Todoist", "Todoist", "Todoist", "Todoist", "Todoist" },
        { "Notion", "Notion", "Notion", "Notion", "Notion", "Notion", "Notion", "Notion" },
        { "Gmail", "Gmail", "Gmail", "Gmail", "Gmail", "Gmail", "Gmail", "Gmail" },
        { "Google Calendar", "Google Calendar", "Google Calendar", "Google Calendar", "Google Calendar",
            "Google Calendar", "Google Calendar", "Google Calendar" },
        { "Connected app", "App conectada", "Verbundene App", "App connectée", "App conectada", "已写入应用",
            "接続先アプリ", "연결된 앱" },
    } };
    return QString::fromUtf8(titles[static_cast<std::size_t>(destination)][static_cast<std::size_t>(language)]);
}

} // namespace venkal::home_workflow_destination
