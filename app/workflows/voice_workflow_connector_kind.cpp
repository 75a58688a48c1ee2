#include "app/workflows/voice_workflow_connector_kind.h"

#include "app/localization/character_classes.h"

#include "app/localization/interface_language.h"


#include <array>

namespace venkal {

namespace {

constexpr std::size_t kindCount = 12;

std::size_t position(VoiceWorkflowConnectorKind kind)
{
    return static_cast<std::size_t>(kind);
}

bool isIdentifierCharacter(char32_t codePoint)
{
    return isLetterMarkOrNumber(codePoint);
}

template <class Build> auto perKind(Build&& build)
{
    std::array<decltype(build(VoiceWorkflowConnectorKind::flomoMCP)), kindCount> table;
    for (const VoiceWorkflowConnectorKind kind : allCases<VoiceWorkflowConnectorKind>())
        table[position(kind)] = build(kind);
    return table;
}

QStringList listOf(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

QSet<QString> normalizedAliases(const QStringList& aliases)
{
    QSet<QString> set;
    for (const QString& alias : aliases) {
        const QString normalized = voiceWorkflowNormalizedIdentifier(alias);
        if (!normalized.isEmpty())
            set.insert(normalized);
    }
    return set;
}

QStringList sourceServerAliases(VoiceWorkflowConnectorKind kind)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::flomoMCP: return listOf({ "flomo", "flomo_mcp", "flomo_webhook" });
    case VoiceWorkflowConnectorKind::obsidianVault: return listOf({ "obsidian", "obsidian_vault" });
    case VoiceWorkflowConnectorKind::appleMail: return listOf({ "apple_mail", "apple mail" });
    case VoiceWorkflowConnectorKind::appleNotes: return listOf({ "apple_notes", "apple_note", "notes", "note" });
    case VoiceWorkflowConnectorKind::appleReminders:
        return listOf({ "apple_reminders", "apple_reminder", "reminders", "reminder" });
    case VoiceWorkflowConnectorKind::appleCalendar: return listOf({ "apple_calendar", "calendar", "ical" });
    case VoiceWorkflowConnectorKind::thingsURLScheme: return listOf({ "things", "things3", "things_3", "things_url_scheme" });
    case VoiceWorkflowConnectorKind::todoistAPI: return listOf({ "todoist", "todoist_api" });
    case VoiceWorkflowConnectorKind::notionAPI: return listOf({ "notion", "notion_api" });
    case VoiceWorkflowConnectorKind::gmailAPI: return listOf({ "gmail", "gmail_api", "google_mail" });
    case VoiceWorkflowConnectorKind::googleCalendarAPI: return listOf({ "google_calendar", "google_calendar_api", "gcal" });
    case VoiceWorkflowConnectorKind::remoteMCP: return listOf({ "remote_mcp" });
    }
    return {};
}

QStringList toolNames(VoiceWorkflowConnectorKind kind)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::flomoMCP: return listOf({ "memo_create", "flomo.create_memo" });
    case VoiceWorkflowConnectorKind::obsidianVault: return listOf({ "obsidian.create_note", "obsidian.append_note" });
    case VoiceWorkflowConnectorKind::appleMail: return listOf({ "apple_mail.create_draft" });
    case VoiceWorkflowConnectorKind::appleNotes: return listOf({ "apple_notes.create_note" });
    case VoiceWorkflowConnectorKind::appleReminders: return listOf({ "apple_reminders.create_reminder" });
    case VoiceWorkflowConnectorKind::appleCalendar: return listOf({ "apple_calendar.create_event" });
    case VoiceWorkflowConnectorKind::thingsURLScheme: return listOf({ "things.add_todo" });
    case VoiceWorkflowConnectorKind::todoistAPI: return listOf({ "todoist.create_task" });
    case VoiceWorkflowConnectorKind::notionAPI: return listOf({ "notion.create_page" });
    case VoiceWorkflowConnectorKind::gmailAPI: return listOf({ "gmail.create_draft" });
    case VoiceWorkflowConnectorKind::googleCalendarAPI: return listOf({ "google_calendar.create_event" });
    case VoiceWorkflowConnectorKind::remoteMCP: return listOf({ "remote_mcp.create" });
    }
    return {};
}

} // namespace

