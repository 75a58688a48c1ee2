#pragma once

#include "app/design/venkal_text_style.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;

namespace venkal {

class TrackedTextLabel;
class VenkalButtonWidget;
struct VenkalButtonModel;

// The small pieces the internal test pages are drawn from. Colours are read while painting, so
// an appearance change repaints them without a rebuild.
namespace PageBlocks {

using ColourSource = std::function<QColor()>;

// Named colours of the current palette.
QColor card();
QColor sidebarCard();
QColor neutralFill();
QColor panel();
QColor sidebar();
QColor content();
QColor textPrimary();
QColor textSecondary();
QColor warning();
QColor danger();
QColor dangerSoft();
QColor shadow();
QColor outline();
QColor success();
// The card as a person sees it: over the creative glass, the lightest of what may lie behind it.
QColor cardShown();
// Words on a badge of the warning's fill (the content colour, white on the amber, read 2.1:1).
QColor onWarning();
// The danger's words on its soft fill over the card (the creative soft red read 2.5:1 under them).
QColor dangerOnSoft();

// A wrapping (maxLines 0) or one-line label in a text style.
TrackedTextLabel* label(const QString& text, VenkalTextStyle style, ColourSource colour, int maxLines = 0,
    QWidget* parent = nullptr);
// A wrapping plain-text label that keeps the text's line breaks; not selectable.
QLabel* plainLabel(const QString& text, VenkalTextStyle style, const QColor& colour, QWidget* parent = nullptr);
// A plain-text label the user can select.
QLabel* selectableLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);
// A button of the design system; `tint` colours a filled one.
VenkalButtonWidget* button(const VenkalButtonModel& model, std::optional<QColor> tint, QWidget* parent = nullptr);

} // namespace PageBlocks

// A rounded surface behind its layout: fill, optional outline and optional shadow (drawn in
// the margin below the shape, which the surface keeps free for it).
class PageSurfaceWidget : public QWidget {
    Q_OBJECT
public:
    struct Look {
        qreal radius = 12.0;
        PageBlocks::ColourSource fill;
        PageBlocks::ColourSource stroke;  // none: no outline
        qreal lineWidth = 1.0;
        bool capsule = false;
        bool shadow = false;
        qreal shadowRadius = 12.0;
        qreal shadowOffsetY = 6.0;
    };

    PageSurfaceWidget(Look look, QBoxLayout* layout, qreal padding, QWidget* parent = nullptr);
    PageSurfaceWidget(Look look, QBoxLayout* layout, qreal horizontalPadding, qreal verticalPadding, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    void setLook(Look look);
    QBoxLayout* contentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal shadowMargin() const;

    Look m_look;
    QBoxLayout* m_layout;
};

// A thin progress bar: `value` of `total`, in a tint.
class PageProgressBar : public QWidget {
    Q_OBJECT
public:
    PageProgressBar(int value, int total, PageBlocks::ColourSource tint, QWidget* parent = nullptr);

    int value() const { return m_value; }
    int total() const { return m_total; }
    QSize sizeHint() const override { return QSize(120, 6); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_value;
    int m_total;
    PageBlocks::ColourSource m_tint;
};

// A symbol of the catalog at a size and colour.
class PageSymbolWidget : public QWidget {
    Q_OBJECT
public:
    PageSymbolWidget(const QString& name, qreal pixelSize, PageBlocks::ColourSource colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    qreal m_pixelSize;
    PageBlocks::ColourSource m_colour;
};

// A small filled dot.
class PageDotWidget : public QWidget {
    Q_OBJECT
public:
    PageDotWidget(qreal diameter, QColor colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

// A plain button that draws its label's widgets on a surface of its own (a language tile).
class PageTileButton : public QAbstractButton {
    Q_OBJECT
public:
    PageTileButton(PageSurfaceWidget::Look look, QBoxLayout* layout, qreal padding, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PageSurfaceWidget::Look m_look;
};

} // namespace venkal
