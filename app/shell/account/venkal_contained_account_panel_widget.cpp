#include "app/shell/account/venkal_contained_account_panel_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_card_surface_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_symbol_catalog.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/plain_text.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>

#include <cmath>

namespace venkal {

namespace {

constexpr qreal accountPanelHeaderHeight(qreal closeSide)
{
    return closeSide + 2 * VenkalContainedAccountPanelModel::headerPadding;
}

}  // namespace

VenkalContainedAccountPanelWidget::VenkalContainedAccountPanelWidget(
    const QString& cardLabel, const QString& closeLabel, std::function<void()> onClose, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_onClose(std::move(onClose))
    , m_content(content)
{
    setAttribute(Qt::WA_NoSystemBackground);
    // A click on the backdrop takes the focus from the page under it; Tab passes over the
    // backdrop, which shows nothing to act on, to the card's controls.
    setFocusPolicy(Qt::ClickFocus);

    m_cardBody = new QWidget;
    m_card = new VenkalCardSurfaceWidget(VenkalCardSurfaceModel {}, m_cardBody, this);
    m_card->setObjectName(QStringLiteral("settings-account-panel"));
    m_card->setAccessibleName(cardLabel);

    VenkalButtonModel close;
    close.systemImage = "xmark"_symbol;
    close.kind = VenkalButtonKind::outline;
    close.size = VenkalButtonSize::small;
    close.width = VenkalContainedAccountPanelModel::closeButtonWidth;
    m_closeButton = new VenkalButtonWidget(close, m_cardBody);
    m_closeButton->setObjectName(QStringLiteral("settings-account-close"));
    m_closeButton->setAccessibleName(closeLabel);
    setPlainToolTip(*m_closeButton, closeLabel);
    connect(m_closeButton, &QAbstractButton::clicked, this, &VenkalContainedAccountPanelWidget::close);

    m_scroll = new QScrollArea(m_cardBody);
    m_scroll->setObjectName(QStringLiteral("settings-account-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    // The area scrolls to each control Tab gives the focus; a stop of its own, it would hold the
    // focus with nothing named or shown (a click still gives it the arrow keys).
    m_scroll->setFocusPolicy(Qt::ClickFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    if (m_content) {
        m_scroll->setWidget(m_content);
        m_content->setAutoFillBackground(false);
        m_content->installEventFilter(this);
    }

    // The cancel action answers Escape wherever the focus is in the window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &VenkalContainedAccountPanelWidget::close);
}

QWidget* VenkalContainedAccountPanelWidget::card() const
{
    return m_card;
}

void VenkalContainedAccountPanelWidget::setCardArea(const QRect& area)
{
    m_cardArea = area;
    layoutCard();
}

QRect VenkalContainedAccountPanelWidget::cardArea() const
{
    return m_cardArea.value_or(rect());
}

void VenkalContainedAccountPanelWidget::close()
{
    if (m_onClose)
        m_onClose();
}

void VenkalContainedAccountPanelWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor backdrop(Qt::black);
    backdrop.setAlphaF(VenkalContainedAccountPanelModel::backdropOpacity);
    painter.fillRect(rect(), backdrop);
    // The card's creative glass is see-through, and the page under the panel (the profile card
    // that opened it) showed through its body: it is laid on the dark canvas, as the kit's menus
    // are, so the card covers what is under it in every appearance.
    if (VenkalControlLook::isCreative()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(m_card->geometry()), VenkalCardSurfaceModel::cornerRadius),
            VenkalColorTokens::dark().bgCanvas);
    }
}

void VenkalContainedAccountPanelWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

void VenkalContainedAccountPanelWidget::mousePressEvent(QMouseEvent* event)
{
    m_backdropPressed = event->button() == Qt::LeftButton && !m_card->geometry().contains(event->position().toPoint());
    event->accept();
}

void VenkalContainedAccountPanelWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const bool onBackdrop = !m_card->geometry().contains(event->position().toPoint());
    const bool click = m_backdropPressed && onBackdrop && event->button() == Qt::LeftButton;
    m_backdropPressed = false;
    event->accept();
    if (click)
        close();
}

void VenkalContainedAccountPanelWidget::keyPressEvent(QKeyEvent* event)
{
    // Escape is the shortcut's; nothing else reaches the page under the panel.
    event->accept();
}

void VenkalContainedAccountPanelWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QWidget* focused = window()->focusWidget();
    if (focused && focused != this && !isAncestorOf(focused)) {
        m_opener = focused;
        m_openerByKeyboard = KeyboardFocus::cameByKeyboard(*focused);
    }
    if (!isAncestorOf(QApplication::focusWidget()))
        KeyboardFocus::giveFirstControlFocus(*this);
}

