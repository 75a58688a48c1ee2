#include "voice-workflows/clarification/voice_workflow_plan_step_presentation.h"

#include "account/backend/exchange/backend_value_readers.h"
#include "app/localization/interface_locale.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-workflows/clarification/voice_workflow_capability_family.h"
#include "voice-workflows/connectors/voice_workflow_connector_match.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_field_clarification.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"
#include "voice-workflows/plan/voice_workflow_text_measure.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <array>
#include <initializer_list>
#include <utility>

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;

constexpr qsizetype kPrimaryTextLength = 64;
constexpr qsizetype kPreviewLength = 96;

QString pair(InterfaceLanguage language, const char* chinese, const char* english)
{
    return interface_language::localized(language, QString::fromUtf8(chinese), QString::fromUtf8(english));
}

QString trimmedText(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

// Line feeds and carriage returns as spaces, trimmed, the first `limit` user-perceived characters.
QString oneLine(QString text, qsizetype limit)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return leadingGraphemes(text.trimmed(), limit);
}

QString normalizedKey(const QString& key)
{
    QString normalized = key.toLower();
    normalized.remove(QLatin1Char('_')).remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    return normalized;
}

QStringList aliases(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list.append(QString::fromLatin1(name));
    return list;
}

const QStringList& timeStartAliases()
{
    static const QStringList list
        = aliases({ "start_date", "startDate", "start", "starts_at", "startsAt", "start_time", "startTime" });
    return list;
}

const QStringList& timeEndAliases()
{
    static const QStringList list = aliases({ "end_date", "endDate", "end", "ends_at", "endsAt", "end_time", "endTime" });
    return list;
}

const QStringList& dueAliases()
{
    static const QStringList list = aliases(
        { "due_datetime", "dueDateTime", "due_date", "dueDate", "due", "due_string", "dueString", "when" });
    return list;
}

const QStringList& recipientAliases()
{
    static const QStringList list = aliases({ "to", "recipient", "recipients", "email", "to_email", "toEmail" });
    return list;
}

const QStringList& previewFallbackAliases()
{
    static const QStringList list = aliases({ "content", "body", "text", "message", "notes", "description" });
    return list;
}

const QStringList& primaryTextAliases(const QString& kind)
{
    static const QStringList email = aliases({ "subject", "title", "name", "summary" });
    static const QStringList reply = aliases({ "subject", "title", "message", "body", "content", "text" });
    static const QStringList named = aliases({ "title", "name", "summary", "subject" });
    static const QStringList other = aliases(
        { "title", "name", "summary", "subject", "content", "body", "text", "message", "notes", "description" });
    if (kind == QLatin1String("create_email_draft"))
        return email;
    if (kind == QLatin1String("create_reply_draft"))
        return reply;
    if (kind == QLatin1String("create_calendar_event") || kind == QLatin1String("create_reminder")
        || kind == QLatin1String("create_task") || kind == QLatin1String("create_page"))
        return named;
    return other;
}

// Apple's medium date style has no Qt counterpart: the locale's long date without its weekday
// and with the month abbreviated ("Jan 2, 2026", "2026年1月2日").
QString mediumDate(const QDateTime& instant, const QLocale& locale)
{
    return locale.toString(instant.toLocalTime().date(), interface_language::mediumDateFormat(locale));
}

QString shortTime(const QDateTime& instant, const QLocale& locale)
{
    return locale.toString(instant.toLocalTime().time(), interface_language::timeFormat(locale, false));
}

} // namespace

QString voiceWorkflowDestinationName(const VoiceWorkflowCandidate& candidate, const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    if (const std::optional<VoiceWorkflowConnectorConfig> connector = VoiceWorkflowConnectorMatch::preferredConnector(candidate, connectors))
        return connector->effectiveDisplayName();
    if (!candidate.serverName.trimmed().isEmpty())
        return candidate.serverName;
    return candidate.displayName;
}

QString voiceWorkflowPlanCleanDisplayName(const QString& name)
{
    const qsizetype dot = name.indexOf(QStringLiteral("·"));
    const QString head = (dot < 0 ? name : name.left(dot)).trimmed();
    if (head.isEmpty() || head.contains(QLatin1Char('.')) || head.contains(QLatin1Char('_')))
        return {};
    return head;
}

