#include "smart-actions/panel/smart_translate_hud_controls.h"

#include "app/design/hud/hud_paint.h"
#include "app/shell/chrome/tarvo_design_icon_asset.h"
#include "ui-kit/continuous_rounded_rect.h"
#include "ui-kit/tracked_text.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimeZone>
#include <QTimer>

#include <cmath>

namespace venkal {

HUDTileButton::HUDTileButton(Look look, QWidget* parent) : QAbstractButton(parent), m_look(std::move(look))
{
    setFixedSize(m_look.size);
    setCursor(Qt::PointingHandCursor);
}

HUDTileButton* HUDTileButton::make(const Look& look, QWidget* parent, const QString& name, const QString& label,
    bool isEnabled, std::function<void()> action)
{
    auto button = new HUDTileButton(look, parent);
    button->setObjectName(name);
    button->setAccessibleName(label);
    button->setToolTip(label);
    button->setEnabled(isEnabled);
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

void HUDTileButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_look.opacity * (isDown() ? 0.82 : 1.0));
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintRoundedSurface(painter, tile, 4, m_look.fill, m_look.stroke);
    const QRectF box(QPointF(0, 0), QSizeF(20, 20));
    const QRectF glyph = QRectF(box).translated(QRectF(rect()).center() - box.center());
    if (m_look.designIcon) {
        if (std::optional<QImage> icon = TarvoDesignIconAsset::templateImage(*m_look.designIcon, 20)) {
            painter.drawImage(glyph, TarvoDesignIconAsset::tinted(*icon, m_look.glyphColour));
            return;
        }
    }
    HUDPaint::symbol(painter, glyph, m_look.symbol, m_look.symbolSize, m_look.weight, m_look.glyphColour);
}

HUDChipButton::HUDChipButton(Look look, QWidget* parent) : QAbstractButton(parent), m_look(std::move(look))
{
    setText(m_look.title);
    setCursor(Qt::PointingHandCursor);
    if (m_look.hoverFill)
        setAttribute(Qt::WA_Hover);
    setFixedHeight(m_look.height);
    setFixedWidth(sizeHint().width());
}

QSize HUDChipButton::sizeHint() const
{
    if (m_look.width)
        return { *m_look.width, m_look.height };
    qreal width = std::ceil(QFontMetricsF(m_look.font).horizontalAdvance(m_look.title)) + 2 * m_look.horizontalPadding;
    if (m_look.leadingSymbol)
        width += 20 + 4;
    if (m_look.trailingSymbol)
        width += m_look.trailingSymbolSize + 4;
    return { int(std::ceil(width)), m_look.height };
}

void HUDChipButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_look.opacity * (isDown() ? 0.82 : 1.0));
    const qreal inset = m_look.strokeWidth / 2;
    const QColor fill = m_look.hoverFill && underMouse() ? *m_look.hoverFill : m_look.fill;
    paintRoundedSurface(
        painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), 4, fill, m_look.stroke, m_look.strokeWidth);
    qreal x = m_look.horizontalPadding;
    if (m_look.leadingSymbol) {
        HUDPaint::symbol(painter, QRectF(x, (height() - 20) / 2.0, 20, 20), *m_look.leadingSymbol, 18, QFont::DemiBold,
            m_look.textColour);
        x += 24;
    }
    qreal trailing = m_look.trailingSymbol ? m_look.trailingSymbolSize + 4 : 0;
    const QRectF titleRect(x, 0, width() - x - m_look.horizontalPadding - trailing, height());
    HUDPaint::text(painter, titleRect, m_look.title, m_look.font, m_look.textColour, 1, 1.0, m_look.alignment);
    if (m_look.trailingSymbol) {
        const qreal size = m_look.trailingSymbolSize;
        HUDPaint::symbol(painter, QRectF(width() - m_look.horizontalPadding - size - 2, (height() - size - 4) / 2.0,
                                     size + 4, size + 4),
            *m_look.trailingSymbol, size + 4, QFont::DemiBold, m_look.textColour);
    }
}

RecordingPulseBarsWidget::RecordingPulseBarsWidget(QColor colour, QWidget* parent)
    : QWidget(parent)
    , m_colour(std::move(colour))
    , m_timer(new QTimer(this))
{
    setFixedSize(38, 18);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

qreal RecordingPulseBarsWidget::barHeight(int index, double seconds)
{
    return 6 + 13 * (std::sin(4 * seconds + 0.72 * index) + 1) / 2;
}

void RecordingPulseBarsWidget::setFixedTime(std::optional<double> seconds)
{
    m_fixedTime = seconds;
    if (m_fixedTime)
        m_timer->stop();
    update();
}

void RecordingPulseBarsWidget::showEvent(QShowEvent*)
{
    if (!m_fixedTime)
        m_timer->start();
}

void RecordingPulseBarsWidget::hideEvent(QHideEvent*)
{
    m_timer->stop();
}

void RecordingPulseBarsWidget::paintEvent(QPaintEvent*)
{
    // Seconds since 2001-01-01 UTC, as the phase of the wave counts them.
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const double seconds = m_fixedTime.value_or((QDateTime::currentMSecsSinceEpoch() - reference) / 1000.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal total = 5 * 4 + 4 * 3;
    qreal x = (width() - total) / 2.0;
    for (int index = 0; index < 5; ++index) {
        const qreal barHeightNow = barHeight(index, seconds);
        const QRectF bar(x, (height() - barHeightNow) / 2.0, 4, barHeightNow);
        painter.fillPath(continuousRoundedRect(bar, 2), m_colour);
        x += 7;
    }
}

} // namespace venkal
