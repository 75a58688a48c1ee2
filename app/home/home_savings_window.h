#pragma once

#include "app/shell/pages/tarvo_trend_window.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace venkal {

// The local days a Home page period covers: today, or today and the six days before it, both
// ending at the next local midnight (a day whose clocks skip midnight starts when it starts);
// all time has no start. Calendar days, never steps of 86,400 s.
struct HomeSavingsWindowBounds {
    std::optional<QDateTime> start;
    QDateTime end;

    bool operator==(const HomeSavingsWindowBounds&) const = default;
};

HomeSavingsWindowBounds homeSavingsWindowBounds(TarvoTrendWindow window, const QDateTime& now, const QTimeZone& zone);

} // namespace venkal
