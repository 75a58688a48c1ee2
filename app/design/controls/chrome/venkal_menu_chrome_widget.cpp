#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/surfaces/symbol_glyph.h"
#include "ui-kit/text/tracked_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace venkal {

namespace {

constexpr qreal kIndicatorSize = 16.0;
constexpr qreal kIndicatorGap = 4.0;

// One choice of a drop-down, read while its menu is closed: a checkable menu item named by its
// title, checked (and selected) when it is the one shown, whose press chooses it as a click on
// its row would; not showing, as the items of a closed list are not. It reads the choices afresh each time, so it follows the drop-down's changes.
class VenkalMenuChoiceAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    VenkalMenuChoiceAccessible(QAccessibleInterface* menu, int index)
        : m_menu(menu)
        , m_index(index)
    {
    }

    bool isValid() const override { return m_menu->isValid() && m_index < choices().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_menu->window(); }
    QAccessibleInterface* parent() const override { return m_menu; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name && isValid() ? choices().at(m_index).title : QString();
    }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override { return m_menu->rect(); }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const bool current = isValid() && choices().at(m_index).isSelected;
        state.checkable = true;
        state.checked = current;
        state.selectable = true;
        state.selected = current;
        state.disabled = !menuWidget()->isEnabled() || (isValid() && !choices().at(m_index).isEnabled);
        // Items of a closed list: read, chosen, never showing.
        state.invisible = true;
        state.offscreen = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return { pressAction() }; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& actionName) override
    {
        if (actionName != pressAction() || !isValid() || !menuWidget()->isEnabled())
            return;
        const MenuRowEntry entry = choices().at(m_index);
        if (entry.isEnabled && entry.choose)
            entry.choose();
    }

private:
    VenkalMenuChromeWidget* menuWidget() const { return static_cast<VenkalMenuChromeWidget*>(m_menu->object()); }
    QList<MenuRowEntry> choices() const { return menuWidget()->choices(); }

    QAccessibleInterface* m_menu;
    int m_index;
};

// Read as Qt reads its own drop-down (a combo box): named by its row, its value and its text the
// choice it shows, its children the choices (the shown one checked), and opened by the press or
// show-menu action. Qt's tool button would be read by its name alone, so the current choice
// never reached the listener.
class VenkalMenuChromeAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit VenkalMenuChromeAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::ComboBox)
    {
    }

    ~VenkalMenuChromeAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_choiceIDs))
            QAccessible::deleteAccessibleInterface(id);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return shown();
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            text = shown();
        return text;
    }

    // The choices, then the menu while it is open (a popup Qt leaves out of the application's
    // children), so a reader reaches the rows it shows from here.
    int childCount() const override { return choiceCount() + (AccessibleRole::shownMenu(*widget()) ? 1 : 0); }

    QAccessibleInterface* child(int index) const override
    {
        if (QWidget* open = AccessibleRole::shownMenu(*widget()); open && index == choiceCount())
            return QAccessible::queryAccessibleInterface(open);
        if (index < 0 || index >= choiceCount())
            return nullptr;
        while (m_choiceIDs.size() <= index) {
            auto* choice = new VenkalMenuChoiceAccessible(const_cast<VenkalMenuChromeAccessible*>(this), int(m_choiceIDs.size()));
            m_choiceIDs.append(QAccessible::registerAccessibleInterface(choice));
        }
        return QAccessible::accessibleInterface(m_choiceIDs.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (QWidget* open = AccessibleRole::shownMenu(*widget()); open && child && child->object() == open)
            return choiceCount();
        for (qsizetype index = 0; index < m_choiceIDs.size(); ++index) {
            if (QAccessible::accessibleInterface(m_choiceIDs.at(index)) == child)
                return index < choiceCount() ? int(index) : -1;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.expandable = true;
        state.expanded = AccessibleRole::shownMenu(*widget()) != nullptr;
        return state;
    }

    QStringList actionNames() const override
    {
        return { pressAction(), showMenuAction() };
    }

    void doAction(const QString& actionName) override
    {
        if (!widget()->isEnabled())
            return;
        if (actionName == pressAction() || actionName == showMenuAction())
            menu()->click();
    }

    // The shown choice as read-only text, for readers that read a drop-down's text.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shown();
        if (startOffset < 0 || endOffset < startOffset || startOffset > all.size())
            return QString();
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    VenkalMenuChromeWidget* menu() const { return static_cast<VenkalMenuChromeWidget*>(widget()); }
    int choiceCount() const { return int(menu()->choices().size()); }
    QString shown() const { return menu()->text(); }

    mutable QList<QAccessible::Id> m_choiceIDs;
};

QAccessibleInterface* venkalMenuChromeAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("venkal::VenkalMenuChromeWidget") && object && object->isWidgetType())
        return new VenkalMenuChromeAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

