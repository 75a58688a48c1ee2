#pragma once

#include "app/design/controls/buttons/venkal_button_model.h"

#include <QAbstractButton>
#include <QColor>
#include <QObject>

#include <functional>

class QPainter;

namespace venkal {

// Gives any button the design-system look: it paints the chrome over the button's own
// painting and keeps the hover flag by the model's rule. One chrome per button, owned by it.
class VenkalButtonChrome : public QObject {
    Q_OBJECT
public:
    // Installs the chrome on `button`; a second call replaces the style.
    static VenkalButtonChrome* apply(QAbstractButton* button, const VenkalButtonStyleModel& style);
    static VenkalButtonChrome* of(const QAbstractButton* button);

    const VenkalButtonStyleModel& style() const { return m_style; }
    void setStyle(const VenkalButtonStyleModel& style);
    const VenkalButtonHoverState& hoverState() const { return m_hover; }
    bool showsHoverTint() const;
    qreal opacity() const;
    // The colours as resolved when the chrome was built (or restyled).
    const VenkalButtonColours& colours() const { return m_colours; }
    // Re-reads the colours, as a rebuild of the owning view after an appearance change.
    void rebuild();

    // Draws background, hover tint and outline, then `label` inside the padding, all at
    // the chrome's opacity.
    void paint(QPainter& painter, const std::function<void(QPainter&, const QRectF&, const QColor&)>& label) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The focus ring's colour: the brand's, unless it stands out less than 3:1 from an opaque
    // fill or the window around the button.
    QColor ringColour() const;

private:
    VenkalButtonChrome(QAbstractButton* button, const VenkalButtonStyleModel& style);
    void paintPlainLabel(QPainter& painter, const QRectF& rect, const QColor& colour) const;

    QAbstractButton* m_button;
    VenkalButtonStyleModel m_style;
    VenkalButtonHoverState m_hover;
    VenkalButtonColours m_colours;
};

// The ready-made design-system button: optional symbol, then the title, never truncated.
class VenkalButtonWidget : public QAbstractButton {
    Q_OBJECT
public:
    explicit VenkalButtonWidget(const VenkalButtonModel& model, QWidget* parent = nullptr);

    const VenkalButtonModel& model() const { return m_model; }
    VenkalButtonChrome* chrome() const { return m_chrome; }
    void setTitle(const QString& title);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    qreal titleWidth() const;
    qreal symbolWidth() const;

    VenkalButtonModel m_model;
    VenkalButtonChrome* m_chrome;
};

}  // namespace venkal
