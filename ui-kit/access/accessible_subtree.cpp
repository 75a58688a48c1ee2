#include "ui-kit/access/accessible_subtree.h"

#include <QAccessible>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace venkal {

namespace {

struct Quieted {
    QList<const QWidget*> parts;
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
    return widget && std::any_of(quieted().parts.cbegin(), quieted().parts.cend(),
        [widget](const QWidget* part) { return part != widget && part->isAncestorOf(widget); });
}

AccessibleSubtreeShownWhole::AccessibleSubtreeShownWhole(QList<const QWidget*> parts)
    : m_parts(std::move(parts))
{
    Quieted& state = quieted();
    if (state.parts.isEmpty())
        state.previous = QAccessible::installUpdateHandler(&quietHandler);
    state.parts.append(m_parts);
}

AccessibleSubtreeShownWhole::~AccessibleSubtreeShownWhole()
{
    Quieted& state = quieted();
    for (const QWidget* part : std::as_const(m_parts))
        state.parts.removeOne(part);
    if (state.parts.isEmpty())
        QAccessible::installUpdateHandler(std::exchange(state.previous, nullptr));
}

}  // namespace venkal
