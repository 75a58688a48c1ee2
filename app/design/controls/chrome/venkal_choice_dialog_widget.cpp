#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_card_surface_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

VenkalButtonKind choiceButtonKind(VenkalChoiceDialogWidget::Role role)
{
    switch (role) {
    case VenkalChoiceDialogWidget::Role::primary:
        return VenkalButtonKind::filled;
    case VenkalChoiceDialogWidget::Role::secondary:
        return VenkalButtonKind::gray;
    case VenkalChoiceDialogWidget::Role::cancel:
        return VenkalButtonKind::outline;
    case VenkalChoiceDialogWidget::Role::destructive:
        return VenkalButtonKind::filled;
    }
    return VenkalButtonKind::gray;
}

TrackedTextStyle choiceDialogTextStyle(const QFont& font)
{
    TrackedTextStyle style;
    style.font = font;
    style.alignment = Qt::AlignLeft | Qt::AlignTop;
    return style;
}

}  // namespace

VenkalChoiceDialogWidget::VenkalChoiceDialogWidget(
    const QString& title, const QString& message, const QList<Choice>& choices, QWidget* parent)
    : QWidget(parent)
    , m_choices(choices)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    AccessibleRole::set(*this, QAccessible::Dialog);
    setAccessibleName(title);
    setPlainDescription(*this, message);

    m_body = new QWidget;
    m_card = new VenkalCardSurfaceWidget(VenkalCardSurfaceModel {}, m_body, this);
    m_card->setObjectName(QStringLiteral("choice-dialog-card"));

    m_title = new TrackedTextLabel(m_body);
    m_title->setObjectName(QStringLiteral("choice-dialog-title"));
    m_title->setTextStyle(choiceDialogTextStyle(VenkalControlLook::sourceSerif(VenkalControlLook::Weight::semibold, 20)));
    m_title->setColourSource([] { return VenkalControlLook::textPrimary(); });
    m_title->setText(title);

    m_message = new TrackedTextLabel(m_body);
    m_message->setObjectName(QStringLiteral("choice-dialog-message"));
    m_message->setTextStyle(choiceDialogTextStyle(VenkalControlLook::figtree(VenkalControlLook::Weight::regular, 14)));
    m_message->setColourSource([] { return VenkalControlLook::modalSubtitle(); });
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());

    for (int index = 0; index < m_choices.size(); ++index) {
        const Choice& choice = m_choices.at(index);
        VenkalButtonModel model;
        model.title = choice.title;
        model.kind = choiceButtonKind(choice.role);
        model.size = VenkalButtonSize::medium;
        auto* button = new VenkalButtonWidget(model, m_body);
        if (choice.role == Role::destructive) {
            // Filled in the appearance's danger colour, its label legible on it.
            VenkalButtonStyleModel style = model.style();
            style.tint = VenkalControlLook::danger();
            button->chrome()->setStyle(style);
        }
        button->setObjectName(choice.name);
        connect(button, &QAbstractButton::clicked, this, [this, index] { choose(index); });
        m_buttons.append(button);
    }
    if (parent)
        parent->installEventFilter(this);
}

QWidget* VenkalChoiceDialogWidget::card() const
{
    return m_card;
}

QString VenkalChoiceDialogWidget::title() const
{
    return m_title->text();
}

QString VenkalChoiceDialogWidget::message() const
{
    return m_message->text();
}

QList<QAbstractButton*> VenkalChoiceDialogWidget::buttons() const
{
    QList<QAbstractButton*> buttons;
    for (VenkalButtonWidget* button : m_buttons)
        buttons.append(button);
    return buttons;
}

void VenkalChoiceDialogWidget::present()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    layoutCard();
    show();
    raise();
    if (m_buttons.isEmpty())
        return;
    VenkalButtonWidget* first = m_buttons.first();
    const auto destructive = std::find_if(m_choices.cbegin(), m_choices.cend(), [](const Choice& c) { return c.role == Role::destructive; });
    const auto cancel = std::find_if(m_choices.cbegin(), m_choices.cend(), [](const Choice& c) { return c.role == Role::cancel; });
    if (destructive != m_choices.cend() && cancel != m_choices.cend())
        first = m_buttons.at(int(cancel - m_choices.cbegin()));
    first->setFocus(Qt::OtherFocusReason);
}

