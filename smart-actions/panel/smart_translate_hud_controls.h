#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace venkal {

// The square controls of the Smart Actions and smart-reply panels: a rounded tile (radius 4)
// with a glyph centred in it, a design icon drawn as a template when one is named and found,
// else a symbol of the catalog. The whole tile takes the click; a disabled tile keeps its look
// at the opacity given. GUI thread.
class HUDTileButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QSize size { 40, 40 };
        QColor fill = Qt::transparent;
        QColor stroke;
        QColor glyphColour;
        QString symbol;
        std::optional<QString> designIcon;
        // The symbol's pixel size; the design icon always fills a 20 × 20 box.
        qreal symbolSize = 20;
        QFont::Weight weight = QFont::DemiBold;
        qreal opacity = 1.0;
    };

    explicit HUDTileButton(Look look, QWidget* parent = nullptr);
    // A tile named for tests and assistive technology (label = accessible name and tooltip)
    // that runs `action` when clicked.
    static HUDTileButton* make(const Look& look, QWidget* parent, const QString& name, const QString& label,
        bool isEnabled, std::function<void()> action);
    const Look& look() const { return m_look; }
    QSize sizeHint() const override { return m_look.size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

// A chip: a rounded rectangle (radius 4) with a one-line title, its fill and stroke chosen by
// its owner; optional leading symbol. Pressed, it draws at 0.82 opacity.
class HUDChipButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QString title;
        QFont font;
        QColor textColour;
        QColor fill;
        QColor stroke;
        qreal strokeWidth = 1;
        int height = 28;
        int horizontalPadding = 12;
        // A fixed width; otherwise the title's width plus the padding.
        std::optional<int> width;
        std::optional<QString> leadingSymbol;
        // A trailing symbol ("chevron.down") after the title, 4 px apart.
        std::optional<QString> trailingSymbol;
        qreal trailingSymbolSize = 8;
        qreal opacity = 1.0;
        // The fill while the pointer is over the chip; none keeps `fill`.
        std::optional<QColor> hoverFill;
        // The title's place between the paddings.
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };

    explicit HUDChipButton(Look look, QWidget* parent = nullptr);
    const Look& look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

// Five bars of the listening state whose heights run as a wave: 6 + 13 × (sin(4t + 0.72 i) + 1)
// / 2 at t seconds, redrawn while visible.
class RecordingPulseBarsWidget final : public QWidget {
    Q_OBJECT
public:
    explicit RecordingPulseBarsWidget(QColor colour, QWidget* parent = nullptr);
    static qreal barHeight(int index, double seconds);
    // A fixed moment for still pictures; none follows the clock.
    void setFixedTime(std::optional<double> seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_colour;
    QTimer* m_timer = nullptr;
    std::optional<double> m_fixedTime;
};

} // namespace venkal
