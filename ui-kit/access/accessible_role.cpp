#include "ui-kit/access/accessible_role.h"

#include "ui-kit/text/tracked_text.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>

namespace venkal::AccessibleRole {

namespace {

constexpr const char* roleProperty = "venkalAccessibleRole";
constexpr const char* selectedProperty = "venkalAccessibleSelected";
constexpr const char* hiddenProperty = "venkalAccessibleHidden";
constexpr const char* checkedProperty = "venkalAccessibleChecked";
constexpr const char* markedProperty = "venkalAccessibleMarked";
constexpr const char* openMenuProperty = "venkalAccessibleOpenMenu";
constexpr const char* menuAnchorProperty = "venkalAccessibleMenuAnchor";
constexpr const char* ownInterfaceProperty = "venkalAccessibleOwnInterface";
constexpr const char* expandedProperty = "venkalAccessibleExpanded";
constexpr const char* pressProperty = "venkalAccessiblePress";

// Not the menu's anchor: a menu of Qt's own keeps Qt's interface, which reads its items.
constexpr const char* kitProperties[] = { roleProperty, hiddenProperty, selectedProperty, checkedProperty, markedProperty,
    openMenuProperty, expandedProperty, pressProperty };

// The press a widget that is no button was given, kept with the widget.
class PressHolder final : public QObject {
public:
    PressHolder(QWidget& widget, std::function<void()> press) : QObject(&widget), press(std::move(press)) { }
    std::function<void()> press;
};

PressHolder* pressOf(const QWidget& widget)
{
    return dynamic_cast<PressHolder*>(widget.property(pressProperty).value<QObject*>());
}

// A widget named by another's property; gone, or never named, it is none.
QWidget* linkedWidget(const QWidget& widget, const char* property)
{
    return widget.property(property).value<QPointer<QWidget>>().data();
}

// The menu the anchor opened, while it is shown.
QWidget* shownMenuOf(const QWidget& anchor)
{
    QWidget* menu = linkedWidget(anchor, openMenuProperty);
    return menu && menu->isVisible() && linkedWidget(*menu, menuAnchorProperty) == &anchor ? menu : nullptr;
}

bool hiddenFromTools(const QWidget& widget)
{
    return widget.property(hiddenProperty).toBool();
}

class KitAccessibleWidget final : public QAccessibleWidget {
public:
    explicit KitAccessibleWidget(QWidget* widget)
        : QAccessibleWidget(widget, naturalRole(*widget))
    {
    }

    // The role Qt's own interface would give a widget that was given a state here but no role.
    static QAccessible::Role naturalRole(const QWidget& widget)
    {
        if (qobject_cast<const QAbstractButton*>(&widget))
            return QAccessible::Button;
        if (qobject_cast<const QLabel*>(&widget) || qobject_cast<const TrackedTextLabel*>(&widget))
            return QAccessible::StaticText;
        return QAccessible::Client;
    }

    QAccessible::Role role() const override
    {
        const QVariant role = widget()->property(roleProperty);
        return role.isValid() ? QAccessible::Role(role.toInt()) : QAccessibleWidget::role();
    }

    int childCount() const override
    {
        if (hiddenFromTools(*widget()))
            return 0;
        return QAccessibleWidget::childCount() + (shownMenuOf(*widget()) ? 1 : 0);
    }

