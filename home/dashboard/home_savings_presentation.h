#pragma once

#include "app/home/home_savings_summary.h"
#include "app/localization/interface_language.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// What the Home page shows of a time-savings summary: whole seconds per feature and their
// sum, and the text of a duration in the interface language.
struct HomeSavingsPresentation {
    // The sum of the parts shown, never below 0; none when there is nothing to show.
    std::optional<double> totalSeconds;
    // Whole seconds per feature; a part may be negative.
    QMap<HomeTimeSavingsFeature, double> contributions;

    HomeSavingsPresentation() = default;
    // Nothing to show when the storage is unavailable, there is no total, or a figure is not
    // finite.
    explicit HomeSavingsPresentation(const HomeSavingsSummary& summary);

    bool hasValue() const { return totalSeconds.has_value(); }

    // Hours, minutes and seconds in the language's fixed locale with abbreviated units, zero
    // units dropped ("1h 2m 5s"); a negative duration takes the minus sign U+2212; "—" when the
    // seconds are not finite.
    static QString duration(double seconds, InterfaceLanguage language);
    // The duration's text cut into number-and-unit groups ("1h", "2m", "5s").
    static QStringList durationGroups(double seconds, InterfaceLanguage language);
    // The cutting alone, on any text.
    static QStringList groups(const QString& text);

    bool operator==(const HomeSavingsPresentation&) const = default;
};

} // namespace venkal
