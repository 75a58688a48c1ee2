#include "connectors/tool-catalog/built_in_tool_texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace venkal::built_in_tools {
namespace {

using Policy = VoiceWorkflowActionSafetyPolicy;

BuiltInToolText row(const char* provider, const char* tool, const char* description, const char* schema, Policy policy)
{
    return BuiltInToolText { QString::fromLatin1(provider), QString::fromLatin1(tool), QString::fromLatin1(description),
        QString::fromLatin1(schema), policy };
}

} // namespace

const BuiltInToolText& flomoWebhook()
{
    static const BuiltInToolText text = row("flomo", "flomo.create_memo",
        "Flomo is a personal memo and thinking-capture app. Submit one durable memo through the user's Incoming Webhook. "
        "A successful HTTP response proves provider acceptance, not durable creation; preserve the user's language and "
        "meaning and never invent viewpoints.",
        R"({"type":"object","properties":{"content":{"type":"string","description":"Final memo content to submit to Flomo."}},"required":["content"]})",
        Policy::personalCapture);
    return text;
}

const QString& flomoMCPDescription()
{
    static const QString text = QStringLiteral(
        "Flomo is a personal memo and thinking-capture app. Create one durable memo through Flomo's official MCP. Remove "
        "spoken filler and routing commands such as 'write this to Flomo', preserve the user's language and meaning, "
        "append only grounded tags, and never invent implications or viewpoints.");
    return text;
}

const BuiltInToolText& obsidian()
{
    static const BuiltInToolText text = row("obsidian", "obsidian.create_note",
        "Obsidian is a local Markdown knowledge base. Create a new structured note in the configured vault. Use markdown "
        "with a concise title, cleaned spoken content, bullets when helpful, optional tags, and no routing commands such "
        "as 'save to Obsidian'. Create only; do not delete or modify existing notes.",
        R"({"type":"object","properties":{"title":{"type":"string","description":"Short note title."},"content":{"type":"string","description":"Markdown note body."},"tags":{"type":"string","description":"Optional comma-separated or space-separated markdown tags grounded in the transcript."},"aliases":{"type":"string","description":"Optional comma-separated aliases if explicitly present."}},"required":["content"]})",
        Policy::personalCapture);
    return text;
}

const BuiltInToolText& appleMail()
{
    static const BuiltInToolText text = row("apple_mail", "apple_mail.create_draft",
        "Create one new email draft in Apple Mail. Preserve body and subject. Leave To, Cc and Bcc empty for the user to "
        "address in Mail. Create only; never send, edit, or delete. Acceptance does not prove persisted storage.",
        R"({"type":"object","properties":{"body":{"type":"string"},"subject":{"type":"string"}},"required":["body"]})",
        Policy::workspaceCreate);
    return text;
}

const BuiltInToolText& appleNotes()
{
    static const BuiltInToolText text = row("apple_notes", "apple_notes.create_note",
        "Apple Notes is the local macOS notes app. Create one new personal note from spoken content. Extract a concise "
        "title, clean filler and routing commands, preserve the user's meaning and language, and use light structure "
        "only when it helps. Create only; do not edit or delete existing notes.",
        R"({"type":"object","properties":{"title":{"type":"string","description":"Short note title."},"content":{"type":"string","description":"Final note body in light Markdown. Keep the user's meaning and language; use sections or bullets when helpful."},"tags":{"type":"string","description":"Optional grounded hashtags for Apple Notes."}},"required":["title","content"]})",
        Policy::personalCapture);
    return text;
}

const BuiltInToolText& appleReminders()
{
    static const BuiltInToolText text = row("apple_reminders", "apple_reminders.create_reminder",
        "Apple Reminders is a local task/reminder app. Create one reminder from spoken content. Extract a short task "
        "title, optional notes, due_datetime or due_date, priority, and list_name when the user names a list. Create only.",
        R"({"type":"object","properties":{"title":{"type":"string","description":"Reminder title."},"notes":{"type":"string","description":"Optional reminder notes."},"due_datetime":{"type":"string","description":"Optional ISO-8601 due datetime with timezone."},"due_date":{"type":"string","description":"Optional ISO-8601 due date."},"priority":{"type":"string","description":"Optional Apple Reminders priority: 1 high, 5 medium, 9 low, 0 none."},"list_name":{"type":"string","description":"Optional reminder list name if explicitly requested."}},"required":["title"]})",
        Policy::personalCapture);
    return text;
}

