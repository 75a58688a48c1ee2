#include "onboarding/demos/venkal_onboarding_demo_card.h"

#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_typography.h"
#include "app/localization/text_characters.h"
#include "platform/system/time/reference_date.h"
#include "ui-kit/animation/animation_clock.h"

#include <QDateTime>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace venkal {

void paintOnboardingDemoCard(QPainter& painter, const QRectF& bounds)
{
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    paintCachedCard(painter, bounds, CachedCardLook { 12, tokens.surfaceSubtle, tokens.borderSubtle });
}

void VenkalOnboardingCapsules::paint(QPainter& painter, const QRectF& bounds, const QColor& fill)
{
    if (bounds.isEmpty() || fill.alpha() == 0)
        return;
    // A waveform's bars change height every frame, but only through a few dozen whole pixels:
    // one picture per pixel size and colour, placed on whole pixels.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const Key key { QSize(std::max(1, int(std::lround(bounds.width() * ratio))), std::max(1, int(std::lround(bounds.height() * ratio)))),
        fill.rgba(), ratio };
    auto found = m_pictures.constFind(key);
    if (found == m_pictures.cend()) {
        if (m_pictures.size() >= 1024)
            m_pictures.clear();
        QPixmap capsule(key.pixels);
        capsule.setDevicePixelRatio(ratio);
        capsule.fill(Qt::transparent);
        QPainter into(&capsule);
        into.setRenderHint(QPainter::Antialiasing);
        into.setPen(Qt::NoPen);
        into.setBrush(fill);
        const QRectF shape(QPointF(0, 0), QSizeF(key.pixels) / ratio);
        const qreal radius = std::min(shape.width(), shape.height()) / 2;
        into.drawRoundedRect(shape, radius, radius);
        into.end();
        found = m_pictures.insert(key, capsule);
    }
    painter.drawPixmap(QPointF(std::round(bounds.x() * ratio) / ratio, std::round(bounds.y() * ratio) / ratio), *found);
}

size_t qHash(const VenkalOnboardingCapsules::Key& key, size_t seed)
{
    return qHashMulti(seed, key.pixels.width(), key.pixels.height(), key.fill, key.ratio);
}

TrackedTextStyle onboardingTextStyle(VenkalTextStyle style, int maxLines, Qt::Alignment alignment)
{
    const VenkalTextFormat format = venkalFont(style);
    TrackedTextStyle tracked;
    tracked.font = format.font;
    tracked.tracking = format.tracking;
    tracked.lineSpacing = format.lineSpacing;
    tracked.maxLines = maxLines;
    tracked.alignment = alignment;
    return tracked;
}

QFont onboardingFigtree(QFont::Weight weight, qreal size)
{
    return VenkalTypography::faceFont(VenkalTypography::figtreeFaceName(weight), size);
}

QColor onboardingMix(const QColor& from, const QColor& to, qreal amount)
{
    const qreal t = std::clamp(amount, 0.0, 1.0);
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
        float(from.greenF() + (to.greenF() - from.greenF()) * t), float(from.blueF() + (to.blueF() - from.blueF()) * t),
        float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

QColor onboardingFaded(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(colour.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return colour;
}

qsizetype onboardingCharacterCount(const QString& text)
{
    return TextCharacters::count(text);
}

QString onboardingCharacterPrefix(const QString& text, qsizetype count)
{
    return TextCharacters::prefix(text, int(std::min<qsizetype>(count, std::numeric_limits<int>::max())));
}

double onboardingDemoNow()
{
    return AnimationClock::shared().now();
}

namespace OnboardingWaveClock {

namespace {
std::optional<double>& pinned()
{
    static std::optional<double> seconds;
    return seconds;
}
} // namespace

double seconds()
{
    if (pinned())
        return *pinned();
    return referenceDateSeconds(QDateTime::currentDateTimeUtc());
}

void setForTesting(std::optional<double> value)
{
    pinned() = value;
}

} // namespace OnboardingWaveClock

VenkalOnboardingDemoTicker::VenkalOnboardingDemoTicker(QWidget& owner, int intervalMs, std::function<std::size_t()> frame,
    std::function<void()> repaint)
    : QObject(&owner)
    , m_owner(owner)
    , m_timer(new QTimer(this))
    , m_frame(std::move(frame))
    , m_repaint(std::move(repaint))
{
    m_timer->setInterval(intervalMs);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &VenkalOnboardingDemoTicker::tick);
    owner.installEventFilter(this);
    follow();
}

void VenkalOnboardingDemoTicker::setEnabled(bool enabled)
{
    m_enabled = enabled;
    follow();
}

bool VenkalOnboardingDemoTicker::isRunning() const
{
    return m_timer->isActive();
}

bool VenkalOnboardingDemoTicker::tick()
{
    const std::size_t now = m_frame();
    if (m_painted == now)
        return false;
    m_painted = now;
    if (m_repaint)
        m_repaint();
    else
        m_owner.update();
    return true;
}

bool VenkalOnboardingDemoTicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_owner && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        follow();
    return false;
}

void VenkalOnboardingDemoTicker::follow()
{
    if (m_enabled && m_owner.isVisible()) {
        if (!m_timer->isActive())
            m_timer->start();
    } else {
        m_timer->stop();
    }
}

} // namespace venkal
