#include "smart-actions/panel/smart_translate_hud_controls.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/hud/hud_paint.h"
#include "app/shell/chrome/tarvo_design_icon_asset.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QDateTime>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace venkal {

HUDTileButton::HUDTileButton(Look look, QWidget* parent) : QAbstractButton(parent), m_look(std::move(look))
{
    setFixedSize(m_look.size);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab, the tile shows the kit's ring and presses on Return, as every control does.
    KeyboardFocus::enable(*this);
    // Read through the kit: a checkable tile (an options disclosure) toggles by its click.
    AccessibleRole::set(*this, QAccessible::Button);
}

HUDTileButton* HUDTileButton::make(const Look& look, QWidget* parent, const QString& name, const QString& label,
    bool isEnabled, std::function<void()> action)
{
    auto button = new HUDTileButton(look, parent);
    button->setObjectName(name);
    button->setAccessibleName(label);
    setPlainToolTip(*button, label);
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
    painter.setOpacity(m_look.opacity);
    HUDMotion::applyPress(painter, QRectF(rect()), m_press.progress());
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintRoundedSurface(painter, tile, 4, m_look.fill, m_look.stroke);
    if (KeyboardFocus::showsRing(*this))
        KeyboardFocus::paintRing(painter, continuousRoundedRect(QRectF(rect()), 4), VenkalControlLook::focusRing());
    const QRectF box(QPointF(0, 0), QSizeF(20, 20));
    const QRectF glyph = QRectF(box).translated(QRectF(rect()).center() - box.center());
    if (m_look.designIcon) {
        if (std::optional<QImage> icon = TarvoDesignIconAsset::templateImage(*m_look.designIcon, 20)) {
            painter.drawImage(glyph, TarvoDesignIconAsset::tinted(*icon, currentGlyphColour()));
            return;
        }
    }
    HUDPaint::symbol(painter, glyph, m_look.symbol, m_look.symbolSize, m_look.weight, currentGlyphColour());
}

void HUDTileButton::animateGlyphColourFrom(const QColor& from)
{
    if (!m_glyphTicker)
        m_glyphTicker = HUDMotionTicker::repainting(*this, m_glyphProgress);
    m_glyphFrom = from;
    m_glyphProgress.setImmediately(0);
    m_glyphProgress.animateTo(1, HUDMotion::hover());
    m_glyphTicker->start();
}

QColor HUDTileButton::currentGlyphColour() const
{
    return HUDMotion::mix(m_glyphFrom, m_look.glyphColour, m_glyphProgress.value());
}

HUDChipButton::HUDChipButton(Look look, QWidget* parent) : QAbstractButton(parent), m_look(std::move(look))
{
    setText(m_look.title);
    setCursor(Qt::PointingHandCursor);
    if (m_look.hoverFill)
        setAttribute(Qt::WA_Hover);
    setFixedHeight(m_look.height);
    setFixedWidth(sizeHint().width());
    KeyboardFocus::enable(*this);
}

namespace {

// The chip's title as it is drawn, so the width asked for is the width the drawing needs.
TrackedTextLayout chipTitle(const HUDChipButton::Look& look)
{
    TrackedTextStyle style;
    style.font = look.font;
    style.maxLines = 1;
    style.alignment = look.alignment;
    return TrackedTextLayout(look.title, style);
}

} // namespace

QSize HUDChipButton::sizeHint() const
{
    if (m_look.width)
        return { *m_look.width, m_look.height };
    qreal width = chipTitle(m_look).idealSize().width() + 2 * m_look.horizontalPadding;
    if (m_look.leadingSymbol)
        width += 20 + 4;
    if (m_look.trailingSymbol)
        width += m_look.trailingSymbolSize + 4;
    return { std::max(int(std::ceil(width)), m_look.minimumWidth), m_look.height };
}

QRectF HUDChipButton::titleRect() const
{
    const qreal x = m_look.horizontalPadding + (m_look.leadingSymbol ? 24 : 0);
    const qreal trailing = m_look.trailingSymbol ? m_look.trailingSymbolSize + 4 : 0;
    return QRectF(x, 0, width() - x - m_look.horizontalPadding - trailing, height());
}

