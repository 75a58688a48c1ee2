#include "home/history/home_history_row_time.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <memory>

namespace venkal {

namespace {

const char* icuLocale(InterfaceLanguage language)
{
    static constexpr std::array<const char*, 8> locales { "en_US", "es_ES", "de_DE", "fr_FR", "pt_PT", "zh_CN",
        "ja_JP", "ko_KR" };
    return locales.at(static_cast<size_t>(language));
}

// One formatter per language for the life of the process: building one costs far more than
// formatting a row.
icu::SimpleDateFormat* formatter(InterfaceLanguage language)
{
    static std::array<std::unique_ptr<icu::SimpleDateFormat>, 8> formatters;
    auto& slot = formatters.at(static_cast<size_t>(language));
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(icuLocale(language));
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status))
            return nullptr;
        // "j" is the locale's own hour: 12-hour with its day period, or 24-hour.
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("MMMdjmm"), status);
        if (U_FAILURE(status))
            return nullptr;
        auto made = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status))
            return nullptr;
        // The machine's zone when the list first formats a time.
        made->adoptTimeZone(icu::TimeZone::detectHostTimeZone());
        slot = std::move(made);
    }
    return slot.get();
}

} // namespace

QString homeHistoryRowTime(const QDateTime& date, InterfaceLanguage language)
{
    if (!date.isValid())
        return {};
    icu::SimpleDateFormat* format = formatter(language);
    if (!format)
        return date.toLocalTime().toString(QStringLiteral("MMM d, HH:mm"));
    icu::UnicodeString text;
    format->format(UDate(date.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace venkal
