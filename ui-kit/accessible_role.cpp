#include "ui-kit/accessible_role.h"

#include "ui-kit/tracked_text.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace venkal::AccessibleRole {

namespace {

constexpr const char* roleProperty = "venkalAccessibleRole";
constexpr const char* selectedProperty = "venkalAccessibleSelected";
constexpr const char* hiddenProperty = "venkalAccessibleHidden";

bool hiddenFromTools(const QWidget& widget)
{
    return widget.property(hiddenProperty).toBool();
}

class KitAccessibleWidget final : public QAccessibleWidget {
public:
    explicit KitAccessibleWidget(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Client)
    {
    }

    QAccessible::Role role() const override
    {
        const QVariant role = widget()->property(roleProperty);
        return role.isValid() ? QAccessible::Role(role.toInt()) : QAccessibleWidget::role();
    }

    int childCount() const override
    {
        return hiddenFromTools(*widget()) ? 0 : QAccessibleWidget::childCount();
    }

    QAccessibleInterface* child(int index) const override
    {
        return hiddenFromTools(*widget()) ? nullptr : QAccessibleWidget::child(index);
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
        return state;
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
        }
        return text;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (pressable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override
    {
        if (name == pressAction() && pressable()) {
            static_cast<QAbstractButton*>(widget())->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    bool pressable() const
    {
        return qobject_cast<const QAbstractButton*>(widget()) && widget()->isEnabled();
    }
};

QAccessibleInterface* kitAccessibleFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || (!widget->property(roleProperty).isValid() && !widget->property(hiddenProperty).isValid()))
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

void setSelected(QWidget& widget, bool selected)
{
    const QVariant before = widget.property(selectedProperty);
    widget.setProperty(selectedProperty, selected);
    if (before.isValid() && before.toBool() == selected)
        return;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(&widget, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace venkal::AccessibleRole
