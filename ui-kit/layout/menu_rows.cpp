#include "ui-kit/layout/menu_rows.h"

#include "ui-kit/access/accessible_role.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/painted_text.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace venkal {

MenuRowButton::MenuRowButton(const MenuRowEntry& entry, const MenuRowLook& look, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    // Read as a menu item named by its title, checkable and checked on the current row: Qt's
    // own reading of a button would leave out that the row is the current choice.
    AccessibleRole::set(*this, QAccessible::MenuItem);
    setText(entry.title);
    m_opensSubmenu = bool(entry.submenu);
    m_icon = entry.icon;
    setCheckable(!m_opensSubmenu);
    setChecked(entry.isSelected && !m_opensSubmenu);
    // Disabled, the toolkit takes no click and gives no focus to the row, and the reader's
    // interface reports it unavailable with no press to offer.
    setEnabled(entry.isEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MenuRowButton::nextCheckState()
{
    // A click neither unticks the current row nor ticks another: the menu closes, and what
    // the choice changed decides the ticks the next time it opens.
}

bool MenuRowButton::isHighlighted() const
{
    return hasFocus();
}

QSize MenuRowButton::sizeHint() const
{
    // Measured as the row draws it: in its own font and device, and rounded up. The rounded
    // advance of the whole pixels was a fraction short of the title, which was then elided in a
    // menu whose width it had itself chosen.
    const QFontMetricsF metrics(m_look.titleFont.resolve(font()), this);
    const int title = int(std::ceil(metrics.horizontalAdvance(text())));
    return QSize(2 * horizontalPadding + markSide + markSpacing + title + (m_opensSubmenu ? markSpacing + markSide : 0), rowHeight);
}

void MenuRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(unavailableOpacity);
    if (isHighlighted() && m_look.highlight)
        paintRoundedSurface(painter, QRectF(rect()), 6, m_look.highlight(), QColor());
    const QColor colour = m_look.text ? m_look.text() : palette().color(QPalette::WindowText);
    const QRectF mark(horizontalPadding, (height() - markSide) / 2.0, markSide, markSide);
    if (!m_icon.isNull()) {
        painter.drawImage(mark, m_icon);
    } else if (m_look.paintMark && !m_opensSubmenu) {
        painter.save();
        painter.setOpacity(painter.opacity() * (isChecked() ? 1.0 : unselectedMarkOpacity));
        m_look.paintMark(painter, mark, isChecked(), colour);
        painter.restore();
    }
    const qreal left = mark.right() + markSpacing;
    qreal right = width() - horizontalPadding;
    if (m_opensSubmenu) {
        // A small chevron at the trailing edge says the row opens more rows.
        const QRectF arrow(right - markSide, (height() - markSide) / 2.0, markSide, markSide);
        QPainterPath chevron;
        chevron.moveTo(arrow.center() + QPointF(-2, -4));
        chevron.lineTo(arrow.center() + QPointF(2, 0));
        chevron.lineTo(arrow.center() + QPointF(-2, 4));
        painter.save();
        painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(chevron);
        painter.restore();
        right = arrow.left() - markSpacing;
    }
    const QRectF title(left, 0, std::max<qreal>(0, right - left), height());
    painter.setFont(m_look.titleFont.resolve(font()));
    painter.setPen(colour);
    // The menu is as wide as its widest row up to its cap: only there does a title give way,
    // shortened on purpose. Short of the cap a row without room is a fault of the menu's, and
    // is drawn whole for the measure of cut texts to tell.
    const auto* menu = qobject_cast<const MenuRowPopup*>(window());
    const bool atTheCap = menu && menu->isCappedInWidth();
    painted_text::draw(painter, title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(), atTheCap ? Qt::ElideRight : Qt::ElideNone);
}

void MenuRowButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        click();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The menu's to handle.
        event->ignore();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void MenuRowButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setFocus(Qt::MouseFocusReason);
}

void MenuRowButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void MenuRowButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