bool HUDChipButton::isTitleElided() const
{
    return chipTitle(m_look).layout(titleRect().width()).elided;
}

void HUDChipButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_look.opacity);
    HUDMotion::applyPress(painter, QRectF(rect()), m_press.progress());
    const double along = m_fromProgress.value();
    const qreal strokeWidth = m_from ? m_from->strokeWidth + (m_look.strokeWidth - m_from->strokeWidth) * along
                                     : m_look.strokeWidth;
    const qreal inset = strokeWidth / 2;
    paintRoundedSurface(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), 4, currentFill(),
        currentStroke(), strokeWidth);
    if (KeyboardFocus::showsRing(*this))
        KeyboardFocus::paintRing(painter, continuousRoundedRect(QRectF(rect()), 4), VenkalControlLook::focusRing());
    const QColor textColour = currentTextColour();
    if (m_look.leadingSymbol) {
        HUDPaint::symbol(painter, QRectF(m_look.horizontalPadding, (height() - 20) / 2.0, 20, 20),
            *m_look.leadingSymbol, 18, QFont::DemiBold, textColour);
    }
    chipTitle(m_look).draw(painter, titleRect(), textColour);
    if (m_look.trailingSymbol) {
        const qreal size = m_look.trailingSymbolSize;
        HUDPaint::symbol(painter, QRectF(width() - m_look.horizontalPadding - size - 2, (height() - size - 4) / 2.0,
                                     size + 4, size + 4),
            *m_look.trailingSymbol, size + 4, QFont::DemiBold, textColour);
    }
}

void HUDChipButton::animateFrom(const Look& previous)
{
    if (!m_ticker)
        m_ticker = HUDMotionTicker::repainting(*this, m_fromProgress);
    m_from = previous;
    m_fromProgress.setImmediately(0);
    m_fromProgress.animateTo(1, HUDMotion::selection());
    m_ticker->start();
}

QColor HUDChipButton::restingFill() const
{
    const bool hovered = onHover ? m_highlighted : underMouse();
    return m_look.hoverFill && hovered ? *m_look.hoverFill : m_look.fill;
}

QColor HUDChipButton::currentFill() const
{
    return m_from ? HUDMotion::mix(m_from->fill, restingFill(), m_fromProgress.value()) : restingFill();
}

QColor HUDChipButton::currentStroke() const
{
    return m_from ? HUDMotion::mix(m_from->stroke, m_look.stroke, m_fromProgress.value()) : m_look.stroke;
}

QColor HUDChipButton::currentTextColour() const
{
    return m_from ? HUDMotion::mix(m_from->textColour, m_look.textColour, m_fromProgress.value()) : m_look.textColour;
}

void HUDChipButton::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

bool HUDChipButton::isHighlighted() const
{
    return m_highlighted;
}

void HUDChipButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    if (onHover)
        onHover(true);
    else if (m_look.hoverFill)
        update();
}

void HUDChipButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    if (onHover)
        onHover(false);
    else if (m_look.hoverFill)
        update();
}

HUDActionChipFrame::HUDActionChipFrame(
    QWidget* parent, Look look, bool isSelected, bool isHovered, std::function<void(bool entering)> onHover)
    : QWidget(parent)
    , m_look(std::move(look))
    , m_isSelected(isSelected)
    , m_isHovered(isHovered)
    , m_hover(isHovered ? 1.0 : 0.0)
    , m_ticker(HUDMotionTicker::repainting(*this, m_hover))
    , m_onHover(std::move(onHover))
{
    setAttribute(Qt::WA_Hover);
    setFixedHeight(32);
}

void HUDActionChipFrame::setHovered(bool hovered)
{
    if (m_isHovered == hovered)
        return;
    m_isHovered = hovered;
    m_hover.animateTo(hovered ? 1.0 : 0.0, HUDMotion::hover());
    m_ticker->start();
}

