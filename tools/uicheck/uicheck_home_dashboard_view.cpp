#include "tools/uicheck/uicheck_home_dashboard_view.h"

#include "home/dashboard/home_dashboard_samples.h"
#include "home/dashboard/home_dashboard_widget.h"
#include "home/dashboard/home_parked_work_card.h"
#include "app/localization/interface_locale.h"
#include "app/shell/menu-bar/menu_bar_view_model.h"
#include "tools/uicheck/uicheck_shell_views.h"

#include <QBoxLayout>
#include <QLocale>
#include <QScrollArea>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>

namespace venkal::uicheck {

namespace {

// The page's slot in a scrolling area as the main window shows it: the page keeps the height
// its cards need and the window shows its top, rather than every part squeezed into the window.
QVBoxLayout* pageSlot(QWidget* host)
{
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
    scroll->setWidget(slot);
    slot->setAutoFillBackground(false);
    static_cast<QBoxLayout*>(host->layout())->addWidget(scroll, 1000);
    return stack;
}

HomeDashboardView sampleView(const QString& language, bool emptyProfile)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now(QDate(2026, 3, 5), QTime(15, 7), zone);
    const InterfaceLanguage interfaceLanguage = uicheckLanguage(language);
    return emptyProfile ? home_dashboard_samples::empty(interfaceLanguage, now, zone)
                        : home_dashboard_samples::profile(interfaceLanguage, now, 30, zone);
}

// The page's own width: the window's less the backdrop's margins.
int pageWidth(const QSize& size)
{
    return std::max(320, size.width() - 48);
}

} // namespace

void homeDashboardView(QWidget* host, const QString& language, const QSize& size, bool emptyProfile)
{
    QVBoxLayout* stack = pageSlot(host);
    auto* widget = new HomeDashboardWidget(sampleView(language, emptyProfile), stack->parentWidget());
    widget->setFixedWidth(pageWidth(size));
    stack->addWidget(widget);
    stack->addStretch(1);
}

void homeParkedWorkView(QWidget* host, const QString& language, const QSize& size)
{
    const InterfaceLanguage interfaceLanguage = uicheckLanguage(language);
    // The page names a parked task in the interface language's locale, as Home does.
    const QLocale locale = interface_language::displayLocale(interfaceLanguage);
    const QDateTime minute(QDate(2026, 3, 5), QTime(15, 7), QTimeZone("Europe/Berlin"));
    const auto entries = [&](const QStringList& headlines) {
        QList<HomeParkedWorkCard::Entry> made;
        for (const QString& headline : headlines) {
            const VoiceCommandPreviewPendingEntry task { QUuid::createUuid(), minute, { headline } };
            made.append({ task.id, MenuBarViewModel::pendingEntryTitle(task, locale), true });
        }
        return made;
    };
    const QList<HomeParkedWorkCard::Section> sections {
        { QStringLiteral("voice-command"), MenuBarViewModel::pendingVozudiRidiTitle(interfaceLanguage),
            entries({ QStringLiteral("Call Ana"), QStringLiteral("Book the dentist") }) },
        { QStringLiteral("cast"), MenuBarViewModel::pendingCastTitle(interfaceLanguage),
            entries({ QStringLiteral("Pack the tent"), QStringLiteral("Charge the lamps"), QStringLiteral("Book the campsite"),
                QStringLiteral("Buy gas canisters"), QStringLiteral("Check the weather"), QStringLiteral("Print the map"),
                QStringLiteral("Tell the neighbours about the trip and ask them to water the plants while we are away for the week") }) },
    };
    QVBoxLayout* stack = pageSlot(host);
    QWidget* page = stack->parentWidget();
    auto* card = new HomeParkedWorkCard(sections, {}, page);
    card->setMaximumWidth(pageWidth(size));
    stack->addWidget(card);
    auto* widget = new HomeDashboardWidget(sampleView(language, false), page);
    widget->setFixedWidth(pageWidth(size));
    stack->addWidget(widget);
    stack->addStretch(1);
}

} // namespace venkal::uicheck
