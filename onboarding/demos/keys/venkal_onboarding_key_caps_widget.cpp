#include "onboarding/demos/keys/venkal_onboarding_key_caps_widget.h"

#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "platform/session/desktop_reduce_motion.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/tracked_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

using CapsModel = VenkalOnboardingKeyCaps;

QFont symbolFont()
{
    return onboardingFigtree(QFont::Medium, CapsModel::symbolSize);
}

QFont labelFont()
{
    return onboardingFigtree(QFont::Medium, CapsModel::labelSize);
}

TrackedTextStyle capTextStyle(const QFont& font)
{
    TrackedTextStyle style;
    style.font = font;
    style.maxLines = 1;
    style.alignment = Qt::AlignCenter;
    return style;
}

// The cap's symbol and label, padded on both sides.
qreal paddedContentWidth(const CapsModel::Cap& cap)
{
    qreal width = QFontMetricsF(symbolFont()).horizontalAdvance(cap.symbol);
    if (cap.label)
        width = std::max(width, QFontMetricsF(labelFont()).horizontalAdvance(*cap.label));
    return std::ceil(width) + 2 * CapsModel::capPadding;
}

} // namespace

struct VenkalOnboardingKeyCapsWidget::Layout {
    struct Group {
        QList<QRectF> caps;
        QRectF caption;
    };
    QList<Group> groups;
    QList<QRectF> separators;
    QSizeF size;
    QFont symbolFont;
    QFont labelFont;
    QFont captionFont;
    qreal symbolHeight = 0;
    qreal labelHeight = 0;
};

