#pragma once

#include "app/design/controls/buttons/venkal_button_model.h"
#include "app/design/venkal_text_style.h"
#include "app/shell/tarvo_palette_values.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QScrollArea;

namespace venkal {

class TrackedTextLabel;
class VenkalButtonWidget;

// Pieces the dictionary manager, its entry editor and the glossary builder share. Colours are
// named palette fields read at paint time, so the pieces follow the appearance.
namespace dictionary_view {

using PaletteColour = QColor TarvoPaletteValues::*;

// Plain text (never markup) in a text style, wrapping unless limited to `maxLines`.
TrackedTextLabel* text(QWidget* parent, const QString& name, const QString& text, VenkalTextStyle style,
    PaletteColour colour, int maxLines = 0);
// Plain text in a Figtree face at a pixel size.
TrackedTextLabel* figtreeText(QWidget* parent, const QString& name, const QString& text, QFont::Weight weight,
    qreal pixelSize, PaletteColour colour, int maxLines = 0);
VenkalButtonWidget* button(QWidget* parent, const QString& name, const QString& title, VenkalButtonKind kind,
    std::function<void()> action, const QString& symbol = QString(), VenkalButtonSize size = VenkalButtonSize::medium);
// A one-line field with the design system's chrome, bound to `onEdited`.
QLineEdit* lineField(QWidget* parent, const QString& name, const QString& value,
    std::function<void(const QString&)> onEdited, const QString& placeholder = QString());
// A vertical scroll view that draws no background of its own, with the thin overlay bar in
// the text colour; it wraps its content, never scrolling sideways.
QScrollArea* scrollArea(QWidget* parent, const QString& name = QString());
// Such a view that holds a list and is a Tab stop of its own: assistive technology reads it as
// a list (its name is the view's to give) rather than a filler.
QScrollArea* listArea(QWidget* parent, const QString& name);
// Gives the scroll bar of such a view the thumb of the current appearance again.
void paintScrollBar(QScrollArea& scroll);

// A titled field: the title in `bodyStrong` above the input, 8 apart.
QWidget* titled(QWidget* parent, const QString& title, QWidget* input, int spacing = 8);

// A borderless button that draws one symbol of the catalog, optionally on a rounded square.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, qreal pixelSize, QFont::Weight weight, PaletteColour colour,
        QWidget* parent = nullptr);
    // A square of `side` with radius 4 in `fill` at `opacity` behind the symbol.
    void setSquare(qreal side, PaletteColour fill, qreal opacity);
    // The square's corner radius and an outline of width 1 in `stroke` at `opacity`.
    void setSquareOutline(qreal radius, PaletteColour stroke, qreal opacity);
    // A tile that only shows its symbol: drawn at full strength, it takes no click, focus or
    // pointer cursor (a disabled button would be dimmed), and assistive technology passes over it.
    void setDecorative();
    void setSymbol(const QString& symbol, PaletteColour colour);
    const QString& symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_pixelSize;
    QFont::Weight m_weight;
    PaletteColour m_colour;
    qreal m_side = 0;
    PaletteColour m_fill = nullptr;
    qreal m_fillOpacity = 1.0;
    qreal m_radius = 4;
    PaletteColour m_stroke = nullptr;
    qreal m_strokeOpacity = 1.0;
};

// One element for assistive technology that holds its children, labelled `label`.
class Group : public QWidget {
    Q_OBJECT
public:
    explicit Group(const QString& label, QWidget* parent = nullptr);
};

// A rounded card: fill, stroke and an optional drop shadow painted behind its children.
class CardFrame : public QWidget {
    Q_OBJECT
public:
    explicit CardFrame(QWidget* parent = nullptr);
    void setLook(PaletteColour fill, std::function<QColor()> stroke, qreal strokeWidth, qreal radius,
        qreal shadowRadius = 0, qreal shadowOffset = 0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaletteColour m_fill = &TarvoPaletteValues::card;
    std::function<QColor()> m_stroke;
    qreal m_strokeWidth = 1;
    qreal m_radius = 12;
    qreal m_shadowRadius = 0;
    qreal m_shadowOffset = 0;
};

// A capsule chip: the text in `caption` (or the given font), padding 10 by 6.
class ChipLabel : public QWidget {
    Q_OBJECT
public:
    ChipLabel(const QString& text, std::function<QColor()> fill, std::function<QColor()> foreground,
        QWidget* parent = nullptr, const QFont* font = nullptr);
    const QString& text() const { return m_text; }
    // The capsule's fill and the text's colour in the current appearance, as painted.
    QColor fillColour() const { return m_fill(); }
    QColor textColour() const { return m_foreground(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    std::function<QColor()> m_fill;
    std::function<QColor()> m_foreground;
    QFont m_font;
};

} // namespace dictionary_view

} // namespace venkal
