#pragma once

#include "app/design/controls/chrome/venkal_modal_chrome_model.h"

#include <QAbstractButton>

namespace venkal {

// The square close button of sheets and panels: a cross in a hairline square; the whole
// square, corners included, takes the click. No hover or selected look of its own.
class VenkalModalCloseButtonWidget : public QAbstractButton {
    Q_OBJECT
public:
    explicit VenkalModalCloseButtonWidget(qreal size = 30.0, QWidget* parent = nullptr);
    const VenkalModalCloseButtonModel& model() const { return m_model; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    VenkalModalCloseButtonModel m_model;
};

}  // namespace venkal