const BuiltInToolText& appleCalendarWorkflow()
{
    static const BuiltInToolText text = row("apple_calendar", "apple_calendar.create_event",
        "Apple Calendar is the local calendar app. Create a calendar event from spoken content. Extract event title, "
        "start, end, location, and notes when present. start_date is mandatory and must be an ISO-8601 datetime with "
        "timezone resolved from the user's relative words and current temporal context. Ask for confirmation if the "
        "date or time is ambiguous; never guess from the current clock.",
        R"({"type":"object","properties":{"title":{"type":"string","description":"Event title."},"notes":{"type":"string","description":"Optional event notes."},"location":{"type":"string","description":"Optional location."},"start_date":{"type":"string","description":"Required ISO-8601 start datetime with timezone, for example 2026-05-16T09:00:00+08:00."},"end_date":{"type":"string","description":"Optional ISO-8601 end datetime with timezone."},"default_duration_minutes":{"type":"string","description":"Optional fallback duration in minutes when end_date is absent."},"alert_minutes":{"type":"string","description":"Optional alert minutes before start. Defaults to 15."}},"required":["title","start_date"]})",
        Policy::workspaceCreate);
    return text;
}

const BuiltInToolText& appleCalendarVoiceCommand()
{
    static const BuiltInToolText text = row("apple_calendar", "apple_calendar.create_event",
        "Apple Calendar creates one event in a grounded writable calendar. calendar_target_token, start_date, end_date, "
        "and time_zone are mandatory. The official device default is valid environment authority; never invent a "
        "duration or alarm.",
        "", Policy::workspaceCreate);
    return text;
}

const BuiltInToolText& things()
{
    static const BuiltInToolText text = row("things", "things.add_todo",
        "Things 3 is a Mac task manager. Create a to-do using the Things URL scheme. Extract a short title and optional "
        "notes. Create only.",
        R"({"type":"object","properties":{"title":{"type":"string","description":"To-do title."},"notes":{"type":"string","description":"Optional notes."},"when":{"type":"string","description":"Optional Things date expression such as today, tomorrow, evening, next monday."}},"required":["title"]})",
        Policy::personalCapture);
    return text;
}

const BuiltInToolText& todoist()
{
    static const BuiltInToolText text = row("todoist", "todoist.create_task",
        "Todoist is a task manager. Create a task using Todoist API. Extract a clear task title, optional description, "
        "due string, labels, and priority. Create only.",
        R"({"type":"object","properties":{"content":{"type":"string","description":"Task title/content."},"description":{"type":"string","description":"Optional task description."},"due_string":{"type":"string","description":"Optional natural language due date."},"priority":{"type":"string","description":"Optional priority 1-4."}},"required":["content"]})",
        Policy::workspaceCreate);
    return text;
}

const BuiltInToolText& notion()
{
    static const BuiltInToolText text = row("notion", "notion.create_page",
        "Notion is a workspace for pages, docs, tasks, and databases. Create one new page or database item inside the "
        "user's configured Venkal Inbox. Extract a concise title, Markdown body, grounded tags, and optional status/date "
        "only when stated. Create only; do not edit, delete, or publish existing content.",
        R"({"type":"object","properties":{"title":{"type":"string","description":"Short page or database item title."},"content":{"type":"string","description":"Clean page body in light Markdown."},"tags":{"type":"string","description":"Optional comma-separated grounded tags for Notion multi_select mapping."},"status":{"type":"string","description":"Optional status only if explicitly implied."},"date":{"type":"string","description":"Optional ISO-8601 date/datetime only if explicitly stated."}},"required":["title","content"]})",
        Policy::workspaceCreate);
    return text;
}

QString appleCalendarVoiceCommandSchema(const QStringList& targetTokens)
{
    const auto property = [](const char* description) {
        return QJsonObject { { QStringLiteral("type"), QStringLiteral("string") },
            { QStringLiteral("description"), QString::fromLatin1(description) } };
    };
    QJsonObject token = property("Opaque writable Calendar target token. The backend resolves this from an explicit target, "
                                 "validated preference, official device default, unique target, or closed choice.");
    token.insert(QStringLiteral("enum"), QJsonArray::fromStringList(targetTokens));
    const QJsonObject properties {
        { QStringLiteral("title"), property("Event title.") },
        { QStringLiteral("calendar_target_token"), token },
        { QStringLiteral("notes"), property("Optional event notes.") },
        { QStringLiteral("location"), property("Optional location.") },
        { QStringLiteral("start_date"), property("Required ISO-8601 start datetime with timezone.") },
        { QStringLiteral("end_date"), property("Required ISO-8601 end datetime with timezone.") },
        { QStringLiteral("time_zone"), property("Required IANA timezone grounded from the utterance or frozen device environment.") },
        { QStringLiteral("duration_minutes"), property("Explicit duration selected by the user when no end time was spoken.") },
        { QStringLiteral("alert_minutes"), property("Optional alert minutes, only when explicitly requested.") },
    };
    const QJsonObject schema { { QStringLiteral("type"), QStringLiteral("object") }, { QStringLiteral("properties"), properties },
        { QStringLiteral("required"),
            QJsonArray { QStringLiteral("title"), QStringLiteral("calendar_target_token"), QStringLiteral("start_date"),
                QStringLiteral("end_date"), QStringLiteral("time_zone") } } };
    // QJsonObject keeps its keys sorted, so its compact text is the sorted serialisation.
    return QString::fromUtf8(QJsonDocument(schema).toJson(QJsonDocument::Compact));
}

} // namespace venkal::built_in_tools
