#pragma once

#include "home/history/home_history_learning_card_sheet_model.h"

#include <QWidget>

#include <memory>

class QScrollArea;

namespace venkal {

class HistoryLearningCardViews;
class VenkalModalCloseButtonWidget;

// The learning-card sheet's content: the title row with its close button, the card (scrolled
// only when it does not fit), and for the reading-layout formats the source footer below the
// scrolled part. The card view, the footer and the read-aloud button are the learning cards'
// own views, made through `views`.
class HomeHistoryLearningCardSheetWidget : public QWidget {
    Q_OBJECT
public:
    HomeHistoryLearningCardSheetWidget(std::unique_ptr<HomeHistoryLearningCardSheetModel> model,
        HistoryLearningCardViews* views, std::function<void()> dismiss, QWidget* parent = nullptr);
    ~HomeHistoryLearningCardSheetWidget() override;

    HomeHistoryLearningCardSheetModel& model() const { return *m_model; }
    VenkalModalCloseButtonWidget* closeButton() const { return m_close; }
    QWidget* cardView() const { return m_card; }
    QWidget* sourceFooter() const { return m_footer; }
    QScrollArea* cardScroll() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fitCard();

    std::unique_ptr<HomeHistoryLearningCardSheetModel> m_model;
    HistoryLearningCardViews* m_views;
    VenkalModalCloseButtonWidget* m_close = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_card = nullptr;
    QWidget* m_footer = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace venkal
