#pragma once

#include "app/design/venkal_text_style.h"
#include "ui-kit/surfaces/cached_card_painter.h"
#include "ui-kit/text/tracked_text.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QSize>
#include <QObject>

#include <cstddef>
#include <functional>
#include <optional>

class QPainter;
class QRectF;
class QTimer;
class QWidget;

namespace venkal {

// The card every demo sits on: the subtle surface with a hairline border and rounded corners
// (radius 12), filling `bounds`. Leaves the card's pen and brush on the painter.
void paintOnboardingDemoCard(QPainter& painter, const QRectF& bounds);
// Filled capsules (a waveform's bars), each drawn from a picture kept per whole-pixel size and
// colour. Owned by the widget that paints them, so the pictures go with it.
class VenkalOnboardingCapsules {
public:
    void paint(QPainter& painter, const QRectF& bounds, const QColor& fill);

    struct Key {
        QSize pixels;
        QRgb fill = 0;
        qreal ratio = 1.0;
        bool operator==(const Key&) const = default;
    };

private:
    QHash<Key, QPixmap> m_pictures;
};
size_t qHash(const VenkalOnboardingCapsules::Key& key, size_t seed = 0);

// A text style of the design system as a layout style, with a line limit (0: as many lines as
// the text needs) and an alignment.
TrackedTextStyle onboardingTextStyle(VenkalTextStyle style, int maxLines = 0,
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
// The Figtree face of a weight at a size in logical pixels.
QFont onboardingFigtree(QFont::Weight weight, qreal size);
// `from` moved towards `to` by `amount` (0 to 1), every channel and the alpha.
QColor onboardingMix(const QColor& from, const QColor& to, qreal amount);
// `colour` with its alpha multiplied by `opacity`.
QColor onboardingFaded(QColor colour, qreal opacity);

// Characters as a reader counts them (grapheme clusters), and the first `count` of them: a
// demo that types or selects a text never splits an emoji or an accented letter.
qsizetype onboardingCharacterCount(const QString& text);
QString onboardingCharacterPrefix(const QString& text, qsizetype count);

// Seconds on the animation clock (monotonic, settable by tests): what the looping demos count
// their elapsed time on.
double onboardingDemoNow();

// The clock the waveforms read: seconds since 1 January 2001, 00:00:00 UTC. Every waveform on
// screen reads the same instant, so they all move in phase and a rebuilt view does not restart
// its motion; a test or a still picture pins it.
namespace OnboardingWaveClock {
double seconds();
void setForTesting(std::optional<double> seconds);
} // namespace OnboardingWaveClock

// Repaints a demo from a timer while the demo is on screen, and only when the frame it would
// draw changed: `frame` says what the demo shows now (any value that changes with the picture).
// The timer stops when the demo is hidden and starts again when it is shown, so a demo on a
// step the user left costs nothing. Display-paced demos tick every 16 ms, 30 Hz ones every 33.
class VenkalOnboardingDemoTicker final : public QObject {
public:
    // `repaint` redraws what changed (the whole owner when none is given): a demo whose frame
    // moves in one part keeps the rest, and the children over it, from being painted again.
    VenkalOnboardingDemoTicker(QWidget& owner, int intervalMs, std::function<std::size_t()> frame, std::function<void()> repaint = {});

    // A demo that cannot move (frozen, or still under reduced motion) turns its ticker off.
    void setEnabled(bool enabled);
    bool isRunning() const;
    // What one tick does, for tests: repaints when the frame changed, and says whether it did.
    bool tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QWidget& m_owner;
    QTimer* m_timer;
    std::function<std::size_t()> m_frame;
    std::function<void()> m_repaint;
    std::optional<std::size_t> m_painted;
    bool m_enabled = true;
};

} // namespace venkal
