#pragma once

#include "app/design/feedback/venkal_dashboard_prompt_card_model.h"

#include <QWidget>

class QAbstractButton;

namespace venkal {

class TrackedTextLabel;

// Draws VenkalDashboardPromptCardModel: the card takes the width offered, at least 126
// high, and the close button floats 8 in from its top-trailing corner.
class VenkalDashboardPromptCardWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalDashboardPromptCardWidget(VenkalDashboardPromptCardModel model, QWidget* parent = nullptr);

    const VenkalDashboardPromptCardModel& model() const { return m_model; }
    QAbstractButton* acceptButton() const { return m_accept; }
    QAbstractButton* closeButton() const { return m_close; }
    TrackedTextLabel* titleLabel() const { return m_title; }
    TrackedTextLabel* detailLabel() const { return m_detail; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VenkalDashboardPromptCardModel m_model;
    QWidget* m_body = nullptr;
    TrackedTextLabel* m_title = nullptr;
    TrackedTextLabel* m_detail = nullptr;
    QAbstractButton* m_accept = nullptr;
    QAbstractButton* m_close = nullptr;
};

}  // namespace venkal
