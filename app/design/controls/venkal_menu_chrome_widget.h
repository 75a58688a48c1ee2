#pragma once

#include "app/design/controls/venkal_button_model.h"

#include <optional>

#include <QToolButton>

#include <functional>

namespace venkal {

// A pull-down menu button framed like a design-system button of the same size, so menus
// and buttons can stand side by side. It has no hover tint and no dimming of its own.
class VenkalMenuChromeWidget : public QToolButton {
    Q_OBJECT
public:
    explicit VenkalMenuChromeWidget(VenkalButtonSize size = VenkalButtonSize::medium, QWidget* parent = nullptr);

    const VenkalMenuChromeModel& model() const { return m_model; }
    // The label's face and colour (read at paint time); by default the size's regular face in
    // the indicator's colour.
    void setLabelStyle(const QFont& font, std::function<QColor()> colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QRectF chromeRect() const;
    QFont labelFont() const;
    VenkalMenuChromeModel m_model;
    std::optional<QFont> m_labelFont;
    std::function<QColor()> m_labelColour;
};

}  // namespace venkal
