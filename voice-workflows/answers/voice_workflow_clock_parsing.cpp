#include "voice-workflows/answers/voice_workflow_clock_parsing.h"

#include <QHash>
#include <QRegularExpression>

#include <array>
#include <mutex>

namespace venkal::voice_workflow_clock {

namespace {

using Error = VoiceWorkflowFieldClarificationError;

constexpr qint64 resolutionWindowSeconds = 36 * 3600;

QRegularExpression compiled(const QString& pattern)
{
    // Every pattern of this file is a constant, so the cache stays small; it is shared by the
    // threads that may read answers at the same time.
    static std::mutex lock;
    static QHash<QString, QRegularExpression> cache;
    const std::scoped_lock guard(lock);
    auto found = cache.find(pattern);
    if (found == cache.end()) {
        QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
        expression.optimize();
        found = cache.insert(pattern, expression);
    }
    return *found;
}

int numeral(QChar c)
{
    static const QString digits = QStringLiteral("零〇一二两三四五六七八九");
    static constexpr std::array<int, 12> values { 0, 0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9 };
    const qsizetype at = digits.indexOf(c);
    return at < 0 ? -1 : values[std::size_t(at)];
}

std::optional<int> asciiNumber(const QString& text)
{
    const std::optional<qint64> value = decimalInteger(text);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

QString normalized(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C).trimmed().toLower();
}

// The bare hour of forms E, F and G: 0 and 13 to 23 stand; 1 to 12 take the period.
Answer<Clock> bareHour(int hour, int minute, const std::optional<QString>& timePeriod)
{
    if (hour == 0 || (hour >= 13 && hour <= 23))
        return Clock { hour, minute };
    if (!timePeriod)
        return Unexpected { Error::ambiguousTime };
    const std::optional<int> adjusted = hourConstrainedBy(hour, *timePeriod);
    if (!adjusted)
        return Unexpected { Error::ambiguousTime };
    return Clock { *adjusted, minute };
}

// The minute of forms A and G: 半 is half past, nothing is the full hour.
std::optional<int> spokenMinute(const QString& group)
{
    if (group == QStringLiteral("半"))
        return 30;
    if (group.isEmpty())
        return 0;
    const std::optional<int> minute = spokenClockNumber(group);
    if (!minute || *minute < 0 || *minute > 59)
        return std::nullopt;
    return minute;
}

bool endsInHalf(const QString& text)
{
    return text.endsWith(QStringLiteral("半")) || text.endsWith(QStringLiteral("반"));
}

struct Token {
    const char* text;
    int days;
    bool needsBoundary;
};

constexpr std::array<Token, 29> relativeTokens { {
    { "the day after tomorrow", 2, true },
    { "depois de amanhã", 2, true },
    { "pasado mañana", 2, true },
    { "aujourd\u2019hui", 0, true },
    { "aujourd'hui", 0, true },
    { "après-demain", 2, true },
    { "apres-demain", 2, true },
    { "übermorgen", 2, true },
    { "ubermorgen", 2, true },
    { "tomorrow", 1, true },
    { "demain", 1, true },
    { "morgen", 1, true },
    { "mañana", 1, true },
    { "amanhã", 1, true },
    { "today", 0, true },
    { "heute", 0, true },
    { "hoje", 0, true },
    { "hoy", 0, true },
    { "明後日", 2, false },
    { "明早", 1, false },
    { "明天", 1, false },
    { "明日", 1, false },
    { "后天", 2, false },
    { "今晚", 0, false },
    { "今天", 0, false },
    { "今日", 0, false },
    { "모레", 2, false },
    { "내일", 1, false },
    { "오늘", 0, false },
} };

} // namespace

std::optional<qint64> decimalInteger(const QString& text)
{
    qsizetype at = 0;
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-')))
        at = 1;
    if (at >= text.size() || text.size() - at > 18)
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = at; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return text.at(0) == QLatin1Char('-') ? -value : value;
}

std::optional<QStringList> firstRegexMatch(const QString& pattern, const QString& text)
{
    const QRegularExpression expression = compiled(pattern);
    if (!expression.isValid())
        return std::nullopt;
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QStringList captures;
    for (int group = 0; group <= expression.captureCount(); ++group)
        captures.append(match.captured(group));
    return captures;
}

std::optional<int> spokenClockNumber(const QString& text)
{
    if (const std::optional<int> number = asciiNumber(text))
        return number;
    const QChar ten(u'十');
    if (text == QString(ten))
        return 10;
    const qsizetype tenAt = text.indexOf(ten);
    if (tenAt >= 0) {
        const QString before = text.left(tenAt);
        const QString after = text.mid(tenAt + 1);
        const int tens = before.isEmpty() ? 1 : numeral(before.at(0));
        const int units = after.isEmpty() ? 0 : numeral(after.at(0));
        if (tens < 0 || units < 0)
            return std::nullopt;
        return tens * 10 + units;
    }
    if (text.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        const int digit = numeral(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<int> hourConstrainedBy(int hour, const QString& period)
{
    const QString name = period.toLower();
    if (name == QLatin1String("morning") || name == QLatin1String("night"))
        return hour == 12 ? 0 : hour;
    if (name == QLatin1String("noon"))
        return hour >= 11 ? hour : hour + 12;
    if (name == QLatin1String("afternoon") || name == QLatin1String("evening"))
        return hour >= 12 ? hour : hour + 12;
    return std::nullopt;
}

Answer<Clock> parseExplicitClock(const QString& text, const std::optional<QString>& timePeriod)
{
    const QString t = normalized(text).remove(QLatin1Char(' '));
    if (t.isEmpty())
        return Unexpected { Error::invalidTime };

    // A: a Chinese period word, then the clock.
    if (const auto a = firstRegexMatch(QStringLiteral("^(上午|早上|清晨|凌晨|中午|下午|傍晚|晚上)(\\d{1,2}|[零〇一二两三四五六七八九十]{1,3})"
                                                      "(?:[:：点时](\\d{1,2}|[零〇一二两三四五六七八九十]{1,3}|半)?)?$"),
            t)) {
        const QString& word = a->at(1);
        std::optional<int> hour = spokenClockNumber(a->at(2));
        const std::optional<int> minute = spokenMinute(a->at(3));
        if (!hour || !minute)
            return Unexpected { Error::invalidTime };
        const bool afternoon = word == QStringLiteral("下午") || word == QStringLiteral("傍晚") || word == QStringLiteral("晚上");
        if (afternoon && *hour < 12)
            *hour += 12;
        else if (word == QStringLiteral("中午") && *hour < 11)
            *hour += 12;
        else if (word == QStringLiteral("凌晨") && *hour == 12)
            return Clock { 0, *minute };
        if (*hour >= 24)
            return Unexpected { Error::invalidTime };
        return Clock { *hour, *minute };
    }

    // B: a.m. and p.m.
    if (const auto b = firstRegexMatch(QStringLiteral("^(\\d{1,2})(?::(\\d{2}))?([ap])\\.?m\\.?$"), t)) {
        const std::optional<int> hour = asciiNumber(b->at(1));
        const std::optional<int> minute = b->at(2).isEmpty() ? std::optional<int>(0) : asciiNumber(b->at(2));
        if (!hour || *hour < 1 || *hour > 12 || !minute || *minute < 0 || *minute > 59)
            return Unexpected { Error::invalidTime };
        if (b->at(3) == QLatin1String("p"))
            return Clock { *hour == 12 ? 12 : *hour + 12, *minute };
        return Clock { *hour == 12 ? 0 : *hour, *minute };
    }

    // C: Japanese and Korean before-noon and after-noon words with an hour mark.
    if (const auto c = firstRegexMatch(QStringLiteral("^(午前|午後|오전|오후)(\\d{1,2})(?:時|시)(?:(\\d{1,2})(?:分|분)?|半|반)?$"), t)) {
        const QString& word = c->at(1);
        int hour = asciiNumber(c->at(2)).value_or(-1);
        if (hour < 1 || hour > 12)
            return Unexpected { Error::invalidTime };
        int minute = 30;
        if (!endsInHalf(t)) {
            minute = c->at(3).isEmpty() ? 0 : asciiNumber(c->at(3)).value_or(-1);
            if (minute < 0 || minute > 59)
                return Unexpected { Error::invalidTime };
        }
        if ((word == QStringLiteral("午後") || word == QStringLiteral("오후")) && hour != 12)
            hour += 12;
        else if ((word == QStringLiteral("午前") || word == QStringLiteral("오전")) && hour == 12)
            hour = 0;
        return Clock { hour, minute };
    }

    // D: a 24-hour colon clock; the period does not count.
    if (const auto d = firstRegexMatch(QStringLiteral("^(\\d{1,2}):([0-5]\\d)$"), t)) {
        const std::optional<int> hour = asciiNumber(d->at(1));
        const std::optional<int> minute = asciiNumber(d->at(2));
        if (hour && minute && *hour <= 23)
            return Clock { *hour, *minute };
    }

    // E: the hour mark 時 or 시.
    if (const auto e = firstRegexMatch(QStringLiteral("^(\\d{1,2})(?:時|시)(?:(\\d{1,2})(?:分|분)?|半|반)?$"), t)) {
        const std::optional<int> hour = asciiNumber(e->at(1));
        const std::optional<int> minute = endsInHalf(t) ? std::optional<int>(30)
            : e->at(2).isEmpty()                         ? std::optional<int>(0)
                                                         : asciiNumber(e->at(2));
        if (hour && minute && *hour <= 23 && *minute <= 59)
            return bareHour(*hour, *minute, timePeriod);
    }

    // F: the hour mark h or uhr.
    if (const auto f = firstRegexMatch(QStringLiteral("^(\\d{1,2})(?:(?::([0-5]\\d))(?:h|uhr)?|(?:h|uhr)([0-5]\\d)?)$"), t)) {
        const std::optional<int> hour = asciiNumber(f->at(1));
        const QString minuteText = !f->at(2).isEmpty() ? f->at(2) : f->at(3);
        const std::optional<int> minute = minuteText.isEmpty() ? std::optional<int>(0) : asciiNumber(minuteText);
        if (hour && minute && *hour <= 23 && *minute <= 59)
            return bareHour(*hour, *minute, timePeriod);
    }

    // G: a plain number or Chinese numerals, with an optional separator.
    const auto g = firstRegexMatch(QStringLiteral("^(\\d{1,2}|[零〇一二两三四五六七八九十]{1,3})"
                                                  "(?:[:：点时](\\d{1,2}|[零〇一二两三四五六七八九十]{1,3}|半)?)?$"),
        t);
    if (!g)
        return Unexpected { Error::invalidTime };
    const std::optional<int> hour = spokenClockNumber(g->at(1));
    const std::optional<int> minute = spokenMinute(g->at(2));
    if (!hour || !minute)
        return Unexpected { Error::invalidTime };
    if (*hour >= 13 && *hour <= 23)
        return Clock { *hour, *minute };
    if (*hour >= 1 && *hour <= 12)
        return bareHour(*hour, *minute, timePeriod);
    return Unexpected { Error::ambiguousTime };
}

std::optional<RelativeDay> relativeDatePrefix(const QString& text)
{
    for (const Token& token : relativeTokens) {
        const QString word = QString::fromUtf8(token.text);
        if (!text.startsWith(word))
            continue;
        const QString remainder = text.mid(word.size());
        const bool bounded = remainder.isEmpty() || remainder.at(0).isSpace() || remainder.startsWith(QLatin1Char('@'))
            || remainder.startsWith(QStringLiteral("的"));
        if (token.needsBoundary && !bounded)
            continue;
        return RelativeDay { word, token.days, remainder.trimmed() };
    }
    return std::nullopt;
}

std::optional<QDateTime> strictLocalResolution(const QTimeZone& zone, int year, int month, int day, int hour, int minute)
{
    // QDate refuses impossible dates (31 April, month 13) itself, before any arithmetic.
    const QDate date(year, month, day);
    if (!zone.isValid() || !date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    const qint64 wall = QDateTime(date, QTime(hour, minute), Qt::UTC).toSecsSinceEpoch();
    // The offsets the zone uses around that wall-clock time.
    QList<int> offsets;
    const auto addOffset = [&offsets](int offset) {
        if (!offsets.contains(offset))
            offsets.append(offset);
    };
    const QDateTime from = QDateTime::fromSecsSinceEpoch(wall - resolutionWindowSeconds, Qt::UTC);
    const QDateTime until = QDateTime::fromSecsSinceEpoch(wall + resolutionWindowSeconds, Qt::UTC);
    addOffset(zone.offsetFromUtc(from));
    if (zone.hasTransitions()) {
        QTimeZone::OffsetData next = zone.nextTransition(from);
        while (next.atUtc.isValid() && next.atUtc <= until) {
            addOffset(next.offsetFromUtc);
            next = zone.nextTransition(next.atUtc);
        }
    }
    std::optional<qint64> found;
    for (const int offset : offsets) {
        const qint64 candidate = wall - offset;
        if (zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(candidate, Qt::UTC)) != offset)
            continue;
        if (found && *found != candidate)
            return std::nullopt; // repeated at a fall-back
        found = candidate;
    }
    if (!found)
        return std::nullopt; // skipped at a spring-forward
    return QDateTime::fromSecsSinceEpoch(*found, zone);
}

Answer<QDateTime> parseExplicitLocalDateTime(const QString& text, const QTimeZone& zone, const QDateTime& now, bool requireFutureStart)
{
    const QString t = normalized(text);
    if (t.isEmpty())
        return Unexpected { Error::emptyValue };
    bool explicitDate = false;
    std::array<int, 3> parts {};
    QString clockText;
    for (const QString& pattern : { QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})[t\\s]+(.+)$"),
             QStringLiteral("^(\\d{4})年(\\d{1,2})月(\\d{1,2})日?\\s*(.+)$") }) {
        const auto match = firstRegexMatch(pattern, t);
        if (!match)
            continue;
        const std::optional<int> year = asciiNumber(match->at(1));
        const std::optional<int> month = asciiNumber(match->at(2));
        const std::optional<int> day = asciiNumber(match->at(3));
        if (!year || !month || !day)
            continue;
        parts = { *year, *month, *day };
        explicitDate = true; // no range test: the strict resolution refuses impossible dates
        clockText = match->at(4);
        break;
    }
    if (!explicitDate) {
        const std::optional<RelativeDay> relative = relativeDatePrefix(t);
        if (!relative)
            return Unexpected { Error::invalidTime };
        const QDate day = now.toTimeZone(zone).date().addDays(relative->days);
        if (!day.isValid())
            return Unexpected { Error::invalidTime };
        parts = { day.year(), day.month(), day.day() };
        clockText = relative->remainder;
        bool removed = false;
        for (const char* word : { "a las ", "a la ", "at ", "à ", "um ", "às ", "as ", "에 " }) {
            const QString connector = QString::fromUtf8(word);
            if (clockText.startsWith(connector)) {
                clockText = clockText.mid(connector.size()).trimmed();
                removed = true;
                break;
            }
        }
        if (!removed) {
            for (const char* word : { "@", "的", "の" }) {
                const QString connector = QString::fromUtf8(word);
                if (clockText.startsWith(connector)) {
                    clockText = clockText.mid(connector.size()).trimmed();
                    break;
                }
            }
        }
        if (relative->token == QStringLiteral("今晚") && !clockText.startsWith(QStringLiteral("晚上")))
            clockText.prepend(QStringLiteral("晚上"));
        if (relative->token == QStringLiteral("明早") && !clockText.startsWith(QStringLiteral("早上"))
            && !clockText.startsWith(QStringLiteral("上午")))
            clockText.prepend(QStringLiteral("早上"));
    }
    const Answer<Clock> clock = parseExplicitClock(clockText, std::nullopt);
    if (!clock)
        return Unexpected { clock.error() };
    const std::optional<QDateTime> instant = strictLocalResolution(zone, parts[0], parts[1], parts[2], clock->hour, clock->minute);
    if (!instant)
        return Unexpected { Error::invalidTime };
    if (requireFutureStart && !(*instant > now))
        return Unexpected { Error::invalidTime };
    return *instant;
}

QString rfc3339DateTime(const QDateTime& instant, const QTimeZone& zone)
{
    const QDateTime local = instant.toTimeZone(zone);
    const int offset = zone.offsetFromUtc(instant);
    QString text = local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (offset == 0)
        return text + QLatin1Char('Z');
    const int minutes = std::abs(offset) / 60;
    text += offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    text += QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return text;
}

} // namespace venkal::voice_workflow_clock
