#pragma once

#include "app/design/feedback/venkal_toast_model.h"

#include <QWidget>

class QAbstractButton;

namespace venkal {

class TrackedTextLabel;

// Draws VenkalToastModel: glyph, wrapping message and, when the model allows, a close button
// at the trailing edge; as wide as offered up to 470, at least 48 high.
class VenkalToastWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalToastWidget(VenkalToastModel model, QWidget* parent = nullptr);

    const VenkalToastModel& model() const { return m_model; }
    TrackedTextLabel* messageLabel() const { return m_message; }
    // Null when the model shows no close button.
    QAbstractButton* closeButton() const { return m_close; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VenkalToastModel m_model;
    TrackedTextLabel* m_message = nullptr;
    QAbstractButton* m_close = nullptr;
};

}  // namespace venkal