void VenkalChoiceDialogWidget::choose(int index)
{
    if (index < 0 || index >= m_choices.size())
        return;
    // The action may take the dialog down.
    const std::function<void()> action = m_choices.at(index).action;
    if (action)
        action();
}

void VenkalChoiceDialogWidget::layoutCard()
{
    const qreal cardWidth = std::clamp(width() - 2 * outerPadding, 0.0, maximumCardWidth);
    const qreal inner = std::max(0.0, cardWidth - 2 * cardPadding);
    const int innerWidth = int(inner);
    qreal y = cardPadding;
    const int titleHeight = m_title->heightForWidth(innerWidth);
    m_title->setGeometry(QRectF(cardPadding, y, inner, titleHeight).toRect());
    y += titleHeight;
    if (m_message->isVisibleTo(m_body)) {
        y += titleSpacing;
        const int messageHeight = m_message->heightForWidth(innerWidth);
        m_message->setGeometry(QRectF(cardPadding, y, inner, messageHeight).toRect());
        y += messageHeight;
    }
    y += buttonsTopSpacing;
    // One row at the trailing edge when the buttons fit side by side, else one under another
    // across the card.
    qreal rowWidth = 0;
    for (VenkalButtonWidget* button : std::as_const(m_buttons))
        rowWidth += button->sizeHint().width();
    rowWidth += buttonSpacing * std::max<qsizetype>(0, m_buttons.size() - 1);
    if (rowWidth <= inner) {
        qreal x = cardPadding + inner - rowWidth;
        qreal rowHeight = 0;
        for (VenkalButtonWidget* button : std::as_const(m_buttons)) {
            const QSize hint = button->sizeHint();
            button->setGeometry(QRectF(x, y, hint.width(), hint.height()).toRect());
            x += hint.width() + buttonSpacing;
            rowHeight = std::max<qreal>(rowHeight, hint.height());
        }
        y += rowHeight;
    } else {
        for (int index = 0; index < m_buttons.size(); ++index) {
            VenkalButtonWidget* button = m_buttons.at(index);
            if (index > 0)
                y += buttonSpacing;
            const int height = button->sizeHint().height();
            button->setGeometry(QRectF(cardPadding, y, inner, height).toRect());
            y += height;
        }
    }
    const qreal cardHeight = std::min(y + cardPadding, std::max(0.0, height() - 2 * outerPadding));
    m_card->setGeometry(QRectF((width() - cardWidth) / 2, (height() - cardHeight) / 2, cardWidth, cardHeight).toRect());
}

void VenkalChoiceDialogWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor backdrop(Qt::black);
    backdrop.setAlphaF(backdropOpacity);
    painter.fillRect(rect(), backdrop);
}

void VenkalChoiceDialogWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

void VenkalChoiceDialogWidget::mousePressEvent(QMouseEvent* event)
{
    // The window under the dialog takes no clicks until a choice is made.
    event->accept();
}

void VenkalChoiceDialogWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        for (int index = 0; index < m_choices.size(); ++index) {
            if (m_choices.at(index).role == Role::cancel) {
                choose(index);
                break;
            }
        }
    }
    // Nothing reaches the page under the dialog.
    event->accept();
}

bool VenkalChoiceDialogWidget::focusNextPrevChild(bool next)
{
    if (m_buttons.isEmpty())
        return false;
    const qsizetype current = m_buttons.indexOf(static_cast<VenkalButtonWidget*>(focusWidget()));
    const qsizetype count = m_buttons.size();
    const qsizetype target = current < 0 ? 0 : (current + (next ? 1 : count - 1)) % count;
    m_buttons.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool VenkalChoiceDialogWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

}  // namespace venkal

#include "moc_venkal_choice_dialog_widget.cpp"
