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
    // Each container told whole, with the number of those that hold it.
    QHash<const QWidget*, int> containers;
    // Per container: its first child shown, told once it ends; whether a child's hide was told.
    QHash<const QWidget*, QPointer<QWidget>> firstShown;
    QHash<const QWidget*, bool> hideTold;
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

bool comesOrGoes(QAccessible::Event type)
{
    switch (type) {
    case QAccessible::ObjectCreated:
    case QAccessible::ObjectDestroyed:
    case QAccessible::ObjectShow:
    case QAccessible::ObjectHide:
    case QAccessible::ObjectReorder:
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
    case QAccessible::StateChanged:
    case QAccessible::ValueChanged:
    case QAccessible::ParentChanged:
    case QAccessible::LocationChanged:
        return true;
    default:
        return false;
    }
}

// Whether the event is about a widget inside a container told whole, and so goes untold; the
// container's child it is in, when that child itself is shown or hidden, is noted or told.
bool toldWithItsContainer(const QAccessibleEvent& event)
{
    Quieted& state = quieted();
    if (state.containers.isEmpty() || !comesOrGoes(event.type()))
        return false;
    auto* widget = qobject_cast<QWidget*>(event.object());
    if (!widget)
        return false;
    QWidget* child = widget;
    for (QWidget* above = widget->parentWidget(); above; child = above, above = above->parentWidget()) {
        if (!state.containers.contains(above))
            continue;
        if (child == widget && event.type() == QAccessible::ObjectShow) {
            QPointer<QWidget>& first = state.firstShown[above];
            if (!first)
                first = widget;
        } else if (child == widget && event.type() == QAccessible::ObjectHide && !state.hideTold.value(above)) {
            state.hideTold.insert(above, true);
            return false;
        }
        return true;
    }
    return false;
}

void quietHandler(QAccessibleEvent* event)
{
    if (shownWithItsPart(*event) || toldWithItsContainer(*event))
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

void holdHandler()
{
    Quieted& state = quieted();
    if (state.holders++ == 0)
        state.previous = QAccessible::installUpdateHandler(&quietHandler);
}

void releaseHandler()
{
    Quieted& state = quieted();
    if (--state.holders == 0)
        QAccessible::installUpdateHandler(std::exchange(state.previous, nullptr));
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
    holdHandler();
    Quieted& state = quieted();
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
    releaseHandler();
}

AccessibleChildrenChangedWhole::AccessibleChildrenChangedWhole(QWidget& container)
    : m_container(&container)
    , m_key(&container)
{
    holdHandler();
    ++quieted().containers[&container];
}

AccessibleChildrenChangedWhole::~AccessibleChildrenChangedWhole()
{
    Quieted& state = quieted();
    QPointer<QWidget> shown;
    // Keyed by address: a container gone meanwhile is forgotten all the same.
    if (const auto found = state.containers.find(m_key); found != state.containers.end() && --found.value() <= 0) {
        state.containers.erase(found);
        shown = state.firstShown.take(m_key);
        state.hideTold.remove(m_key);
    }
    // Told before the handler goes, so that a container told whole around this one hears it.
    if (m_container && shown && shown->isVisible() && shown->parentWidget()) {
        // A child made, as the bridge tells it: the container's children changed, and which came.
        QAccessibleEvent event(shown.data(), QAccessible::ObjectCreated);
        quietHandler(&event);
    }
    releaseHandler();
}

}  // namespace venkal