QColor HUDActionChipFrame::currentFill() const
{
    // A selected chip ignores the pointer.
    return m_isSelected ? m_look.selectedFill : HUDMotion::mix(m_look.fill, m_look.hoveredFill, m_hover.value());
}

void HUDActionChipFrame::enterEvent(QEnterEvent*)
{
    m_onHover(true);
}

void HUDActionChipFrame::leaveEvent(QEvent*)
{
    m_onHover(false);
}

void HUDActionChipFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_look.hasShadow)
        painter.fillPath(continuousRoundedRect(shape.translated(0, 3), 4), m_look.shadow);
    paintRoundedSurface(painter, shape, 4, currentFill(), m_isSelected ? m_look.selectedStroke : m_look.stroke);
}

HUDExpansionSlot::HUDExpansionSlot(QWidget* parent)
    : QWidget(parent)
    , m_ticker(new HUDMotionTicker(this, [this] { return step(); }))
{
    setObjectName(QStringLiteral("smart-actions-expansion-slot"));
}

int HUDExpansionSlot::contentHeight() const
{
    if (!m_content)
        return 0;
    if (m_content->minimumHeight() == m_content->maximumHeight())
        return m_content->minimumHeight();
    if (m_content->hasHeightForWidth() && width() > 0)
        return m_content->heightForWidth(width());
    return m_content->sizeHint().height();
}

void HUDExpansionSlot::present(QWidget* content, int fromHeight, bool animates)
{
    m_content = content;
    content->setParent(this);
    content->move(0, 0);
    m_leaving = QPixmap();
    if (animates) {
        m_height.setImmediately(fromHeight);
        m_height.animateTo(contentHeight(), HUDMotion::expansion());
        m_opacity = HUDMotion::Tween::now(0, 1, HUDMotion::fadeIn(), HUDMotion::fadeInDelay);
        auto effect = new QGraphicsOpacityEffect(content);
        effect->setOpacity(0);
        content->setGraphicsEffect(effect);
    } else {
        m_height.setImmediately(contentHeight());
        m_opacity = HUDMotion::Tween { 1, 1 };
    }
    m_ticker->start();
}

void HUDExpansionSlot::presentLeaving(const QPixmap& picture, int fromHeight)
{
    m_content = nullptr;
    m_leaving = picture;
    m_height.setImmediately(fromHeight);
    m_height.animateTo(0, HUDMotion::expansion());
    m_opacity = HUDMotion::Tween::now(1, 0, HUDMotion::fadeOut());
    m_ticker->start();
}

bool HUDExpansionSlot::step()
{
    const bool moving = m_height.isAnimating() || m_opacity.isRunning();
    if (!moving && m_content && m_height.target() != contentHeight())
        m_height.setImmediately(contentHeight());
    setFixedHeight(std::max(0, int(std::lround(m_height.value()))));
    if (m_content) {
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_content->graphicsEffect())) {
            if (m_opacity.isRunning())
                effect->setOpacity(m_opacity.value());
            else
                // Done: the content draws without the effect (scroll views and fields inside it
                // paint as usual).
                m_content->setGraphicsEffect(nullptr);
        }
    } else if (!moving) {
        // What left is gone; the place takes no room, not even the column's spacing.
        hide();
    }
    update();
    return moving;
}

void HUDExpansionSlot::resizeEvent(QResizeEvent*)
{
    if (!m_content)
        return;
    m_content->setGeometry(0, 0, width(), contentHeight());
    if (!m_height.isAnimating() && int(m_height.value()) != contentHeight()) {
        m_height.setImmediately(contentHeight());
        setFixedHeight(contentHeight());
    }
}

void HUDExpansionSlot::paintEvent(QPaintEvent*)
{
    if (m_leaving.isNull())
        return;
    QPainter painter(this);
    painter.setOpacity(m_opacity.value());
    painter.drawPixmap(QPointF(0, 0), m_leaving);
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

#include "moc_smart_translate_hud_controls.cpp"
