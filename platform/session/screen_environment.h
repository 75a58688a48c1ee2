#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <QList>

#include <optional>

namespace venkal {

// One screen as the desktop describes it. Rectangles are in global (virtual-desktop)
// coordinates, device-independent pixels, origin at the top left.
struct ScreenDescription {
    // The screen's stable name (the output name, "DP-1"); empty when the desktop gives none.
    QString name;
    // The whole screen.
    QRect frame;
    // The part that windows may use: the frame without panels and docks.
    QRect visibleFrame;

    friend bool operator==(const ScreenDescription&, const ScreenDescription&) = default;
};

// The screens of the desktop, the pointer, and notices of changes to either the screen
// arrangement or the size of a window of ours. Lives on the GUI thread; its notices arrive
// there, inside the desktop's own event delivery (receivers that must not act in the middle
// of it post their work).
class ScreenEnvironment : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScreenEnvironment() override;

    // Every screen, in the desktop's order (the primary screen first).
    virtual QList<ScreenDescription> screens() const = 0;
    // The screen of the window that has the keyboard focus, else the primary screen; none
    // when there is no screen.
    virtual std::optional<ScreenDescription> mainScreen() const = 0;
    // The mouse pointer in global coordinates.
    virtual QPoint pointerPosition() const = 0;

    // The desktop's screens through Qt, made on first use as a child of the application
    // object (so it ends with it).
    static ScreenEnvironment* system();

signals:
    // A screen was added or removed, or a screen's frame or visible frame changed.
    void screenParametersChanged();
    // A top-level window of this application changed its size.
    void windowResized();
};

} // namespace venkal
