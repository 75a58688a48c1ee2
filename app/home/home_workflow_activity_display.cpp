#include "app/home/home_workflow_activity_display.h"

#include "app/localization/interface_language.h"
#include "platform/system/files/plain_stored_text.h"

#include <QRegularExpression>
#include <QSet>

#include <array>

namespace venkal {

namespace {

QString collapsedWhiteSpace(const QString& text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString collapsed = text;
    collapsed.replace(whiteSpace, QStringLiteral(" "));
    return collapsed;
}

// White space collapsed, trimmed of white space and punctuation, lower-cased.
QString normalizedActionText(const QString& text)
{
    const QString collapsed = collapsedWhiteSpace(text);
    qsizetype start = 0;
    qsizetype end = collapsed.size();
    const auto trimmable = [](QChar c) { return c.isSpace() || c.isPunct(); };
    while (start < end && trimmable(collapsed.at(start)))
        ++start;
    while (end > start && trimmable(collapsed.at(end - 1)))
        --end;
    return collapsed.mid(start, end - start).toLower();
}

const QSet<QString>& actionOnlyPreviewKeys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> set;
        for (const VoiceWorkflowIntentCategory category : allCases<VoiceWorkflowIntentCategory>()) {
            for (const InterfaceLanguage language : allCases<InterfaceLanguage>())
                set.insert(normalizedActionText(voice_workflow_intent_category::title(category, language)));
        }
        for (const char* phrase : { "capture note", "capture idea", "create note", "create task", "create event",
                 "create calendar event", "save selected or typed content as a new note",
                 "create the reviewed calendar event" })
            set.insert(QString::fromLatin1(phrase));
        return set;
    }();
    return keys;
}

QString removingCalendarDestinationPrefix(const QString& text)
{
    static const QSet<QString> names { QStringLiteral("calendar"), QStringLiteral("calendar event"),
        QStringLiteral("apple calendar"), QStringLiteral("apple calendar event"), QStringLiteral("google calendar"),
        QStringLiteral("google calendar event"), QStringLiteral("日历"), QStringLiteral("日历事件"),
        QStringLiteral("日曆"), QStringLiteral("日曆事件"), QStringLiteral("カレンダー"),
        QStringLiteral("カレンダーイベント"), QStringLiteral("캘린더"), QStringLiteral("캘린더 이벤트"),
        QStringLiteral("calendrier"), QStringLiteral("événement de calendrier"), QStringLiteral("kalender"),
        QStringLiteral("kalenderereignis"), QStringLiteral("calendario"), QStringLiteral("evento de calendario") };
    qsizetype colon = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char(':') || text.at(i) == QChar(0xFF1A)) {
            colon = i;
            break;
        }
    }
    if (colon < 0 || !names.contains(text.left(colon).trimmed().toLower()))
        return text;
    return text.mid(colon + 1).trimmed();
}

QString removingCalendarSchedule(const QString& text)
{
    static const QRegularExpression numeric(QStringLiteral("[,，]\\s*\\d{4}(?:[-/.]\\d{1,2}){2}.*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression written(QStringLiteral("[,，]\\s*\\d{4}年\\d{1,2}月\\d{1,2}日.*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    for (const QRegularExpression* pattern : { &numeric, &written }) {
        const QRegularExpressionMatch match = pattern->match(text);
        if (match.hasMatch())
            return text.left(match.capturedStart());
    }
    return text;
}

} // namespace

namespace home_workflow_activity_display {

std::optional<QString> topicPreview(const HomeWorkflowActivity& activity)
{
    if (!activity.outcomePreview)
        return std::nullopt;
    // Shown as the stores keep the item's title, whatever an older record holds.
    const QString trimmed = PlainStoredText::storedTitle(*activity.outcomePreview).trimmed();
    if (trimmed.isEmpty() || actionOnlyPreviewKeys().contains(normalizedActionText(trimmed)))
        return std::nullopt;
    if (activity.destination == HomeWorkflowDestination::appleCalendar
        || activity.destination == HomeWorkflowDestination::googleCalendar) {
        const QString cleaned = removingCalendarSchedule(removingCalendarDestinationPrefix(trimmed)).trimmed();
        return cleaned.isEmpty() ? trimmed : cleaned;
    }
    return trimmed;
}

std::optional<QString> displayMetadata(const HomeWorkflowActivity& activity, InterfaceLanguage language)
{
    QStringList parts;
    if (activity.intentCategory && *activity.intentCategory != VoiceWorkflowIntentCategory::other)
        parts.append(voice_workflow_intent_category::title(*activity.intentCategory, language).trimmed());
    if (activity.destination)
        parts.append(home_workflow_destination::title(*activity.destination, language).trimmed());
    parts.removeAll(QString());
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

QString displayTopic(const HomeWorkflowActivity& activity, InterfaceLanguage language)
{
    if (const std::optional<QString> topic = topicPreview(activity))
        return *topic;
    if (const std::optional<QString> metadata = displayMetadata(activity, language))
        return *metadata;
    // Columns in the order of InterfaceLanguage.
    static const std::array<const char*, 8> completed { "Action completed", "Acción completada",
        "Aktion abgeschlossen", "Action terminée", "Ação concluída", "操作已完成", "操作が完了しました", "작업 완료" };
    return QString::fromUtf8(completed[static_cast<std::size_t>(language)]);
}

} // namespace home_workflow_activity_display

std::optional<HomeWorkflowCloudSTTProvider> homeWorkflowCloudSTTProvider(const std::optional<QString>& provider)
{
    const QString name = provider.value_or(QString()).trimmed().toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
    if (name == QLatin1String("eleven") || name == QLatin1String("elevenlabs") || name == QLatin1String("scribe")
        || name == QLatin1String("scribe_v2"))
        return HomeWorkflowCloudSTTProvider::elevenLabs;
    if (name == QLatin1String("azure") || name == QLatin1String("azure_openai") || name == QLatin1String("openai"))
        return HomeWorkflowCloudSTTProvider::azureOpenAI;
    return std::nullopt;
}

} // namespace venkal
