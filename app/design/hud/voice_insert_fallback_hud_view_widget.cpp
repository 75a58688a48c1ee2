#include "app/design/hud/voice_insert_fallback_hud_view_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/hud/hud_keyboard_control.h"
#include "app/design/hud/hud_paint.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/layout/overlay_scroll_bar.h"
#include "ui-kit/text/plain_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

constexpr qreal kFallbackCardInset = 13;
constexpr qreal kFallbackHorizontalPadding = 13;
constexpr qreal kFallbackVerticalPadding = 9;
constexpr qreal kFallbackButtonHeight = 28;
// The close button's width and the gap before it, beside the title and the detail.
constexpr qreal kFallbackHeaderCloseRoom = 32 + 10;

QFont fallbackDetailFont()
{
    return HUDPaint::figtree(HUDPaint::Face::regular, 11);
}

// The detail's width in a panel of `panelWidth`: the card less its padding and the close button.
qreal fallbackDetailWidth(const VoiceInsertFallbackHUDController::Presentation& presentation, int panelWidth)
{
    const qreal card = panelWidth - 2 * kFallbackCardInset;
    return card - 2 * kFallbackHorizontalPadding - (presentation.onClose ? kFallbackHeaderCloseRoom : 0);
}

} // namespace

QSize VoiceInsertFallbackHUDViewWidget::sizeOf(const VoiceInsertFallbackHUDController::Presentation& presentation)
{
    QSize size = presentation.panelSize();
    const QString detail = presentation.shownDetail();
    if (detail.isEmpty())
        return size;
    // The panel's own height leaves the detail two lines.
    const qreal width = fallbackDetailWidth(presentation, size.width());
    const qreal whole = HUDPaint::textHeight(detail, fallbackDetailFont(), width);
    const qreal twoLines = HUDPaint::textHeight(detail, fallbackDetailFont(), width, 2);
    size.rheight() += int(std::ceil(std::max<qreal>(0, whole - twoLines)));
    return size;
}

VoiceInsertFallbackHUDViewWidget::VoiceInsertFallbackHUDViewWidget(
    VoiceInsertFallbackHUDController::Presentation presentation, QWidget* parent)
    : QWidget(parent), m_presentation(std::move(presentation))
{
    setObjectName(QStringLiteral("VoiceInsertFallbackHUDView"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The card is painted, and it comes unasked holding what may be the person's only copy of
    // what they said (words that could not be written, a recording that was not sent): a
    // screen reader speaks an alert as it shows, its title as the name and what it says under
    // the title (the detail, and the words or the time of a compact card) as the description.
    setAccessibleName(m_presentation.title);
    QStringList said;
    if (const QString detail = m_presentation.shownDetail(); !detail.isEmpty())
        said << detail;
    if (!m_presentation.showsExpandedPreview && !m_presentation.previewText().trimmed().isEmpty())
        said << m_presentation.previewText();
    setPlainDescription(*this, said.join(QLatin1Char('\n')));
    AccessibleRole::set(*this, QAccessible::AlertMessage);
    if (m_presentation.showsExpandedPreview) {
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(QStringLiteral("text"));
        m_text->setReadOnly(true);
        m_text->setFocusPolicy(Qt::NoFocus);
        m_text->setFrameShape(QFrame::NoFrame);
        m_text->setPlainText(m_presentation.boxText());
        m_text->setFont(HUDPaint::figtree(HUDPaint::Face::medium, 13));
        m_text->viewport()->setAutoFillBackground(false);
        m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
        QPalette palette = m_text->palette();
        palette.setColor(QPalette::Text, TarvoPalette::shared().current().textPrimary);
        m_text->setPalette(palette);
        m_text->document()->setDocumentMargin(10);
        // The box scrolls with an indicator of the panel's own colours, not the desktop style's;
        // the text wraps, so only down.
        m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        OverlayScrollBar::apply(*m_text->verticalScrollBar(),
            HUDPaint::withOpacity(TarvoPalette::shared().current().textPrimary, 0.32));
    }
    const auto makeButton = [this](const QString& title, VenkalButtonKind kind, const char* name,
                                const std::function<void()>& action) -> VenkalButtonWidget* {
        if (!action)
            return nullptr;
        VenkalButtonModel model;
        model.title = title;
        model.kind = kind;
        model.size = VenkalButtonSize::small;
        auto* button = new VenkalButtonWidget(model, this);
        button->setObjectName(QString::fromLatin1(name));
        // Reached by Tab once the user brings the panel forward; a click leaves the focus alone.
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QAbstractButton::clicked, this, [action] { action(); });
        return button;
    };
    m_reinsert = makeButton(m_presentation.reinsertTitle(), VenkalButtonKind::gray, "reinsert", m_presentation.onReinsert);
    m_copy = makeButton(m_presentation.copyTitle(), VenkalButtonKind::filled, "copy", m_presentation.onCopy);
    if (m_presentation.onClose) {
        // The painted close mark, for the keyboard and screen readers: after the buttons.
        m_close = new HUDKeyboardControl(m_presentation.closeTitle(), 4, m_presentation.onClose, this);
        m_close->setObjectName(QStringLiteral("close"));
    }
    // The primary action first, as the row reads from the trailing end.
    if (m_copy && m_reinsert)
        setTabOrder(m_copy, m_reinsert);
    resize(sizeOf(m_presentation));
    layoutChildren();
}

QRectF VoiceInsertFallbackHUDViewWidget::cardRect() const
{
    return QRectF(rect()).adjusted(kFallbackCardInset, 0, -kFallbackCardInset, 0);
}

QPainterPath VoiceInsertFallbackHUDViewWidget::paintedShape() const
{
    return continuousRoundedRect(cardRect(), 8);
}

QRectF VoiceInsertFallbackHUDViewWidget::closeButtonRect() const
{
    if (!m_presentation.onClose)
        return {};
    const QRectF card = cardRect();
    return QRectF(card.right() - kFallbackHorizontalPadding - 32, card.top() + kFallbackVerticalPadding, 32, 32);
}

TrackedTextLayout VoiceInsertFallbackHUDViewWidget::previewLayout() const
{
    TrackedTextStyle style;
    style.font = HUDPaint::figtree(HUDPaint::Face::medium, 13);
    style.maxLines = 1;
    return TrackedTextLayout(m_presentation.previewText(), style);
}

QString VoiceInsertFallbackHUDViewWidget::shownPreview() const
{
    return previewLayout().layout(previewRect().width()).shownText;
}

QRectF VoiceInsertFallbackHUDViewWidget::previewRect() const
{
    const QRectF card = cardRect();
    const qreal buttonsTop = card.bottom() - kFallbackVerticalPadding - kFallbackButtonHeight;
    if (m_presentation.showsExpandedPreview) {
        const qreal height = std::min<qreal>(112, buttonsTop - 10 - (card.top() + kFallbackVerticalPadding + 32 + 10));
        return QRectF(card.left() + kFallbackHorizontalPadding, buttonsTop - 10 - height,
            card.width() - 2 * kFallbackHorizontalPadding, height);
    }
    return QRectF(card.left() + kFallbackHorizontalPadding, buttonsTop - 8 - 18,
        card.width() - 2 * kFallbackHorizontalPadding, 18);
}

void VoiceInsertFallbackHUDViewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void VoiceInsertFallbackHUDViewWidget::layoutChildren()
{
    const QRectF card = cardRect();
    if (m_text)
        m_text->setGeometry(previewRect().toRect());
    if (m_close)
        m_close->setGeometry(closeButtonRect().toAlignedRect());
    // The buttons keep their ideal width at the trailing end of the row.
    qreal right = card.right() - kFallbackHorizontalPadding;
    const qreal top = card.bottom() - kFallbackVerticalPadding - kFallbackButtonHeight;
    for (VenkalButtonWidget* button : { m_copy, m_reinsert }) {
        if (!button)
            continue;
        const QSize hint = button->sizeHint();
        button->setGeometry(QRect(qRound(right - hint.width()), qRound(top), hint.width(), qRound(kFallbackButtonHeight)));
        right -= hint.width() + 8;
    }
}

void VoiceInsertFallbackHUDViewWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_presentation.onClose && closeButtonRect().contains(event->position())) {
        const std::function<void()> close = m_presentation.onClose;
        close();
        return;
    }
    QWidget::mousePressEvent(event);
}

void VoiceInsertFallbackHUDViewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TarvoPalette& palette = TarvoPalette::shared();
    const TarvoPaletteValues& values = palette.current();
    const bool light = HUDPaint::isLightPalette();
    const QRectF card = cardRect();
    const QPainterPath shape = continuousRoundedRect(card, 8);
    painter.fillPath(shape, light ? VenkalColorTokens::light().bgCanvas : VenkalColorTokens::dark().bgCanvas);
    HUDPaint::surfaceCard(painter, card, 8, VenkalColorTokens::current().borderDefault);

    const QRectF close = closeButtonRect();
    const qreal left = card.left() + kFallbackHorizontalPadding;
    const qreal headerRight = close.isNull() ? card.right() - kFallbackHorizontalPadding : close.left() - 10;
    const qreal top = card.top() + kFallbackVerticalPadding;
    const QFont titleFont = HUDPaint::figtree(HUDPaint::Face::semibold, 12);
    HUDPaint::text(painter, QRectF(left, top, headerRight - left, 16), m_presentation.title, titleFont, values.textPrimary);
    const QString detail = m_presentation.shownDetail();
    if (!detail.isEmpty()) {
        // Whole: the panel is made tall enough for it.
        const QFont detailFont = fallbackDetailFont();
        const qreal height = HUDPaint::textHeight(detail, detailFont, headerRight - left);
        HUDPaint::text(painter, QRectF(left, top + 16 + 4, headerRight - left, height), detail, detailFont,
            values.textSecondary, 0, 1.0, Qt::AlignLeft | Qt::AlignTop);
    }
    if (!close.isNull()) {
        paintRoundedSurface(painter, close, 4, palette.hudIconButtonBackground(), palette.hudIconButtonOutline());
        HUDPaint::symbol(painter, close, QStringLiteral("xmark"), 12, QFont::Bold, values.textPrimary);
    }
    if (m_presentation.showsExpandedPreview) {
        const QRectF box = previewRect();
        paintRoundedSurface(painter, box, 4, HUDPaint::withOpacity(palette.hudBackground(), 0.62),
            light ? palette.hudLightOutline() : palette.outline());
    } else {
        previewLayout().draw(painter, previewRect(), values.textPrimary);
    }
}

} // namespace venkal

#include "moc_voice_insert_fallback_hud_view_widget.cpp"
