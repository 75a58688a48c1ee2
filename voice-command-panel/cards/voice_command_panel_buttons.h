#pragma once

#include <QPushButton>
#include <QToolButton>

namespace venkal::voice_command_panel_controls {

// Each follows how it gets the focus, keeping its kind's own focus policy: the ring it paints is
// shown for the keyboard's focus alone.
//
// The panels' buttons, painted whole in the kit's look: words (and a symbol) in the button's own
// ButtonText colour, a surface and hairline under a bevelled one, a faint tint under the pointer,
// the kit's ring while the keyboard holds it; faded while disabled or pressed. Nothing of the
// desktop's style is drawn, which showed its light bevels on the dark panels. A button a style
// sheet of the panel's own draws keeps that look (and gets the ring where it has no bevel).
class PanelPushButton final : public QPushButton {
    Q_OBJECT
public:
    explicit PanelPushButton(QWidget* parent = nullptr);
    PanelPushButton(const QString& text, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A symbol or words (after the arrow it is given, drawn as a chevron), on nothing but the
// pointer's tint when raised on hover only, else on the kit's bevel.
class PanelToolButton final : public QToolButton {
    Q_OBJECT
public:
    explicit PanelToolButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace venkal::voice_command_panel_controls
