// The argument readers every provider shares: first usable text or number under synonymous
// keys, list and tag values, and dates.

#include "connectors/executor/mcp_client_manager.h"

#include "platform/system/files/plain_stored_text.h"
#include "voice-commands/models/calendar/voice_workflow_date_parser.h"

#include <QRegularExpression>

namespace venkal {

std::optional<QString> MCPClientManager::firstArgument(const QMap<QString, QString>& arguments, const QStringList& keys)
{
    for (const QString& key : keys) {
        const auto found = arguments.constFind(key);
        if (found == arguments.constEnd())
            continue;
        // An argument of nothing visible is none: the next key, or the writer's default, stands in.
        const QString trimmed = PlainStoredText::trimmed(*found);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

std::optional<int> MCPClientManager::firstIntArgument(const QMap<QString, QString>& arguments, const QStringList& keys)
{
    const std::optional<QString> text = firstArgument(arguments, keys);
    if (!text)
        return std::nullopt;
    static const QString unitCharacters = QStringLiteral("分钟min.");
    const QString digits = PlainStoredText::trimmed(*text, unitCharacters);
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?\\d+$"));
    if (!wholeNumber.match(digits).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QStringList MCPClientManager::normalizedListValues(const std::optional<QString>& text)
{
    QStringList values;
    if (!text)
        return values;
    static const QRegularExpression separators(QStringLiteral("[,\\x{FF0C}\\x{3001}\\n]"));
    for (const QString& piece : text->split(separators)) {
        for (const QString& part : piece.split(QLatin1Char(' '))) {
            const QString trimmed = PlainStoredText::trimmed(part);
            if (!trimmed.isEmpty())
                values.append(trimmed);
        }
    }
    return values;
}

std::optional<QStringList> MCPClientManager::normalizedTagNames(const std::optional<QString>& text)
{
    QStringList names;
    for (const QString& value : normalizedListValues(text)) {
        if (const QString name = PlainStoredText::trimmed(value, u"#\uFF03"); !name.isEmpty())
            names.append(name);
    }
    if (names.isEmpty())
        return std::nullopt;
    return names.mid(0, 6);
}

std::optional<QString> MCPClientManager::normalizedInlineTags(const std::optional<QString>& text)
{
    const std::optional<QStringList> names = normalizedTagNames(text);
    if (!names)
        return std::nullopt;
    QStringList marked;
    for (const QString& name : *names)
        marked.append(QLatin1Char('#') + name);
    return marked.join(QLatin1Char(' '));
}

std::optional<QDateTime> MCPClientManager::parseDate(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (auto instant = VoiceWorkflowDateParser::dateTime(trimmed))
        return instant;
    static const QRegularExpression bareDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!bareDate.match(trimmed).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0), Qt::LocalTime);
}

std::optional<CalendarDateComponents> MCPClientManager::parseDateComponents(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    static const QRegularExpression bareDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString trimmed = text->trimmed();
    // A year of five digits is past what Qt reads as a date: taken as written, so that the date
    // is refused by name instead of the item being saved without it.
    static const QRegularExpression farDate(QStringLiteral("^(\\d{5,9})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::\\d{2})?(?:Z|[+-]\\d{2}:?\\d{2})?)?$"));
    if (const QRegularExpressionMatch far = farDate.match(trimmed); far.hasMatch()) {
        const QDate date(far.captured(1).toInt(), far.captured(2).toInt(), far.captured(3).toInt());
        if (!date.isValid())
            return std::nullopt;
        CalendarDateComponents components { date.year(), date.month(), date.day(), std::nullopt, std::nullopt };
        if (far.hasCaptured(4)) {
            components.hour = far.captured(4).toInt();
            components.minute = far.captured(5).toInt();
        }
        return components;
    }
    const std::optional<QDateTime> instant = parseDate(*text);
    if (!instant)
        return std::nullopt;
    const QDateTime local = instant->toLocalTime();
    CalendarDateComponents components { local.date().year(), local.date().month(), local.date().day(), std::nullopt,
        std::nullopt };
    if (!bareDate.match(trimmed).hasMatch()) {
        components.hour = local.time().hour();
        components.minute = local.time().minute();
    }
    return components;
}

} // namespace venkal
