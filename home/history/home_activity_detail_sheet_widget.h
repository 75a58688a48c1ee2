#pragma once

#include "app/shell/root/tarvo_sheet_factories.h"
#include "home/history/home_activity_detail_sheet_model.h"

#include <QPointer>
#include <QWidget>

#include <memory>

#include <QAbstractButton>
#include <QMessageBox>

namespace venkal {

class HomeHistoryListWidget;
class VenkalSheetWindow;
class VenkalModalHeaderWidget;

// The full-history sheet's content: the header, the History list in a scroll view, and the
// clear-all button whose confirmation is window-modal over the sheet.
class HomeActivityDetailSheetWidget : public QWidget {
    Q_OBJECT
public:
    HomeActivityDetailSheetWidget(
        std::unique_ptr<HomeActivityDetailSheetModel> model, std::function<void()> dismiss, QWidget* parent = nullptr);
    ~HomeActivityDetailSheetWidget() override;

    HomeActivityDetailSheetModel& model() const { return *m_model; }
    HomeHistoryListWidget* list() const { return m_list; }
    VenkalModalHeaderWidget* header() const { return m_header; }
    QAbstractButton* clearButton() const { return m_clear; }
    QMessageBox* confirmation() const { return m_confirmation; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void syncConfirmation();

    std::unique_ptr<HomeActivityDetailSheetModel> m_model;
    VenkalModalHeaderWidget* m_header = nullptr;
    HomeHistoryListWidget* m_list = nullptr;
    QAbstractButton* m_clear = nullptr;
    QPointer<QMessageBox> m_confirmation;
};

namespace home_activity_detail_sheet {

// The maker the program hands the main window: the sheet over the window, opened on the root
// view's `homeActivityDetailTab` with the translation sub-tab `all`; its end clears the tab.
TarvoSheetFactories::Maker maker();
// The sheet over a window on a tab and translation sub-tab; `finished` runs once with the
// sheet as it goes.
VenkalSheetWindow* present(AppState& state, QWidget* window, HomeHistoryCategory tab,
    HomeHistoryTranslationSubcategory subcategory, std::function<void(VenkalSheetWindow*)> finished = {},
    std::optional<QSizeF> windowSize = std::nullopt);

} // namespace home_activity_detail_sheet

} // namespace venkal
