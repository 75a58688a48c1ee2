#include "app/localization/localized_row_time.h"

#include "app/localization/localized_date_format.h"

#include <array>
#include <optional>

namespace venkal {

namespace {

// One format per language for the life of the process: building one costs far more than
// formatting a row. The machine's zone when the first time is formatted; "j" is the locale's
// own hour: 12-hour with its day period, or 24-hour.
const LocalizedDateFormat& rowFormat(InterfaceLanguage language, bool toTheSecond)
{
    static std::array<std::optional<LocalizedDateFormat>, 16> formats;
    auto& slot = formats.at(static_cast<size_t>(language) * 2 + (toTheSecond ? 1 : 0));
    if (!slot)
        slot.emplace(language, toTheSecond ? QStringLiteral("MMMdjmmss") : QStringLiteral("MMMdjmm"), QTimeZone::systemTimeZone());
    return *slot;
}

QString rowTime(const QDateTime& moment, InterfaceLanguage language, bool toTheSecond)
{
    if (!moment.isValid())
        return {};
    const LocalizedDateFormat& format = rowFormat(language, toTheSecond);
    if (!format.isValid())
        return moment.toLocalTime().toString(toTheSecond ? QStringLiteral("MMM d, HH:mm:ss") : QStringLiteral("MMM d, HH:mm"));
    return format.format(moment);
}

} // namespace

QString localizedRowTime(const QDateTime& moment, InterfaceLanguage language)
{
    return rowTime(moment, language, false);
}

QString localizedRowTimeToTheSecond(const QDateTime& moment, InterfaceLanguage language)
{
    return rowTime(moment, language, true);
}

} // namespace venkal
