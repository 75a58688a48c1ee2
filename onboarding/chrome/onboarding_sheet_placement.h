#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QDialog;
class QWidget;
class QWindow;

namespace venkal {

// Where an onboarding window stands: a sheet of the main window, centred over it, at its
// preferred size held within the free area of its screen with the window manager's frame
// around it, so that no edge of it (its action buttons at the bottom) is off the screen.
//
// The frame is known only once the window manager has framed the window, after it is shown:
// until then the owner's frame stands in for it (or an allowance for a title bar). The window is
// placed from the size it really took, and placed again whenever it stands elsewhere than placed
// until the screen shows it there, framed: the window manager places a window as it maps it, a
// busy machine delivers the frame and the manager's own placement late, and a window placed
// before its size or frame was known stood off-centre or partly off the screen. It follows its
// owner as the owner moves or resizes (the manager placing the main window late included). A
// move or resize of the person's own afterwards is left as it is, held within the screen's free
// area.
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

    // Places `sheet` now, whenever it shows, until it stands where placed and whenever its owner
    // moves; lives as its child.
    static OnboardingSheetPlacement* follow(QWidget& sheet, QSize preferred);

    // Opens `sheet` (window-modal) now, or once its owner, shown but not on the screen yet, is.
    static void open(QDialog& sheet);

    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OnboardingSheetPlacement(QWidget& sheet, QSize preferred);
    QMargins frameNow() const;
    void watchWindows();
    void sheetMovedOrResized(bool bySystem);
    void keepWithinScreen();
    // Sets the sheet's client rectangle, as the program's own change.
    void asked(const QRect& client);
    QRect freeArea() const;

    QWidget& m_sheet;
    QSize m_preferred;
    std::optional<QMargins> m_placedWith;
    // The frame's rectangle placed last, and whether the screen has shown the sheet there.
    std::optional<QRect> m_placed;
    // The client's rectangle asked for last and the one before it, whose answer may still come
    // after it.
    std::optional<QRect> m_asked;
    std::optional<QRect> m_askedBefore;
    bool m_settled = false;
    // Whether the screen has shown the sheet where placed since it was last shown: the window
    // manager's placement at the map is behind it.
    bool m_shownPlaced = false;
    // Placed again without the screen showing it there: a window manager that will not have it
    // there is let be after a few.
    static constexpr int maximumCorrections = 8;
    int m_corrections = 0;
    bool m_personMoved = false;
    QWidget* m_watchedOwner = nullptr;
    QWindow* m_watchedWindow = nullptr;
    bool m_applying = false;
};

} // namespace venkal
