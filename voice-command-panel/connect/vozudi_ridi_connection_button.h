#pragma once

#include <QAbstractButton>
#include <QColor>

namespace venkal {

// The connect card's buttons: the confirm button filled with the brand colour and white words,
// the others outlined on the card's fill. A button that cannot be pressed is drawn faded, a
// pressed one a little less so. The look is a pure function of the state and the colours.
struct VozudiRidiConnectionButtonStyle {
    static constexpr qreal cornerRadius = 4;
    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 8;

    struct Colours {
        QColor accentFill;
        QColor accentWords;
        QColor textPrimary;
        QColor fillDefault;
        QColor borderSubtle;
    };
    struct Look {
        QColor background;
        QColor label;
        // Transparent for none.
        QColor border;
        double opacity = 1;
        bool operator==(const Look&) const = default;
    };

    static Look look(bool primary, bool isEnabled, bool isPressed, const Colours& colours);
    static Colours currentColours();
};

class VozudiRidiConnectionButton final : public QAbstractButton {
    Q_OBJECT
public:
    VozudiRidiConnectionButton(bool primary, QWidget* parent = nullptr);

    bool isPrimary() const { return m_primary; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const bool m_primary;
};

} // namespace venkal
