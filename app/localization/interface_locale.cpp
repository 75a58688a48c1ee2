#include "app/localization/interface_locale.h"

#include <QRegularExpression>

namespace venkal::interface_language {

QLocale displayLocale(InterfaceLanguage language)
{
    // The default locale is the system's unless a test has set another.
    return displayLocale(language, QLocale());
}

QLocale displayLocale(InterfaceLanguage language, const QLocale& desktop)
{
    if (desktop.language() != QLocale::C && matchedSystemLanguage(desktop.name()) == language)
        return desktop;
    return QLocale(regionDefaultLocale(language));
}

namespace {

// The format with each unquoted run of letters passed through `field` (which returns what
// stands in its place), quoted literals kept as they are, then the brackets and spaces a
// dropped field leaves behind taken out.
template <typename Field>
QString renderable(const QString& format, Field field)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        const bool letter = c.unicode() < 128 && c.isLetter();
        if (quoted || !letter) {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < format.size() && format.at(end) == c)
            ++end;
        out += field(QStringView(format).mid(i, end - i));
        i = end;
    }
    static const QRegularExpression emptyBrackets(QStringLiteral("\\s*(\\[\\s*\\]|\\(\\s*\\))"));
    static const QRegularExpression spaces(QStringLiteral("\\s{2,}"));
    out.remove(emptyBrackets);
    out.replace(spaces, QStringLiteral(" "));
    return out.trimmed();
}

} // namespace

QString mediumDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("\\s*dddd[,.\u060C]?\\s*"));
    format.replace(weekday, QStringLiteral(" "));
    return renderable(format, [](QStringView run) -> QString {
        const QChar c = run.front();
        if (c == QLatin1Char('M'))
            return run.size() >= 3 ? QStringLiteral("MMM") : run.toString();
        if (c == QLatin1Char('d') || c == QLatin1Char('y'))
            return run.toString();
        return {};
    });
}

QString timeFormat(const QLocale& locale, bool withSeconds)
{
    const QString format = locale.timeFormat(withSeconds ? QLocale::LongFormat : QLocale::ShortFormat);
    static const QRegularExpression qtDayPeriod(QStringLiteral("(?<![A-Za-z])([Aa][Pp]?)(?![A-Za-z])"));
    const bool hasDayPeriod = qtDayPeriod.match(format).hasMatch();
    return renderable(format, [hasDayPeriod](QStringView run) -> QString {
        const QChar c = run.front();
        if (c == QLatin1Char('h') || c == QLatin1Char('H') || c == QLatin1Char('m') || c == QLatin1Char('s'))
            return run.toString();
        // "AP" is one run of two letters only when read together: a run holds one letter.
        if (c == QLatin1Char('A') || c == QLatin1Char('a') || c == QLatin1Char('P') || c == QLatin1Char('p'))
            return run.toString();
        if ((c == QLatin1Char('B') || c == QLatin1Char('b')) && !hasDayPeriod)
            return QStringLiteral("AP");
        return {};
    });
}

} // namespace venkal::interface_language