    QAccessibleInterface* child(int index) const override
    {
        if (hiddenFromTools(*widget()))
            return nullptr;
        if (QWidget* menu = shownMenuOf(*widget()); menu && index == QAccessibleWidget::childCount())
            return QAccessible::queryAccessibleInterface(menu);
        return QAccessibleWidget::child(index);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (QWidget* menu = shownMenuOf(*widget()); menu && child && child->object() == menu)
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

    QAccessibleInterface* parent() const override
    {
        if (QWidget* anchor = linkedWidget(*widget(), menuAnchorProperty); anchor && shownMenuOf(*anchor) == widget())
            return QAccessible::queryAccessibleInterface(anchor);
        return QAccessibleWidget::parent();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (hiddenFromTools(*widget()))
            state.invisible = true;
        const QVariant selected = widget()->property(selectedProperty);
        if (selected.isValid()) {
            state.selectable = true;
            state.selected = selected.toBool();
        }
        const QVariant checked = widget()->property(checkedProperty);
        const auto* button = qobject_cast<const QAbstractButton*>(widget());
        if (checked.isValid()) {
            state.checkable = true;
            state.checked = checked.toBool();
        } else if (button && button->isCheckable()) {
            state.checkable = true;
            state.checked = button->isChecked();
        }
        if (widget()->property(openMenuProperty).isValid()) {
            state.hasPopup = true;
            state.expandable = true;
            state.expanded = shownMenuOf(*widget()) != nullptr;
        }
        if (const QVariant expanded = widget()->property(expandedProperty); expanded.isValid()) {
            state.expandable = true;
            state.expanded = expanded.toBool();
            state.collapsed = !expanded.toBool();
        }
        const QVariant marked = widget()->property(markedProperty);
        if (marked.isValid()) {
            state.focusable = true;
            // Only while shown: a closed list keeps its items, hidden, in the tree.
            state.focused = widget()->isVisible() && marked.toBool();
        }
        return state;
    }

    QAccessibleInterface* focusChild() const override
    {
        if (widget()->isVisible()) {
            const QList<QWidget*> inside = widget()->findChildren<QWidget*>();
            for (QWidget* item : inside) {
                if (item->property(markedProperty).toBool())
                    return QAccessible::queryAccessibleInterface(item);
            }
        }
        return QAccessibleWidget::focusChild();
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty()) {
            // Without a name of its own a widget would be read by its object name, which is
            // for tests: a button reads its title, a label what it shows.
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget()))
                text = button->text();
            else if (const auto* label = qobject_cast<const TrackedTextLabel*>(widget()))
                text = label->text();
            else if (const auto* label = qobject_cast<const QLabel*>(widget()))
                text = shownText(*label);
        }
        return text;
    }

    QStringList actionNames() const override
    {
        // A menu item offers its press alone, as Qt's own menu items do: the arrows, not a
        // focus action, move through a menu.
        if (role() == QAccessible::MenuItem)
            return pressable() ? QStringList { pressAction() } : QStringList();
        QStringList names = QAccessibleWidget::actionNames();
        if (pressable()) {
            names.prepend(pressAction());
            if (checkable())
                names.prepend(toggleAction());
        }
        return names;
    }

    void doAction(const QString& name) override
    {
        // Toggling is clicking: Qt's own button would flip the check without the click the view
        // listens to, leaving a second segment checked and the choice unmade.
        if ((name == pressAction() || (name == toggleAction() && checkable())) && pressable()) {
            // A window behind a modal one takes no key and no click: a reader's press is no way
            // round it either (it opened a second sheet behind the welcome window).
            if (blockedByModal())
                return;
            if (auto* button = qobject_cast<QAbstractButton*>(widget()))
                button->click();
            else if (PressHolder* holder = pressOf(*widget()); holder && holder->press)
                holder->press();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    bool blockedByModal() const
    {
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* own = widget()->window();
        if (!modal || own == modal || modal->isAncestorOf(own))
            return false;
        if (modal->windowModality() == Qt::ApplicationModal)
            return true;
        for (QWidget* up = modal->parentWidget(); up; up = up->parentWidget()) {
            if (up->window() == own)
                return true;
        }
        return false;
    }
    bool pressable() const
    {
        return (qobject_cast<const QAbstractButton*>(widget()) || pressOf(*widget())) && widget()->isEnabled();
    }
    bool checkable() const
    {
        const auto* button = qobject_cast<const QAbstractButton*>(widget());
        return button && button->isCheckable();
    }
    static QString shownText(const QLabel& label)
    {
        // A label left to guess its format draws what looks like markup as markup: read it so.
        const bool rich = label.textFormat() == Qt::RichText
            || (label.textFormat() != Qt::PlainText && label.textFormat() != Qt::MarkdownText && Qt::mightBeRichText(label.text()));
        return rich ? QTextDocumentFragment::fromHtml(label.text()).toPlainText() : label.text();
    }
};

QAccessibleInterface* kitAccessibleFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || widget->property(ownInterfaceProperty).toBool())
        return nullptr;
    // A widget given any of the kit's roles or states reads through the kit.
    const bool kit = std::any_of(std::begin(kitProperties), std::end(kitProperties),
        [widget](const char* property) { return widget->property(property).isValid(); });
    if (!kit)
        return nullptr;
    return new KitAccessibleWidget(widget);
}

void installFactoryOnce()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&kitAccessibleFactory); });
}

}  // namespace

