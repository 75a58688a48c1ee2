#pragma once

#include <QAbstractButton>

#include <functional>

namespace venkal {

// The keyboard's and a screen reader's way to a control that a panel paints itself: a
// see-through button laid over the painted one. It takes the focus by Tab and Shift+Tab, shows
// the kit's focus ring while it has the focus from the keyboard, presses on Return, Enter or
// Space, and carries the control's name as a push button. The pointer passes through it to the
// panel's painting below, which keeps handling the click as before.
class HUDKeyboardControl final : public QAbstractButton {
    Q_OBJECT
public:
    // `radius`: the corner radius of the painted control, which the ring follows.
    HUDKeyboardControl(const QString& name, qreal radius, std::function<void()> press, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
};

} // namespace venkal
