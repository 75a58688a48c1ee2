#include "tools/uicheck/uicheck_home_dashboard_view.h"

#include "home/dashboard/home_dashboard_samples.h"
#include "home/dashboard/home_dashboard_widget.h"
#include "tools/uicheck/uicheck_shell_views.h"

#include <QBoxLayout>

namespace venkal::uicheck {

void homeDashboardView(QWidget* host, const QString& language, const QSize& size, bool emptyProfile)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now(QDate(2026, 3, 5), QTime(15, 7), zone);
    const InterfaceLanguage interfaceLanguage = uicheckLanguage(language);
    HomeDashboardView view = emptyProfile ? home_dashboard_samples::empty(interfaceLanguage, now, zone)
                                          : home_dashboard_samples::profile(interfaceLanguage, now, 30, zone);
    auto* widget = new HomeDashboardWidget(std::move(view), host);
    // The page's own width: the window's less the backdrop's margins.
    widget->setFixedWidth(std::max(320, size.width() - 48));
    static_cast<QBoxLayout*>(host->layout())->addWidget(widget);
}

} // namespace venkal::uicheck
