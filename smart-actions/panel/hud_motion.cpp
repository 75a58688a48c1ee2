#include "smart-actions/panel/hud_motion.h"

#include "ui-kit/animation/animation_clock.h"

#include <QAbstractButton>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace venkal {

namespace HUDMotion {

QColor mix(const QColor& from, const QColor& to, double progress)
{
    if (progress <= 0)
        return from;
    if (progress >= 1)
        return to;
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto along = [progress](double x, double y) { return x + (y - x) * progress; };
    return QColor::fromRgbF(float(along(a.redF(), b.redF())), float(along(a.greenF(), b.greenF())),
        float(along(a.blueF(), b.blueF())), float(along(a.alphaF(), b.alphaF())));
}

void applyPress(QPainter& painter, const QRectF& rect, double progress)
{
    const double scale = 1 + (pressedScale - 1) * progress;
    painter.setOpacity(painter.opacity() * (1 + (pressedOpacity - 1) * progress));
    const QPointF centre = rect.center();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
}

Tween Tween::now(double from, double to, AnimationCurve curve, double delay)
{
    return Tween { from, to, AnimationClock::shared().now(), delay, curve };
}

double Tween::value() const
{
    const double elapsed = AnimationClock::shared().now() - start - delay;
    if (elapsed <= 0)
        return from;
    if (curveFinished(curve, elapsed))
        return to;
    return from + (to - from) * curveProgress(curve, elapsed);
}

bool Tween::isRunning() const
{
    return !curveFinished(curve, AnimationClock::shared().now() - start - delay);
}

} // namespace HUDMotion

HUDMotionTicker::HUDMotionTicker(QObject* parent, std::function<bool()> step)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_step(std::move(step))
{
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!m_step())
            m_timer->stop();
    });
}

HUDMotionTicker* HUDMotionTicker::repainting(QWidget& widget, const AnimatedValue& value)
{
    return new HUDMotionTicker(&widget, [&widget, &value] {
        widget.update();
        return value.isAnimating();
    });
}

void HUDMotionTicker::start()
{
    if (m_step())
        m_timer->start();
    else
        m_timer->stop();
}

HUDPressMotion::HUDPressMotion(QAbstractButton& button)
    : m_ticker(HUDMotionTicker::repainting(button, m_value))
{
    QObject::connect(&button, &QAbstractButton::pressed, m_ticker, [this] {
        m_value.animateTo(1, HUDMotion::press());
        m_ticker->start();
    });
    QObject::connect(&button, &QAbstractButton::released, m_ticker, [this] {
        m_value.animateTo(0, HUDMotion::press());
        m_ticker->start();
    });
}

double HUDPressMotion::scale() const
{
    return 1 + (HUDMotion::pressedScale - 1) * progress();
}

double HUDPressMotion::opacity() const
{
    return 1 + (HUDMotion::pressedOpacity - 1) * progress();
}

} // namespace venkal