JsonResult<VoiceWorkflowConnectorKind> decodeVoiceWorkflowConnectorKind(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(text, json::readString(value, path));
    if (const auto kind = fromRawValue<VoiceWorkflowConnectorKind>(text))
        return *kind;
    if (text == QLatin1String("flomo_webhook"))
        return VoiceWorkflowConnectorKind::flomoMCP;
    return Unexpected { json::dataCorrupted(path, QStringLiteral("Unsupported connector kind: ") + text) };
}

QString voiceWorkflowTitle(VoiceWorkflowConnectorKind kind, InterfaceLanguage language)
{
    // Columns in the order of InterfaceLanguage: English, Spanish, German, French, Portuguese,
    // Chinese, Japanese, Korean. Mail goes to the Drafts folder, notes to the desktop's notes
    // application, reminders to the task lists and events to the calendar of the desktop's data
    // server: those four are named as the home page names them.
    static const std::array<std::array<const char*, 8>, kindCount> titles { {
        { "Flomo", "Flomo", "Flomo", "Flomo", "Flomo", "Flomo", "Flomo", "Flomo" },
        { "Obsidian Vault", "Vault de Obsidian", "Obsidian Vault", "Vault Obsidian", "Vault do Obsidian", "Obsidian Vault",
            "Obsidian Vault", "Obsidian Vault" },
        { "Mail drafts", "Borradores de correo", "E-Mail-Entwürfe", "Brouillons d’e-mail", "Rascunhos de e-mail", "邮件草稿",
            "メールの下書き", "메일 임시 보관함" },
        { "Notes", "Notas", "Notizen", "Notes", "Notas", "笔记", "メモ", "메모" },
        { "Tasks", "Tareas", "Aufgaben", "Tâches", "Tarefas", "任务", "タスク", "할 일" },
        { "Calendar", "Calendario", "Kalender", "Calendrier", "Calendário", "日历", "カレンダー", "캘린더" },
        { "Things 3", "Things 3", "Things 3", "Things 3", "Things 3", "Things 3", "Things 3", "Things 3" },
        { "Todoist API", "Todoist API", "Todoist API", "Todoist API", "Todoist API", "Todoist API", "Todoist API",
            "Todoist API" },
        { "Notion", "Notion", "Notion", "Notion", "Notion", "Notion", "Notion", "Notion" },
        { "Gmail", "Gmail", "Gmail", "Gmail", "Gmail", "Gmail", "Gmail", "Gmail" },
        { "Google Calendar", "Google Calendar", "Google Calendar", "Google Calendar", "Google Calendar", "Google Calendar",
            "Google Calendar", "Google Calendar" },
        { "Remote MCP", "Remote MCP", "Remote MCP", "Remote MCP", "Remote MCP", "Remote MCP", "Remote MCP", "Remote MCP" },
    } };
    return QString::fromUtf8(titles[position(kind)][static_cast<std::size_t>(language)]);
}

ConnectedAppID connectedAppID(VoiceWorkflowConnectorKind kind)
{
    return static_cast<ConnectedAppID>(position(kind));
}

ConnectedAppTransportKind voiceWorkflowDefaultConnectedAppTransport(VoiceWorkflowConnectorKind kind)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::flomoMCP:
    case VoiceWorkflowConnectorKind::remoteMCP:
        return ConnectedAppTransportKind::mcp;
    case VoiceWorkflowConnectorKind::obsidianVault:
        return ConnectedAppTransportKind::localFile;
    case VoiceWorkflowConnectorKind::appleMail:
    case VoiceWorkflowConnectorKind::appleNotes:
    case VoiceWorkflowConnectorKind::appleReminders:
    case VoiceWorkflowConnectorKind::appleCalendar:
    case VoiceWorkflowConnectorKind::thingsURLScheme:
        return ConnectedAppTransportKind::nativeAPI;
    case VoiceWorkflowConnectorKind::todoistAPI:
    case VoiceWorkflowConnectorKind::notionAPI:
    case VoiceWorkflowConnectorKind::gmailAPI:
    case VoiceWorkflowConnectorKind::googleCalendarAPI:
        return ConnectedAppTransportKind::oauthAPI;
    }
    return ConnectedAppTransportKind::mcp;
}

