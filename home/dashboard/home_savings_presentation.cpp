#include "home/dashboard/home_savings_presentation.h"

#include "app/localization/localized_date_format.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace venkal {

namespace {

const QString kSavingsDash = QStringLiteral("\u2014");

// The units with a value, largest first; empty for 0 seconds, which ICU then cannot format,
// so 0 is written as "0" seconds.
QString formattedDuration(qint64 seconds, InterfaceLanguage language)
{
    UErrorCode status = U_ZERO_ERROR;
    // Narrow units ("1h 2m 5s"), except in Japanese, whose narrow units are Latin letters: its
    // short ones are its own words ("1 時間 2 分").
    const UMeasureFormatWidth width
        = language == InterfaceLanguage::japanese ? UMEASFMT_WIDTH_SHORT : UMEASFMT_WIDTH_NARROW;
    icu::MeasureFormat format(icu::Locale(LocalizedDateFormat::localeID(language)), width, status);
    if (U_FAILURE(status))
        return {};
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    std::vector<icu::Measure> measures;
    const auto add = [&](qint64 value, icu::MeasureUnit* unit) {
        std::unique_ptr<icu::MeasureUnit> owned(unit);
        if (U_FAILURE(status) || !owned)
            return;
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(value)), owned.release(), status);
    };
    if (hours > 0)
        add(hours, icu::MeasureUnit::createHour(status));
    if (minutes > 0)
        add(minutes, icu::MeasureUnit::createMinute(status));
    if (rest > 0 || measures.empty())
        add(rest, icu::MeasureUnit::createSecond(status));
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString text;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

HomeSavingsPresentation::HomeSavingsPresentation(const HomeSavingsSummary& summary)
{
    if (!summary.storageAvailable || !summary.totalSeconds || !std::isfinite(*summary.totalSeconds))
        return;
    for (double value : summary.contributions)
        if (!std::isfinite(value))
            return;
    double sum = 0;
    for (auto it = summary.contributions.cbegin(); it != summary.contributions.cend(); ++it) {
        const double whole = std::round(it.value());
        contributions.insert(it.key(), whole);
        sum += whole;
    }
    totalSeconds = std::isnan(sum) || sum < 0 ? 0.0 : sum;
}

QString HomeSavingsPresentation::duration(double seconds, InterfaceLanguage language)
{
    if (!std::isfinite(seconds))
        return kSavingsDash;
    const double rounded = std::round(seconds);
    // Beyond this the whole seconds no longer fit the formatter's integers.
    if (std::fabs(rounded) > 9.0e15)
        return kSavingsDash;
    const auto whole = static_cast<qint64>(rounded);
    const QString text = formattedDuration(whole < 0 ? -whole : whole, language);
    if (text.isEmpty())
        return kSavingsDash;
    return whole < 0 ? QStringLiteral("\u2212") + text : text;
}

QStringList HomeSavingsPresentation::durationGroups(double seconds, InterfaceLanguage language)
{
    return groups(duration(seconds, language));
}

QStringList HomeSavingsPresentation::groups(const QString& text)
{
    QStringList result;
    QString current;
    bool holdsLetter = false;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isNumber(c) && holdsLetter) {
            const QString finished = current.trimmed();
            if (!finished.isEmpty())
                result.append(finished);
            current.clear();
            holdsLetter = false;
        }
        current.append(QString::fromUcs4(&c, 1));
        if (QChar::isLetter(c))
            holdsLetter = true;
    }
    const QString last = current.trimmed();
    if (!last.isEmpty())
        result.append(last);
    return result;
}

} // namespace venkal
