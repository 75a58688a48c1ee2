#include "tools/uicheck_history_views.h"

#include "home/history/home_history_list_widget.h"
#include "home/history/home_history_samples.h"
#include "tools/uicheck_shell_views.h"

#include <QBoxLayout>

namespace venkal::uicheck {

void historyListView(QWidget* host, const QString& language)
{
    const QDateTime newest = QDateTime::fromString(QStringLiteral("2026-03-05T15:07:00"), Qt::ISODate);
    HomeHistoryList list = home_history_samples::list(6, 4, newest, uicheckLanguage(language));
    list.limit = 10;
    auto* widget = new HomeHistoryListWidget(std::move(list), host);
    widget->setMinimumWidth(760);
    static_cast<QBoxLayout*>(host->layout())->addWidget(widget);
}

} // namespace venkal::uicheck
