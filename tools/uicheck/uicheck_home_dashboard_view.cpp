#include "tools/uicheck/uicheck_home_dashboard_view.h"

#include "home/dashboard/home_dashboard_samples.h"
#include "home/dashboard/home_dashboard_widget.h"
#include "tools/uicheck/uicheck_shell_views.h"

#include <QBoxLayout>
#include <QScrollArea>

#include <algorithm>

namespace venkal::uicheck {

void homeDashboardView(QWidget* host, const QString& language, const QSize& size, bool emptyProfile)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now(QDate(2026, 3, 5), QTime(15, 7), zone);
    const InterfaceLanguage interfaceLanguage = uicheckLanguage(language);
    HomeDashboardView view = emptyProfile ? home_dashboard_samples::empty(interfaceLanguage, now, zone)
                                          : home_dashboard_samples::profile(interfaceLanguage, now, 30, zone);
    // In a scrolling slot as the main window shows the page: the page keeps the height its
    // cards need and the window shows its top, rather than every part squeezed into the window.
    auto* scroll = new QScrollArea(host);
    scroll->setObjectName(QStringLiteral("home-dashboard-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* slot = new QWidget;
    slot->setObjectName(QStringLiteral("page-slot-dashboard"));
    auto* stack = new QVBoxLayout(slot);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* widget = new HomeDashboardWidget(std::move(view), slot);
    // The page's own width: the window's less the backdrop's margins.
    widget->setFixedWidth(std::max(320, size.width() - 48));
    stack->addWidget(widget);
    stack->addStretch(1);
    scroll->setWidget(slot);
    slot->setAutoFillBackground(false);
    static_cast<QBoxLayout*>(host->layout())->addWidget(scroll, 1000);
}

} // namespace venkal::uicheck
