#include "home/history/home_history_row_time.h"

#include "app/localization/fixed_texts.h"
#include "app/localization/localized_date_format.h"

#include <array>
#include <optional>

namespace venkal {

namespace {

// One format per language for the life of the process: building one costs far more than
// formatting a row. The machine's zone when the list first formats a time; "j" is the locale's
// own hour: 12-hour with its day period, or 24-hour.
const LocalizedDateFormat& historyRowFormat(InterfaceLanguage language, bool toTheSecond)
{
    static std::array<std::optional<LocalizedDateFormat>, 16> formats;
    auto& slot = formats.at(static_cast<size_t>(language) * 2 + (toTheSecond ? 1 : 0));
    if (!slot)
        slot.emplace(language, toTheSecond ? QStringLiteral("MMMdjmmss") : QStringLiteral("MMMdjmm"), QTimeZone::systemTimeZone());
    return *slot;
}

QString rowTime(const QDateTime& date, InterfaceLanguage language, bool toTheSecond)
{
    if (!date.isValid())
        return {};
    const LocalizedDateFormat& format = historyRowFormat(language, toTheSecond);
    if (!format.isValid())
        return date.toLocalTime().toString(toTheSecond ? QStringLiteral("MMM d, HH:mm:ss") : QStringLiteral("MMM d, HH:mm"));
    return format.format(date);
}

} // namespace

QString homeHistoryRowTime(const QDateTime& date, InterfaceLanguage language)
{
    return rowTime(date, language, false);
}

QString homeHistoryRowTimeToTheSecond(const QDateTime& date, InterfaceLanguage language)
{
    return rowTime(date, language, true);
}

QString homeHistoryRowNameWithTime(const QString& title, const QString& time, InterfaceLanguage language)
{
    return fixed_texts::filled(QStringLiteral("history.rowNameWithTime"), language, { title, time });
}

} // namespace venkal
