#pragma once

#include <QAbstractButton>
#include <QColor>

namespace venkal {

// The primary action's look in the voice-command panels: a filled rounded button whose shade
// answers hover and press, a hairline while it cannot be used, and its own focus ring. The look
// is a pure function of the state and the colours, so it is checked without painting.
struct VozudiRidiCreateButtonStyle {
    static constexpr qreal cornerRadius = 4;
    static constexpr qreal horizontalPadding = 18;
    static constexpr int minimumWidth = 160;
    static constexpr int minimumHeight = 36;
    // The ring is the shape grown by this much, stroked 2 wide; the widget leaves room for it.
    static constexpr int ringOutset = 3;
    static constexpr int widgetOutset = ringOutset + 1;

    struct State {
        bool isBusy = false;
        bool isFocused = false;
        bool isAttention = false;
        bool isEnabled = true;
        bool isHovered = false;
        bool isPressed = false;
    };
    // The colours of the current appearance the look is made of.
    struct Colours {
        QColor brandDefault;
        QColor warning;
        QColor fillStrong;
        QColor textSecondary;
        QColor borderDefault;
    };
    struct Look {
        QColor background;
        QColor label;
        // Black laid over the background at this opacity; 0 for none.
        double shade = 0;
        // The hairline; transparent while the button is active.
        QColor border;
        bool showsFocusRing = false;
        QColor ring;
        bool operator==(const Look&) const = default;
    };

    // Enabled, or busy with the action it started (which keeps it looking usable while disabled).
    static bool isActive(const State& state) { return state.isEnabled || state.isBusy; }
    static Look look(const State& state, const Colours& colours);
    static Colours currentColours();
};

// The create button itself: the label in Figtree SemiBold 13, at least 160 by 36, its widget
// `widgetOutset` larger on every side so the focus ring is not cut off. Space or Return presses
// it while it holds the focus (the panel binds no Return of its own). The pointer hits only the rounded shape.
class VozudiRidiCreateButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit VozudiRidiCreateButton(QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setAttention(bool attention);
    VozudiRidiCreateButtonStyle::State state() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF shapeRect() const;

    bool m_busy = false;
    bool m_attention = false;
    bool m_hovered = false;
};

} // namespace venkal
