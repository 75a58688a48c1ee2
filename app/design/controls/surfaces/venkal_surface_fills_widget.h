#pragma once

#include "app/design/venkal_background_style.h"

#include <QWidget>

namespace venkal {

// A rectangle filling its frame with a background style: one colour or a linear gradient
// whose points are unit points of the frame.
class VenkalBackgroundFillWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalBackgroundFillWidget(VenkalBackgroundStyle style, QWidget* parent = nullptr);
    const VenkalBackgroundStyle& style() const { return m_style; }
    void setStyle(VenkalBackgroundStyle style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VenkalBackgroundStyle m_style;
};

// The full-bleed fill behind a floating panel: the panel canvas with the overlay surface
// over it, from the current token set.
class VenkalHudSurfaceFillWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalHudSurfaceFillWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The fill behind a modal sheet: translucent black layers in the creative appearance, the
// palette's opaque content colour in every other.
class VenkalModalBackdropWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalModalBackdropWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace venkal