VenkalMenuChromeWidget::VenkalMenuChromeWidget(VenkalButtonSize size, QWidget* parent) : QToolButton(parent) {
    static const bool registered = [] {
        QAccessible::installFactory(venkalMenuChromeAccessibleFactory);
        return true;
    }();
    Q_UNUSED(registered);
    // Its interface reads the choice shown; a menu anchored here must not replace it.
    AccessibleRole::keepOwnInterface(*this);
    m_model.size = size;
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QRectF VenkalMenuChromeWidget::chromeRect() const {
    const qreal h = m_model.controlHeight();
    const QRectF r(rect());
    return QRectF(r.left(), r.top() + (r.height() - h) / 2.0, r.width(), h);
}

void VenkalMenuChromeWidget::setLabelStyle(const QFont& font, std::function<QColor()> colour) {
    m_labelFont = font;
    m_labelColour = std::move(colour);
    updateGeometry();
    update();
}

QFont VenkalMenuChromeWidget::labelFont() const {
    return m_labelFont ? *m_labelFont
                       : VenkalControlLook::figtree(VenkalControlLook::Weight::regular,
                                                    VenkalButtonMetrics::of(m_model.size).labelPixelSize);
}

QSize VenkalMenuChromeWidget::sizeHint() const {
    TrackedTextStyle style;
    style.font = labelFont();
    const qreal label = TrackedTextLayout(text(), style).idealSize().width();
    const qreal w = label + kIndicatorGap + kIndicatorSize + 2.0 * VenkalMenuChromeModel::horizontalPadding;
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(m_model.controlHeight()));
}

void VenkalMenuChromeWidget::setRows(std::function<QList<MenuRowEntry>()> rows) {
    const bool first = !m_rows;
    m_rows = std::move(rows);
    if (first) {
        KeyboardFocus::enable(*this);
        connect(this, &QAbstractButton::clicked, this, &VenkalMenuChromeWidget::openRows);
    }
}

MenuRowLook VenkalMenuChromeWidget::rowLook() {
    MenuRowLook look;
    look.titleFont = VenkalTypography::font(VenkalTextStyle::body);
    look.text = [] { return VenkalControlLook::textPrimary(); };
    // The row under the pointer or holding the keyboard: the strong fill, as the language menu's,
    // laid over the panel. The subtle fill was all but the panel's own colour (the same in the
    // dark look), so nothing showed where Up and Down would move from.
    look.highlight = [] { return VenkalColorTokens::current().fillStrong; };
    // The surface of the sheet the menu opens from (in the creative look its layered glass; the
    // content colour alone is all but clear there). A menu is a window over whatever lies under
    // it: that glass is see-through (about 82 %), so it is laid on the dark canvas, as the kit's
    // other pop-overs are, and what is under the rows never shows through them.
    look.panelLayers = [] {
        std::vector<QColor> layers = VenkalControlLook::modalBackdropLayers();
        if (VenkalControlLook::isCreative())
            layers.insert(layers.begin(), VenkalColorTokens::dark().bgCanvas);
        return layers;
    };
    look.panelOutline = [] { return VenkalControlLook::outline(); };
    // The current row's check mark, a ring on the others, at 11 points.
    look.paintMark = [](QPainter& painter, const QRectF& frame, bool selected, const QColor& colour) {
        VenkalSymbolCatalog::shared().paint(painter, frame, selected ? "checkmark"_symbol : "circle"_symbol, colour, 11);
    };
    return look;
}

void VenkalMenuChromeWidget::openRows() {
    if (!m_rows || (m_popup && m_popup->isVisible()))
        return;
    auto* popup = new MenuRowPopup(m_rows(), rowLook(), this);
    popup->setAccessibleName(accessibleName().isEmpty() ? text() : accessibleName());
    m_popup = popup;
    popup->popUp();
}

void VenkalMenuChromeWidget::keyPressEvent(QKeyEvent* event) {
    if (m_rows && event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        openRows();
        return;
    }
    QToolButton::keyPressEvent(event);
}

bool VenkalMenuChromeWidget::hitButton(const QPoint& pos) const {
    return continuousRoundedRect(chromeRect(), VenkalMenuChromeModel::cornerRadius).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void VenkalMenuChromeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF rect = chromeRect();
    paintRoundedSurface(painter, rect, VenkalMenuChromeModel::cornerRadius, VenkalControlLook::subtleSurface(),
                        VenkalControlLook::outline(), VenkalMenuChromeModel::outlineWidth);
    if (KeyboardFocus::showsRing(*this)) {
        KeyboardFocus::paintRing(painter, continuousRoundedRect(rect, VenkalMenuChromeModel::cornerRadius),
                                 VenkalControlLook::focusRing());
    }
    const QRectF inner = rect.adjusted(VenkalMenuChromeModel::horizontalPadding, 0, -VenkalMenuChromeModel::horizontalPadding, 0);
    const QColor indicator = VenkalControlLook::textSecondary();
    const auto chevron = VenkalControlLook::symbol("chevron.down"_symbol, kIndicatorSize);
    if (chevron.codepoint) {
        drawSymbolGlyph(painter, QRectF(inner.right() - kIndicatorSize, inner.top(), kIndicatorSize, inner.height()),
                        chevron.font, chevron.codepoint, indicator);
    }
    TrackedTextStyle style;
    style.font = labelFont();
    style.maxLines = 1;
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The menu's title is tinted like its indicator, as a borderless menu takes its tint.
    TrackedTextLayout(text(), style)
        .draw(painter, inner.adjusted(0, 0, -(kIndicatorSize + kIndicatorGap), 0),
              m_labelColour ? m_labelColour() : indicator);
}

}  // namespace venkal

#include "moc_venkal_menu_chrome_widget.cpp"