MenuRowPopup::MenuRowPopup(const QList<MenuRowEntry>& entries, MenuRowLook look, QWidget* anchor)
    : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint)
    , m_look(std::move(look))
    , m_anchor(anchor)
{
    setObjectName(QStringLiteral("menu-rows"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    // A press on the control that opened the menu closes it; replayed, it would open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    AccessibleRole::set(*this, QAccessible::PopupMenu);
    if (anchor) {
        setAccessibleName(anchor->accessibleName());
        AccessibleRole::anchorMenu(*anchor, *this);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);
    m_entries = entries;
    for (int index = 0; index < m_entries.size(); ++index) {
        const MenuRowEntry& entry = m_entries.at(index);
        auto* row = new MenuRowButton(entry, m_look, this);
        row->setObjectName(QStringLiteral("menu-row"));
        if (entry.submenu) {
            connect(row, &QAbstractButton::clicked, this, [this, index] { openSubmenu(index); });
        } else {
            connect(row, &QAbstractButton::clicked, this, [this, choose = entry.choose] {
                // Closed first: the action may rebuild the view that holds the menu's control.
                close();
                if (choose)
                    choose();
            });
        }
        column->addWidget(row);
        m_rows << row;
    }
}

void MenuRowPopup::openSubmenu(int index)
{
    if (index < 0 || index >= m_entries.size() || !m_entries.at(index).submenu)
        return;
    if (m_submenu)
        m_submenu->close();
    // A choice in the submenu closes this menu too, before its action runs.
    QList<MenuRowEntry> children = m_entries.at(index).submenu();
    for (MenuRowEntry& child : children) {
        if (child.submenu)
            continue;
        child.choose = [menu = QPointer<MenuRowPopup>(this), choose = std::move(child.choose)] {
            if (menu)
                menu->close();
            if (choose)
                choose();
        };
    }
    auto* submenu = new MenuRowPopup(children, m_look, m_rows.at(index));
    submenu->setAccessibleName(m_rows.at(index)->text());
    submenu->m_beside = true;
    m_submenu = submenu;
    submenu->popUp();
}

int MenuRowPopup::focusedRow() const
{
    for (int index = 0; index < m_rows.size(); ++index) {
        if (m_rows[index]->hasFocus())
            return index;
    }
    return -1;
}

void MenuRowPopup::focusRow(int index, int step)
{
    const int count = int(m_rows.size());
    for (int tried = 0; tried < count; ++tried, index += step) {
        MenuRowButton* row = m_rows[((index % count) + count) % count];
        if (row->isEnabled()) {
            row->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void MenuRowPopup::paintPanel(QPainter& painter, const QRectF& rect, const MenuRowLook& look)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.panelLayers) {
        for (const QColor& layer : look.panelLayers())
            paintRoundedSurface(painter, rect, cornerRadius, layer, QColor());
    }
    paintRoundedSurface(painter, rect, cornerRadius, QColor(), look.panelOutline ? look.panelOutline() : QColor());
}

QRegion MenuRowPopup::panelMask(const QSize& size)
{
    return QRegion(continuousRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), cornerRadius).toFillPolygon().toPolygon());
}

void MenuRowPopup::popUp()
{
    QSize size = sizeHint();
    if (m_anchor)
        size.setWidth(std::max(size.width(), m_anchor->width()));
    const int widest = std::max(maximumWidth, m_anchor ? m_anchor->width() : 0);
    m_cappedInWidth = size.width() > widest;
    size.setWidth(std::min(size.width(), widest));
    resize(size);
    if (m_anchor && m_beside) {
        // Beside the row, its first row level with it; on the other side without room.
        QPoint at = m_anchor->mapToGlobal(QPoint(m_anchor->width() + inset, -inset));
        if (const QScreen* screen = m_anchor->screen()) {
            const QRect room = screen->availableGeometry();
            if (at.x() + width() > room.right() + 1)
                at.setX(m_anchor->mapToGlobal(QPoint(0, 0)).x() - inset - width());
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - width())));
            at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - height())));
        }
        move(at);
    } else if (m_anchor) {
        QPoint at = m_anchor->mapToGlobal(QPoint(0, m_anchor->height() + 2));
        if (const QScreen* screen = m_anchor->screen()) {
            const QRect room = screen->availableGeometry();
            if (at.y() + height() > room.bottom() + 1)
                at.setY(std::max(room.top(), m_anchor->mapToGlobal(QPoint(0, 0)).y() - 2 - height()));
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - width())));
        }
        move(at);
    }
    // Without a compositor the window's corners would show black; the mask cuts them away.
    setMask(panelMask(QWidget::size()));
    show();
    int current = 0;
    for (int index = 0; index < m_rows.size(); ++index) {
        if (m_rows[index]->isChecked() && m_rows[index]->isEnabled()) {
            current = index;
            break;
        }
    }
    focusRow(current);
}

void MenuRowPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPanel(painter, QRectF(rect()), m_look);
}

void MenuRowPopup::keyPressEvent(QKeyEvent* event)
{
    const int current = focusedRow();
    switch (event->key()) {
    case Qt::Key_Down:
        focusRow(current < 0 ? 0 : current + 1);
        return;
    case Qt::Key_Up:
        focusRow(current < 0 ? int(m_rows.size()) - 1 : current - 1, -1);
        return;
    case Qt::Key_Home:
        focusRow(0);
        return;
    case Qt::Key_End:
        focusRow(int(m_rows.size()) - 1, -1);
        return;
    case Qt::Key_Right:
        if (current >= 0 && m_rows[current]->opensSubmenu())
            openSubmenu(current);
        return;
    case Qt::Key_Left:
        if (!m_beside)
            return;
        [[fallthrough]];
    case Qt::Key_Escape:
        // A submenu hands the keyboard to the menu under it, and goes once that menu holds it:
        // with no window holding it for a moment, the toolkit would close every menu.
        if (m_beside && m_anchor) {
            m_anchor->window()->activateWindow();
            m_anchor->setFocus(Qt::OtherFocusReason);
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return;
        }
        close();
        if (m_anchor)
            m_anchor->setFocus(Qt::OtherFocusReason);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

}  // namespace venkal

#include "moc_menu_rows.cpp"
