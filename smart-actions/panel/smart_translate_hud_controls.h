#pragma once

#include "smart-actions/panel/hud_motion.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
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
    const HUDPressMotion& pressMotion() const { return m_press; }
    // The glyph eases from `from` to its look's colour (0.14 s), as a disclosure arrow does
    // when its options open or close.
    void animateGlyphColourFrom(const QColor& from);
    QColor currentGlyphColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    HUDPressMotion m_press { *this };
    QColor m_glyphFrom;
    AnimatedValue m_glyphProgress { 1.0 };
    HUDMotionTicker* m_glyphTicker = nullptr;
};

// A chip: a rounded rectangle (radius 4) with a one-line title, its fill and stroke chosen by
// its owner; optional leading symbol. Pressed, it eases to 0.965 scale and 0.82 opacity.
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
        // The narrowest a chip sized by its title may be: a longer title still widens it.
        int minimumWidth = 0;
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
    const HUDPressMotion& pressMotion() const { return m_press; }
    // The colours ease from `previous` to the chip's look (0.12 s): a chip that took or lost
    // the selection. The face changes at once.
    void animateFrom(const Look& previous);
    QColor currentFill() const;
    QColor currentStroke() const;
    QColor currentTextColour() const;
    // Whether the title, laid out as it is drawn in the chip's current size, loses characters.
    bool isTitleElided() const;

    // With `onHover` set, the owner keeps which chip is under the pointer and says so through
    // `setHighlighted`; without it, the chip under the pointer takes `hoverFill` itself.
    std::function<void(bool entering)> onHover;
    void setHighlighted(bool highlighted);
    bool isHighlighted() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor restingFill() const;
    // The title's box between the paddings and the symbols at the chip's current width.
    QRectF titleRect() const;

    Look m_look;
    HUDPressMotion m_press { *this };
    std::optional<Look> m_from;
    AnimatedValue m_fromProgress { 1.0 };
    HUDMotionTicker* m_ticker = nullptr;
    bool m_highlighted = false;
};

// The chrome of one strip chip (or of the more-actions trigger): fill and stroke by its
// selected and hovered state, and the brand shadow of a selected chip in the creative palette.
// A change of the hover state eases over 0.14 s (the strip's hover feedback stays with reduce
// motion on). The pointer's comings and goings go to `onHover`; the view decides the state.
class HUDActionChipFrame final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor fill;
        QColor hoveredFill;
        QColor selectedFill;
        QColor stroke;
        QColor selectedStroke;
        bool hasShadow = false;
        QColor shadow;
    };

    HUDActionChipFrame(QWidget* parent, Look look, bool isSelected, bool isHovered,
        std::function<void(bool entering)> onHover);
    void setHovered(bool hovered);
    bool isHovered() const { return m_isHovered; }
    double hoverProgress() const { return m_hover.value(); }
    QColor currentFill() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    bool m_isSelected;
    bool m_isHovered;
    AnimatedValue m_hover;
    HUDMotionTicker* m_ticker;
    std::function<void(bool)> m_onHover;
};

// The place of the options area in the draft: when another action's options open or close,
// its height springs (response 0.18 s, damping 0.85) from what it showed before to its new
// content's, the new content fades in (0.12 s after 0.06 s) and a closed area's picture fades
// out (0.10 s) while the place closes. Without motion it stands at its content's height.
class HUDExpansionSlot final : public QWidget {
    Q_OBJECT
public:
    explicit HUDExpansionSlot(QWidget* parent);
    void present(QWidget* content, int fromHeight, bool animates);
    void presentLeaving(const QPixmap& picture, int fromHeight);
    double shownHeight() const { return m_height.value(); }
    double contentOpacity() const { return m_opacity.value(); }
    bool isLeaving() const { return !m_leaving.isNull(); }
    QWidget* content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int contentHeight() const;
    bool step();

    QPointer<QWidget> m_content;
    QPixmap m_leaving;
    AnimatedValue m_height { 0.0 };
    HUDMotion::Tween m_opacity { 1, 1 };
    HUDMotionTicker* m_ticker;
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
