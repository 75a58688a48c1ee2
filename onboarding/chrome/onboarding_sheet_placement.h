#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QDialog;
class QWidget;

namespace venkal {

// Where an onboarding window stands: a sheet of the main window, centred over it, at its
// preferred size held within the free area of its screen with the window manager's frame
// around it, so that no edge of it (its action buttons at the bottom) is off the screen.
//
// The frame is known only once the window manager has framed the window, after it is shown:
// until then the owner's frame stands in for it (or an allowance for a title bar), and the
// window is placed again, once, when its own frame becomes known. A move or resize of the
// person's own afterwards is left as it is.
//
// The owner must stand where the window manager put it before the window shows over it: a main
// window shown in the same turn (at a first start the sheet opens from its show) is placed only
// once the manager maps it, until then standing at the rectangle it asked for, and a sheet
// mapped by then stands over a place the owner is not. So the sheet opens once the owner is on
// the screen, placed once, before it maps.
class OnboardingSheetPlacement final : public QObject {
public:
    struct Placed {
        QSize size;
        // The frame's top-left corner, as a window's move() takes it.
        QPoint frameTopLeft;
        bool operator==(const Placed&) const = default;
    };

    // A title bar's room while neither the window nor its owner has a frame yet.
    static constexpr QMargins frameAllowance { 0, 40, 0, 0 };

    // The size and place of a window preferring `preferred` with `frame` around it, in the free
    // area `free` of its screen, over the owner window's frame (the free area's middle without one).
    static Placed place(QSize preferred, QMargins frame, QRect free, std::optional<QRect> ownerFrame);

    // Places `sheet` now and whenever it shows or its frame becomes known; lives as its child.
    static OnboardingSheetPlacement* follow(QWidget& sheet, QSize preferred);

    // Opens `sheet` (window-modal) now, or once its owner, shown but not on the screen yet, is.
    static void open(QDialog& sheet);

    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OnboardingSheetPlacement(QWidget& sheet, QSize preferred);
    QMargins frameNow() const;

    QWidget& m_sheet;
    QSize m_preferred;
    std::optional<QMargins> m_placedWith;
    bool m_applying = false;
};

} // namespace venkal