QString voiceWorkflowPlanMissingCapabilityName(const QString& capability, InterfaceLanguage language)
{
    const std::optional<VoiceWorkflowCapabilityFamily> family = voiceWorkflowCapabilityFamily(capability);
    if (!family)
        return capability.trimmed();
    switch (*family) {
    case VoiceWorkflowCapabilityFamily::calendar: return pair(language, "日历", "Calendar");
    case VoiceWorkflowCapabilityFamily::reminders: return pair(language, "提醒事项", "Reminders");
    case VoiceWorkflowCapabilityFamily::email: return pair(language, "邮箱", "Email");
    case VoiceWorkflowCapabilityFamily::notes: return pair(language, "笔记 App", "Notes app");
    case VoiceWorkflowCapabilityFamily::tasks: return pair(language, "任务 App", "Task app");
    }
    return capability.trimmed();
}

QString voiceWorkflowPlanStepAppName(
    const VoiceWorkflowPlanStep& step, const QList<VoiceWorkflowConnectorConfig>& connectors, InterfaceLanguage language)
{
    if (const std::optional<VoiceWorkflowCandidate> candidate = step.legacyCandidate()) {
        const QString name = voiceWorkflowPlanCleanDisplayName(voiceWorkflowDestinationName(*candidate, connectors));
        if (!name.isEmpty())
            return name;
    }
    for (const QString& name : { step.target.serverName, step.target.displayName }) {
        const QString cleaned = voiceWorkflowPlanCleanDisplayName(name);
        if (!cleaned.isEmpty())
            return cleaned;
    }
    const QString capability = trimmedText(step.missingCapability);
    if (!capability.isEmpty())
        return voiceWorkflowPlanMissingCapabilityName(capability, language);
    return pair(language, "未配置 App", "Unconfigured app");
}

QString voiceWorkflowPlanStepActionTitle(const VoiceWorkflowPlanStep& step, InterfaceLanguage language)
{
    static const std::array<std::pair<const char*, Row>, 8> fixed { {
        { "create_calendar_event", { "Create event", "Crear evento", "Termin erstellen", "Créer un événement",
                                       "Criar evento", "创建日程", "予定を作成", "일정 만들기" } },
        { "create_reminder", { "Create reminder", "Crear recordatorio", "Erinnerung erstellen", "Créer un rappel",
                                 "Criar lembrete", "创建提醒", "リマインダーを作成", "미리 알림 만들기" } },
        { "create_task", { "Create task", "Crear tarea", "Aufgabe erstellen", "Créer une tâche", "Criar tarefa",
                             "创建任务", "タスクを作成", "작업 만들기" } },
        { "create_email_draft", { "Draft email", "Redactar correo", "E-Mail entwerfen", "Rédiger un e-mail",
                                    "Redigir e-mail", "写邮件草稿", "メールの下書き", "이메일 초안 작성" } },
        { "create_reply_draft", { "Draft reply", "Redactar respuesta", "Antwort entwerfen", "Rédiger une réponse",
                                    "Redigir resposta", "写回复草稿", "返信の下書き", "답장 초안 작성" } },
        { "create_page", { "Create page", "Crear página", "Seite erstellen", "Créer une page", "Criar página",
                             "创建页面", "ページを作成", "페이지 만들기" } },
        { "create_note", { "Create note", "Crear nota", "Notiz erstellen", "Créer une note", "Criar nota", "创建笔记",
                             "メモを作成", "메모 만들기" } },
        { "create_memo", { "Create memo", "Crear apunte", "Vermerk erstellen", "Créer un mémo", "Criar registro",
                             "创建记录", "記録を作成", "기록 만들기" } },
    } };
    for (const auto& [kind, row] : fixed) {
        if (step.kind == QLatin1String(kind))
            return interface_language::textInRow(language, row);
    }
    return pair(language, "准备执行动作", "Action to run");
}

