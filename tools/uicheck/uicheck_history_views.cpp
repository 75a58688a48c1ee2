#include "tools/uicheck/uicheck_history_views.h"

#include "app/design/theme/venkal_themed_sheet_widget.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/shell/tarvo_palette.h"
#include "home/history/home_activity_detail_sheet_model.h"
#include "home/history/home_activity_detail_sheet_widget.h"
#include "home/history/home_history_list_widget.h"
#include "home/history/home_history_samples.h"
#include "tools/uicheck/uicheck_shell_views.h"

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

void historyDetailSheetView(QWidget* host, const QString& language)
{
    // The sheet reads the internal switches itself, as it does in the program.
    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    qputenv("VENKAL_INTERNAL_TEST_UI_VISIBLE", "1");
    const InterfaceLanguage interfaceLanguage = uicheckLanguage(language);
    AppState& hub = uicheckSampleHub(interfaceLanguage);
    const QDateTime newest = QDateTime::fromString(QStringLiteral("2026-03-05T15:07:00"), Qt::ISODate);
    const HomeHistoryList sample = home_history_samples::list(8, 5, newest, interfaceLanguage);
    hub.setRecentExpressions(sample.inputEntries);
    hub.userData().setHomeWorkflowActivitySnapshot(sample.workflowActivity);
    auto model = std::make_unique<HomeActivityDetailSheetModel>(
        hub, HomeHistoryCategory::all, HomeHistoryTranslationSubcategory::all);
    auto* sheet = new HomeActivityDetailSheetWidget(std::move(model), [] { });
    auto* frame = new VenkalThemedSheetWidget(TarvoPalette::shared().mode(), sheet, {}, host);
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame, 1000);
}

} // namespace venkal::uicheck