VenkalOnboardingKeyCapsWidget::VenkalOnboardingKeyCapsWidget(VenkalOnboardingKeyCaps model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_cycle(new QTimer(this))
    , m_frames(new QTimer(this))
{
    setObjectName(QStringLiteral("onboarding-key-caps"));
    setAccessibleName(m_model.accessibilityDescription());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_cycle->setTimerType(Qt::PreciseTimer);
    m_cycle->setInterval(int(std::lround(m_model.cycleInterval * 1000)));
    connect(m_cycle, &QTimer::timeout, this, &VenkalOnboardingKeyCapsWidget::tick);
    m_frames->setInterval(16);
    connect(m_frames, &QTimer::timeout, this, [this] {
        update();
        const bool moving = std::any_of(m_down.cbegin(), m_down.cend(), [](const AnimatedValue& value) { return value.isAnimating(); });
        if (!moving)
            m_frames->stop();
    });
    measure();
}

bool VenkalOnboardingKeyCapsWidget::isCycling() const
{
    return m_cycle->isActive();
}

double VenkalOnboardingKeyCapsWidget::pressAmount(qsizetype group, qsizetype cap) const
{
    const auto found = m_down.constFind({ group, cap });
    return found == m_down.cend() ? 0.0 : found->value();
}

void VenkalOnboardingKeyCapsWidget::tick()
{
    m_model.tick(
        DesktopReduceMotion::isOn(),
        [this](double delay, std::function<void()> step) {
            QTimer::singleShot(int(std::lround(delay * 1000)), Qt::PreciseTimer, this, std::move(step));
        },
        [this](double seconds) { animate(seconds); });
}

void VenkalOnboardingKeyCapsWidget::animate(double seconds)
{
    for (qsizetype g = 0; g < m_model.groups.size(); ++g) {
        for (qsizetype c = 0; c < m_model.groups.at(g).caps.size(); ++c) {
            AnimatedValue& down = m_down[{ g, c }];
            const double target = m_model.isPressed(g, c) ? 1.0 : 0.0;
            if (down.target() != target)
                down.animateTo(target, TimingCurve::easeOut(seconds));
        }
    }
    update();
    if (!m_frames->isActive())
        m_frames->start();
}

void VenkalOnboardingKeyCapsWidget::measure()
{
    qreal widest = 0;
    for (const CapsModel::Group& group : m_model.groups)
        for (const CapsModel::Cap& cap : group.caps)
            widest = std::max(widest, paddedContentWidth(cap));
    m_model.reportCapWidth(widest);
    m_layout.reset();
    updateGeometry();
}

const VenkalOnboardingKeyCapsWidget::Layout& VenkalOnboardingKeyCapsWidget::layout() const
{
    if (m_layout)
        return *m_layout;
    auto made = std::make_shared<Layout>();
    Layout& result = *made;
    result.symbolFont = symbolFont();
    result.labelFont = labelFont();
    result.captionFont = onboardingTextStyle(VenkalTextStyle::meta).font;
    result.symbolHeight = QFontMetricsF(result.symbolFont).height();
    result.labelHeight = QFontMetricsF(result.labelFont).height();
    const QFontMetricsF captionMetrics(result.captionFont);
    qreal x = 0;
    qreal height = 0;
    QList<qreal> widths;
    for (qsizetype g = 0; g < m_model.groups.size(); ++g) {
        const CapsModel::Group& group = m_model.groups.at(g);
        if (g > 0) {
            result.separators.append(QRectF(x + CapsModel::groupSpacing, 0, CapsModel::separatorWidth, CapsModel::separatorHeight));
            x += 2 * CapsModel::groupSpacing + CapsModel::separatorWidth;
        }
        Layout::Group laid;
        qreal capsWidth = 0;
        for (const CapsModel::Cap& cap : group.caps) {
            const qreal width = m_model.capFrameWidth(paddedContentWidth(cap));
            laid.caps.append(QRectF(capsWidth, 0, width, CapsModel::capHeight));
            capsWidth += width + CapsModel::capSpacing;
        }
        capsWidth = group.caps.isEmpty() ? 0 : capsWidth - CapsModel::capSpacing;
        qreal columnHeight = group.caps.isEmpty() ? 0 : CapsModel::capHeight;
        qreal columnWidth = capsWidth;
        if (group.caption) {
            const QSizeF caption(std::ceil(captionMetrics.horizontalAdvance(*group.caption)), std::ceil(captionMetrics.height()));
            columnWidth = std::max(columnWidth, caption.width());
            laid.caption = QRectF(x + (columnWidth - caption.width()) / 2,
                columnHeight + (group.caps.isEmpty() ? 0 : CapsModel::captionSpacing), caption.width(), caption.height());
            columnHeight = laid.caption.bottom();
        }
        for (QRectF& cap : laid.caps)
            cap.translate(x + (columnWidth - capsWidth) / 2, 0);
        result.groups.append(laid);
        widths.append(columnHeight);
        x += columnWidth;
        height = std::max(height, columnHeight);
    }
    height = std::max(height, result.separators.isEmpty() ? 0.0 : CapsModel::separatorHeight);
    // Everything centred on the row's vertical middle.
    for (qsizetype g = 0; g < result.groups.size(); ++g) {
        const qreal dy = (height - widths.at(g)) / 2;
        for (QRectF& cap : result.groups[g].caps)
            cap.translate(0, dy);
        result.groups[g].caption.translate(0, dy);
    }
    for (QRectF& separator : result.separators)
        separator.moveTop((height - CapsModel::separatorHeight) / 2);
    result.size = QSizeF(x, height);
    m_layout = std::move(made);
    return *m_layout;
}

QList<QList<QRectF>> VenkalOnboardingKeyCapsWidget::capFrames() const
{
    QList<QList<QRectF>> frames;
    for (const Layout::Group& group : layout().groups)
        frames.append(group.caps);
    return frames;
}

QSize VenkalOnboardingKeyCapsWidget::sizeHint() const
{
    const QSizeF size = layout().size;
    return QSize(int(std::ceil(size.width())) + 2, int(std::ceil(size.height())) + 2);
}

void VenkalOnboardingKeyCapsWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Layout& laid = layout();
    painter.translate((width() - laid.size.width()) / 2, (height() - laid.size.height()) / 2);
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    for (const QRectF& separator : laid.separators)
        painter.fillRect(separator, tokens.borderSubtle);
    for (qsizetype g = 0; g < laid.groups.size(); ++g) {
        const CapsModel::Group& group = m_model.groups.at(g);
        for (qsizetype c = 0; c < laid.groups.at(g).caps.size(); ++c) {
            const CapsModel::Cap& cap = group.caps.at(c);
            const double down = pressAmount(g, c);
            QRectF frame = laid.groups.at(g).caps.at(c);
            painter.save();
            painter.translate(frame.center() + QPointF(0, CapsModel::pressedDrop * down));
            const qreal scale = 1.0 - (1.0 - CapsModel::pressedScale) * down;
            painter.scale(scale, scale);
            frame.moveCenter(QPointF(0, 0));
            QPainterPath shape;
            shape.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), CapsModel::capRadius, CapsModel::capRadius);
            painter.fillPath(shape, onboardingMix(tokens.bgCanvasPanel, tokens.surfaceElevated, down));
            painter.setPen(QPen(onboardingMix(tokens.borderSubtle, palette.brand, down), 1.0));
            painter.drawPath(shape);
            const qreal contentHeight = laid.symbolHeight + (cap.label ? CapsModel::symbolLabelSpacing + laid.labelHeight : 0);
            qreal y = frame.top() + (frame.height() - contentHeight) / 2;
            // Shaped once and kept: a press redraws the caps at the display's rate.
            TrackedTextLayout(cap.symbol, capTextStyle(laid.symbolFont))
                .draw(painter, QRectF(frame.left(), y, frame.width(), laid.symbolHeight), palette.textPrimary);
            if (cap.label) {
                y += laid.symbolHeight + CapsModel::symbolLabelSpacing;
                TrackedTextLayout(*cap.label, capTextStyle(laid.labelFont))
                    .draw(painter, QRectF(frame.left(), y, frame.width(), laid.labelHeight), palette.textPrimary);
            }
            painter.restore();
        }
        if (group.caption) {
            painter.setPen(palette.textSecondary);
            painter.setFont(laid.captionFont);
            painted_text::draw(painter, laid.groups.at(g).caption, Qt::AlignCenter, *group.caption);
        }
    }
}

void VenkalOnboardingKeyCapsWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first tick comes one interval after the caps are shown.
    if (!m_model.groups.isEmpty())
        m_cycle->start();
}

void VenkalOnboardingKeyCapsWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_cycle->stop();
}

void VenkalOnboardingKeyCapsWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measure();
}

} // namespace venkal

#include "moc_venkal_onboarding_key_caps_widget.cpp"