void VenkalContainedAccountPanelWidget::hideEvent(QHideEvent* event)
{
    // Before the toolkit passes the focus of a hidden widget on to the next one in the chain,
    // which is some control of the page under the panel.
    if (QWidget* focused = QApplication::focusWidget(); (focused == this || isAncestorOf(focused)) && m_opener && m_opener->isVisible()
        && m_opener->isEnabled())
        KeyboardFocus::giveFocus(*m_opener, m_openerByKeyboard);
    QWidget::hideEvent(event);
}

bool VenkalContainedAccountPanelWidget::focusNextPrevChild(bool next)
{
    QWidget* from = QApplication::focusWidget();
    if (!isVisible() || !from || !isAncestorOf(from))
        return QWidget::focusNextPrevChild(next);
    // Round the card's own controls: the chain goes on into the page, which the backdrop covers.
    for (QWidget* step = next ? from->nextInFocusChain() : from->previousInFocusChain(); step && step != from;
         step = next ? step->nextInFocusChain() : step->previousInFocusChain()) {
        if (isAncestorOf(step) && step->isEnabled() && step->isVisibleTo(this) && (step->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            step->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

bool VenkalContainedAccountPanelWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        measureContent();
    return QWidget::eventFilter(watched, event);
}

void VenkalContainedAccountPanelWidget::measureContent()
{
    if (!m_content)
        return;
    const int width = m_scroll->viewport()->width() > 0 ? m_scroll->viewport()->width() : m_content->width();
    const int height = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    if (m_model.acceptContentHeight(qreal(height)))
        layoutCard();
}

void VenkalContainedAccountPanelWidget::layoutCard()
{
    using Model = VenkalContainedAccountPanelModel;
    const QRect area = cardArea();
    const qreal cardWidth = Model::cardWidth(area.width());
    const qreal closeSide = m_closeButton->sizeHint().height();
    const qreal headerHeight = accountPanelHeaderHeight(closeSide);
    if (m_content) {
        const int contentWidth = int(cardWidth);
        const int contentHeight = m_content->hasHeightForWidth() ? m_content->heightForWidth(contentWidth)
                                                                 : m_content->sizeHint().height();
        m_model.acceptContentHeight(qreal(contentHeight));
        m_content->resize(contentWidth, std::max(contentHeight, 0));
    }
    const qreal scrollHeight = m_model.scrollAreaHeight(area.height());
    const qreal cardHeight = headerHeight + scrollHeight;
    m_card->setGeometry(QRectF(area.x() + area.width() - Model::outerPadding - cardWidth, area.y() + Model::outerPadding,
                            cardWidth, cardHeight)
                            .toRect());
    m_closeButton->setGeometry(QRectF(cardWidth - Model::headerPadding - Model::closeButtonWidth, Model::headerPadding,
                                   Model::closeButtonWidth, closeSide)
                                   .toRect());
    m_scroll->setGeometry(QRectF(0, headerHeight, cardWidth, scrollHeight).toRect());
}

}  // namespace venkal

#include "moc_venkal_contained_account_panel_widget.cpp"