QString voiceWorkflowNormalizedIdentifier(const QString& text)
{
    const QString lowered = text.trimmed().toLower();
    QString result;
    result.reserve(lowered.size());
    bool pendingSeparator = false;
    for (qsizetype i = 0; i < lowered.size(); ++i) {
        char32_t codePoint = lowered.at(i).unicode();
        if (QChar::isHighSurrogate(codePoint) && i + 1 < lowered.size() && lowered.at(i + 1).isLowSurrogate())
        {
            codePoint = QChar::surrogateToUcs4(lowered.at(i), lowered.at(i + 1));
            ++i;
        }
        if (!isIdentifierCharacter(codePoint)) {
            pendingSeparator = !result.isEmpty();
            continue;
        }
        if (pendingSeparator)
            result.append(QLatin1Char('_'));
        pendingSeparator = false;
        if (QChar::requiresSurrogates(codePoint)) {
            result.append(QChar::highSurrogate(codePoint));
            result.append(QChar::lowSurrogate(codePoint));
        } else {
            result.append(QChar(char16_t(codePoint)));
        }
    }
    return result;
}

const QSet<QString>& voiceWorkflowServerAliases(VoiceWorkflowConnectorKind kind)
{
    static const auto table = perKind([](VoiceWorkflowConnectorKind k) { return normalizedAliases(sourceServerAliases(k)); });
    return table[position(kind)];
}

const QStringList& voiceWorkflowToolNames(VoiceWorkflowConnectorKind kind)
{
    static const auto table = perKind([](VoiceWorkflowConnectorKind k) { return toolNames(k); });
    return table[position(kind)];
}

const QStringList& voiceWorkflowToolServerAliases(VoiceWorkflowConnectorKind kind)
{
    static const auto table = perKind([](VoiceWorkflowConnectorKind k) {
        // The prefix of the kind's built-in tool names: the raw value for every kind but three.
        switch (k) {
        case VoiceWorkflowConnectorKind::flomoMCP: return listOf({ "flomo" });
        case VoiceWorkflowConnectorKind::obsidianVault: return listOf({ "obsidian" });
        case VoiceWorkflowConnectorKind::thingsURLScheme: return listOf({ "things" });
        case VoiceWorkflowConnectorKind::todoistAPI: return listOf({ "todoist" });
        case VoiceWorkflowConnectorKind::notionAPI: return listOf({ "notion" });
        case VoiceWorkflowConnectorKind::gmailAPI: return listOf({ "gmail" });
        case VoiceWorkflowConnectorKind::googleCalendarAPI: return listOf({ "google_calendar" });
        default: return QStringList { rawValue(k) };
        }
    });
    return table[position(kind)];
}

std::optional<VoiceWorkflowConnectorKind> voiceWorkflowKindForToolName(const QString& toolName)
{
    const QString name = toolName.trimmed().toLower();
    if (name.isEmpty())
        return std::nullopt;
    for (const VoiceWorkflowConnectorKind kind : allCases<VoiceWorkflowConnectorKind>()) {
        if (voiceWorkflowToolNames(kind).contains(name))
            return kind;
    }
    const QStringList pieces = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    // Split at the first "." only: with a leading "." skipped, the first piece is the prefix.
    const qsizetype start = name.indexOf(pieces.first());
    const qsizetype dot = name.indexOf(QLatin1Char('.'), start);
    const QString prefix = voiceWorkflowNormalizedIdentifier(dot < 0 ? name.mid(start) : name.mid(start, dot - start));
    static const auto prefixes = perKind([](VoiceWorkflowConnectorKind k) { return normalizedAliases(voiceWorkflowToolServerAliases(k)); });
    for (const VoiceWorkflowConnectorKind kind : allCases<VoiceWorkflowConnectorKind>()) {
        if (prefixes[position(kind)].contains(prefix))
            return kind;
    }
    return std::nullopt;
}

} // namespace venkal
