#pragma once

#include <QColor>
#include <QMarginsF>
#include <QWidget>

#include <functional>

namespace venkal {

// A widget drawn as a rounded surface behind its children: the fill, then a hairline lying
// inside the shape (as paintRoundedSurface draws it; blitted from the picture paintCachedCard
// keeps). Its colours are asked for at every paint, so an appearance change shows at the next
// repaint without the widget being built again.
class RoundedSurfaceWidget : public QWidget {
    Q_OBJECT
public:
    using Colour = std::function<QColor()>;

    struct Look {
        Colour fill;
        Colour stroke; // none: no outline
        qreal radius = 12.0;
        qreal lineWidth = 1.0;
        // How far the shape lies inside the widget's edges.
        QMarginsF inset;
    };

    explicit RoundedSurfaceWidget(Look look, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

} // namespace venkal