std::optional<QString> voiceWorkflowPlanStepPrimaryText(const VoiceWorkflowPlanStep& step)
{
    QString text = voiceWorkflowPlanStepFieldValue(step, primaryTextAliases(step.kind)).value_or(QString());
    if (text.isEmpty())
        text = step.sanitizedContentPreview().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    text = oneLine(text, kPrimaryTextLength);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString voiceWorkflowPlanStepTitle(const VoiceWorkflowPlanStep& step, InterfaceLanguage language)
{
    const QString action = voiceWorkflowPlanStepActionTitle(step, language);
    const std::optional<QString> primary = voiceWorkflowPlanStepPrimaryText(step);
    if (!primary)
        return action;
    return action + QStringLiteral(": ") + *primary;
}

QString voiceWorkflowPlanStepPreview(const VoiceWorkflowPlanStep& step)
{
    QString text = step.sanitizedContentPreview().trimmed();
    if (text.isEmpty())
        text = voiceWorkflowPlanStepFieldValue(step, previewFallbackAliases()).value_or(QString());
    return oneLine(text, kPreviewLength);
}

QString voiceWorkflowPlanStepBadge(const VoiceWorkflowPlanStep& step, InterfaceLanguage language)
{
    if (step.status == VoiceWorkflowPlanStepStatus::blocked)
        return pair(language, "待配置", "Needs setup");
    if (step.needsClarification)
        return pair(language, "待补充", "Needs info");
    if (step.requiresConfirmation)
        return pair(language, "待确认", "Review");
    const QString& kind = step.kind;
    if (kind == QLatin1String("create_calendar_event"))
        return pair(language, "日程", "Event");
    if (kind == QLatin1String("create_reminder"))
        return pair(language, "提醒", "Reminder");
    if (kind == QLatin1String("create_task"))
        return pair(language, "任务", "Task");
    if (kind == QLatin1String("create_email_draft"))
        return pair(language, "邮件草稿", "Email draft");
    if (kind == QLatin1String("create_reply_draft"))
        return pair(language, "回复草稿", "Reply draft");
    if (kind == QLatin1String("create_page"))
        return pair(language, "页面", "Page");
    if (kind == QLatin1String("create_note"))
        return pair(language, "笔记", "Note");
    if (kind == QLatin1String("create_memo"))
        return pair(language, "记录", "Memo");
    return pair(language, "动作", "Action");
}

std::optional<QString> voiceWorkflowPlanStepTimeText(const VoiceWorkflowPlanStep& step, InterfaceLanguage language)
{
    if (const std::optional<QString> start = voiceWorkflowPlanStepFieldValue(step, timeStartAliases())) {
        const std::optional<QString> end = voiceWorkflowPlanStepFieldValue(step, timeEndAliases());
        const QString body = end ? voiceWorkflowPlanFormattedDateRange(*start, *end, language) : voiceWorkflowPlanFormattedDateValue(*start, language);
        return interface_language::localized(language, QStringLiteral("时间：") + body, QStringLiteral("Time: ") + body);
    }
    if (step.clarification && step.clarification->field == QLatin1String("start_date")) {
        const QString resolvedStart = trimmedText(step.clarification->resolvedStartTime);
        if (!resolvedStart.isEmpty()) {
            const QString resolvedEnd = trimmedText(step.clarification->resolvedEndTime);
            const QString body = resolvedEnd.isEmpty() ? resolvedStart : resolvedStart + QStringLiteral("–") + resolvedEnd;
            // "{0}" is the time, or the two times joined by an en dash.
            static constexpr Row dateNeeded { "Time: {0} (date needed)", "Hora: {0} (falta la fecha)",
                "Zeit: {0} (Datum fehlt)", "Heure : {0} (date à préciser)", "Horário: {0} (falta a data)",
                "时间：{0}（日期待补充）", "時間：{0}（日付が必要）", "시간: {0} (날짜 필요)" };
            QString text = interface_language::textInRow(language, dateNeeded);
            return text.replace(QLatin1String("{0}"), body);
        }
    }
    if (const std::optional<QString> due = voiceWorkflowPlanStepFieldValue(step, dueAliases())) {
        const QString body = voiceWorkflowPlanFormattedDateValue(*due, language);
        return interface_language::localized(language, QStringLiteral("时间：") + body, QStringLiteral("Time: ") + body);
    }
    return std::nullopt;
}

std::optional<QString> voiceWorkflowPlanStepRecipientText(const VoiceWorkflowPlanStep& step, InterfaceLanguage language)
{
    const std::optional<QString> recipient = voiceWorkflowPlanStepFieldValue(step, recipientAliases());
    if (!recipient)
        return std::nullopt;
    return interface_language::localized(language, QStringLiteral("收件人：") + *recipient, QStringLiteral("To: ") + *recipient);
}

std::optional<QString> voiceWorkflowPlanStepStatusText(const VoiceWorkflowPlanStep& step, InterfaceLanguage language)
{
    if (step.status == VoiceWorkflowPlanStepStatus::blocked) {
        const QString capability = trimmedText(step.missingCapability);
        if (capability.isEmpty())
            return pair(language, "需要先完成设置", "Setup required");
        const QString name = voiceWorkflowPlanMissingCapabilityName(capability, language);
        return interface_language::localized(language, QStringLiteral("需要启用 ") + name, QStringLiteral("Enable ") + name);
    }
    if (step.needsClarification)
        return pair(language, "需要补充信息", "Needs more info");
    if (step.requiresConfirmation)
        return pair(language, "请确认后执行", "Review before running");
    return std::nullopt;
}

QStringList voiceWorkflowPlanStepSubtitleParts(const VoiceWorkflowPlanStep& step, const QString& appName, InterfaceLanguage language)
{
    QStringList parts;
    if (!appName.isEmpty())
        parts.append(appName);
    for (const std::optional<QString>& part : { voiceWorkflowPlanStepTimeText(step, language),
             voiceWorkflowPlanStepRecipientText(step, language), voiceWorkflowPlanStepStatusText(step, language) }) {
        if (part)
            parts.append(*part);
    }
    return parts;
}

QMap<QString, QString> voiceWorkflowPlanNormalizedFields(const VoiceWorkflowPlanStep& step)
{
    QMap<QString, QString> normalized;
    for (const QMap<QString, QString>* source : { &step.arguments, &step.fields }) {
        for (auto entry = source->cbegin(); entry != source->cend(); ++entry) {
            const QString key = normalizedKey(entry.key());
            const QString value = entry.value().trimmed();
            if (!key.isEmpty() && !value.isEmpty())
                normalized.insert(key, value);
        }
    }
    return normalized;
}

std::optional<QString> voiceWorkflowPlanStepFieldValue(const VoiceWorkflowPlanStep& step, const QStringList& aliases)
{
    const QMap<QString, QString> fields = voiceWorkflowPlanNormalizedFields(step);
    for (const QString& alias : aliases) {
        const QString value = fields.value(normalizedKey(alias));
        if (!value.isEmpty())
            return value;
    }
    return std::nullopt;
}

std::optional<QDateTime> voiceWorkflowPlanDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (std::optional<QDateTime> instant = firebaseDate(trimmed, RFC3339Fractions::allowed))
        return instant;
    // A plain date: exactly four, two and two digits, read as the start of that local day.
    static const QRegularExpression plainDate(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!plainDate.match(trimmed).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date.startOfDay();
}

QString voiceWorkflowPlanFormattedDateValue(const QString& text, InterfaceLanguage language)
{
    const std::optional<QDateTime> instant = voiceWorkflowPlanDate(text);
    if (!instant)
        return text;
    const QLocale locale = interface_language::displayLocale(language);
    if (!text.contains(QLatin1Char(':')))
        return mediumDate(*instant, locale);
    return mediumDate(*instant, locale) + QLatin1Char(' ') + shortTime(*instant, locale);
}

QString voiceWorkflowPlanFormattedDateRange(const QString& start, const QString& end, InterfaceLanguage language)
{
    const std::optional<QDateTime> from = voiceWorkflowPlanDate(start);
    const std::optional<QDateTime> to = voiceWorkflowPlanDate(end);
    if (from && to && from->toLocalTime().date() == to->toLocalTime().date()) {
        const QLocale locale = interface_language::displayLocale(language);
        return mediumDate(*from, locale) + QLatin1Char(' ') + shortTime(*from, locale) + QStringLiteral(" - ") + shortTime(*to, locale);
    }
    return voiceWorkflowPlanFormattedDateValue(start, language) + QStringLiteral(" - ") + voiceWorkflowPlanFormattedDateValue(end, language);
}

} // namespace venkal
