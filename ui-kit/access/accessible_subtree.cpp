#include "ui-kit/access/accessible_subtree.h"

#include <QAccessible>
#include <QHash>
#include <QWidget>

#include <utility>

namespace venkal {

namespace {

struct Quieted {
    // Each part with the number of those that hold it: a batch's hundreds of cards are looked up
    // from each widget's parents, not each widget against every card.
    QHash<const QWidget*, int> parts;
    // The guards alive: the handler is Qt's while any is.
    int holders = 0;
    QAccessible::UpdateHandler previous = nullptr;
};

Quieted& quieted()
{
    static Quieted state;
    return state;
}

bool shownWithItsPart(const QAccessibleEvent& event)
{
    return (event.type() == QAccessible::ObjectShow || event.type() == QAccessible::ObjectHide) && event.object()
        && AccessibleSubtreeShownWhole::quiets(*event.object());
}

void quietHandler(QAccessibleEvent* event)
{
    if (shownWithItsPart(*event))
        return;
    if (QAccessible::UpdateHandler previous = quieted().previous) {
        previous(event);
        return;
    }
    // Without a handler Qt hands the event to the platform's bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&quietHandler);
}

}  // namespace

bool AccessibleSubtreeShownWhole::quiets(const QObject& object)
{
    const auto* widget = qobject_cast<const QWidget*>(&object);
    const QHash<const QWidget*, int>& parts = quieted().parts;
    if (!widget || parts.isEmpty())
        return false;
    for (const QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
        if (parts.contains(above))
            return true;
    }
    return false;
}

AccessibleSubtreeShownWhole::AccessibleSubtreeShownWhole(QList<const QWidget*> parts)
    : m_parts(std::move(parts))
{
    Quieted& state = quieted();
    if (state.holders++ == 0)
        state.previous = QAccessible::installUpdateHandler(&quietHandler);
    for (const QWidget* part : std::as_const(m_parts))
        ++state.parts[part];
}

AccessibleSubtreeShownWhole::~AccessibleSubtreeShownWhole()
{
    Quieted& state = quieted();
    for (const QWidget* part : std::as_const(m_parts)) {
        const auto found = state.parts.find(part);
        if (found != state.parts.end() && --found.value() <= 0)
            state.parts.erase(found);
    }
    if (--state.holders == 0)
        QAccessible::installUpdateHandler(std::exchange(state.previous, nullptr));
}

}  // namespace venkal
