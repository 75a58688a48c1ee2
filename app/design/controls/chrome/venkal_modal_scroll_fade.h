#pragma once

#include "app/design/controls/chrome/venkal_modal_chrome_model.h"
#include "ui-kit/animation/animated_value.h"

#include <QObject>

class QAbstractScrollArea;
class QGraphicsOpacityEffect;
class QTimer;

namespace venkal {

// Fades the top edge of a sheet's scrolling content as it scrolls under the header: the
// viewport is masked by a gradient `height` points high whose top opacity falls from 1 to 0
// over the first `height` points of scrolling. Owned by the scroll area it fades.
class VenkalModalScrollFade : public QObject {
    Q_OBJECT
public:
    static VenkalModalScrollFade* apply(QAbstractScrollArea* area, qreal height);

    const VenkalModalScrollFadeModel& model() const { return m_model; }
    // The progress as drawn now (it eases towards the model's over 0.12 s).
    qreal shownProgress() const { return m_shown.value(); }
    // Opacity of the mask at `y` points from the viewport's top, as drawn now.
    qreal maskOpacityAt(qreal y) const;

private:
    VenkalModalScrollFade(QAbstractScrollArea* area, qreal height);
    void scrolled();
    void refreshMask();

    QAbstractScrollArea* m_area;
    VenkalModalScrollFadeModel m_model;
    AnimatedValue m_shown;
    QGraphicsOpacityEffect* m_effect;
    QTimer* m_tick;
};

}  // namespace venkal
