#pragma once

#include <QObject>

namespace venkal {

// Whether a compositing manager draws the desktop. Without one, the see-through pixels of a
// window are not blended with what lies below it: they show black, so a floating panel with a
// see-through margin must cut its window to the shape it paints instead. The answer follows the
// desktop as compositors start and stop. GUI thread.
class CompositorPresence : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The desktop's, made on first use: on X11 it watches the compositing manager's selection;
    // anywhere else it always composites (a Wayland compositor composes every window, and
    // offscreen pictures keep their alpha).
    static CompositorPresence& shared();
    // Tests put a scripted presence in place; nullptr brings the desktop's back.
    static void setSharedForTesting(CompositorPresence* presence);

    virtual bool isCompositing() const = 0;

signals:
    void compositingChanged(bool isCompositing);
};

}  // namespace venkal