namespace {

// Setting a name or a text earlier may have made Qt's interface for the widget already: it is
// dropped, so the next query makes ours.
void takeOver(QWidget& widget)
{
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(&widget);
    if (existing && !dynamic_cast<KitAccessibleWidget*>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

}  // namespace

void set(QWidget& widget, QAccessible::Role role)
{
    installFactoryOnce();
    widget.setProperty(roleProperty, int(role));
    takeOver(widget);
}

void setHidden(QWidget& widget, bool hidden)
{
    installFactoryOnce();
    const bool before = hiddenFromTools(widget);
    widget.setProperty(hiddenProperty, hidden);
    takeOver(widget);
    if (before == hidden)
        return;
    QAccessible::State changed;
    changed.invisible = true;
    QAccessibleStateChangeEvent event(&widget, changed);
    QAccessible::updateAccessibility(&event);
}

bool isHidden(const QWidget& widget)
{
    return hiddenFromTools(widget);
}

namespace {

// Keeps one state of the widget in its property and tells assistive technology when it changed;
// `firstIsChange`: the first setting counts as a change too.
void setAnnouncedState(QWidget& widget, const char* property, bool value, QAccessible::State changed, bool firstIsChange)
{
    installFactoryOnce();
    const QVariant before = widget.property(property);
    widget.setProperty(property, value);
    // Qt's own interface knows nothing of the state: ours reads it from now on.
    if (!before.isValid())
        takeOver(widget);
    if (before.isValid() ? before.toBool() == value : !firstIsChange)
        return;
    QAccessibleStateChangeEvent event(&widget, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

void setSelected(QWidget& widget, bool selected)
{
    QAccessible::State changed;
    changed.selected = true;
    setAnnouncedState(widget, selectedProperty, selected, changed, true);
}

void setChecked(QWidget& widget, bool checked)
{
    // A first check is how the choice is made, not a change of it.
    QAccessible::State changed;
    changed.checked = true;
    setAnnouncedState(widget, checkedProperty, checked, changed, false);
}

void setExpanded(QWidget& widget, bool expanded)
{
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    setAnnouncedState(widget, expandedProperty, expanded, changed, false);
}

void setPress(QWidget& widget, std::function<void()> press)
{
    installFactoryOnce();
    if (PressHolder* held = pressOf(widget)) {
        held->press = std::move(press);
        return;
    }
    widget.setProperty(pressProperty, QVariant::fromValue<QObject*>(new PressHolder(widget, std::move(press))));
    takeOver(widget);
}

void setMarked(QWidget& item, bool marked)
{
    installFactoryOnce();
    const bool first = !item.property(markedProperty).isValid();
    item.setProperty(markedProperty, marked);
    if (first)
        takeOver(item);
}

namespace {

// Tells assistive technology that the anchor's menu opened or closed, as the menu does.
class AnchoredMenuWatch final : public QObject {
public:
    AnchoredMenuWatch(QWidget& anchor, QWidget& menu) : QObject(&menu), m_anchor(&anchor) { menu.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && m_anchor
            && linkedWidget(*m_anchor, openMenuProperty) == watched) {
            QAccessible::State changed;
            changed.expanded = true;
            QAccessibleStateChangeEvent told(m_anchor.data(), changed);
            QAccessible::updateAccessibility(&told);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_anchor;
};

}  // namespace

void anchorMenu(QWidget& anchor, QWidget& menu)
{
    installFactoryOnce();
    const bool first = !anchor.property(openMenuProperty).isValid();
    anchor.setProperty(openMenuProperty, QVariant::fromValue(QPointer<QWidget>(&menu)));
    if (first && !anchor.property(ownInterfaceProperty).toBool())
        takeOver(anchor);
    if (linkedWidget(menu, menuAnchorProperty) == &anchor)
        return;
    menu.setProperty(menuAnchorProperty, QVariant::fromValue(QPointer<QWidget>(&anchor)));
    new AnchoredMenuWatch(anchor, menu);
}

void opensMenu(QWidget& anchor)
{
    installFactoryOnce();
    if (anchor.property(openMenuProperty).isValid())
        return;
    // No menu yet: named by a null pointer, which shownMenuOf() reads as none shown.
    anchor.setProperty(openMenuProperty, QVariant::fromValue(QPointer<QWidget>()));
    if (!anchor.property(ownInterfaceProperty).toBool())
        takeOver(anchor);
}

QWidget* shownMenu(const QWidget& anchor)
{
    return shownMenuOf(anchor);
}

void keepOwnInterface(QWidget& widget)
{
    widget.setProperty(ownInterfaceProperty, true);
}

}  // namespace venkal::AccessibleRole

#include "moc_accessible_role.cpp"
