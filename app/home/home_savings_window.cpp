#include "app/home/home_savings_window.h"

namespace venkal {

HomeSavingsWindowBounds homeSavingsWindowBounds(TarvoTrendWindow window, const QDateTime& now, const QTimeZone& zone)
{
    const QDate today = now.toTimeZone(zone).date();
    HomeSavingsWindowBounds bounds;
    bounds.end = today.addDays(1).startOfDay(zone);
    switch (window) {
    case TarvoTrendWindow::today:
        bounds.start = today.startOfDay(zone);
        break;
    case TarvoTrendWindow::sevenDays:
        bounds.start = today.addDays(-6).startOfDay(zone);
        break;
    case TarvoTrendWindow::all:
        break;
    }
    return bounds;
}

} // namespace venkal
