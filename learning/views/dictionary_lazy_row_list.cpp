#include "learning/views/dictionary_lazy_row_list.h"

#include "ui-kit/access/accessible_role.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace venkal::dictionary_view {

namespace {

// Before any row has been measured at the current width.
constexpr int kFirstEstimate = 120;
// Heights settle in a round or two; the bound only guards against a row that changes its
// height each time it is asked.
constexpr int kMeasureRounds = 8;

bool takesTabFocus(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// The object names from `item` down to `widget`, to find the same control in a rebuilt item.
QStringList namePath(const QWidget* item, const QWidget* widget)
{
    QStringList path;
    for (const QWidget* step = widget; step && step != item; step = step->parentWidget())
        path.prepend(step->objectName());
    return path;
}

QWidget* followPath(QWidget* item, const QStringList& path)
{
    QWidget* step = item;
    for (const QString& name : path) {
        if (name.isEmpty())
            return nullptr;
        step = step->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        if (!step)
            return nullptr;
    }
    return step;
}

} // namespace

LazyRowList::LazyRowList(QScrollArea& scroll, int topPadding, int spacing)
    : m_scroll(scroll)
    , m_topPadding(topPadding)
    , m_spacing(spacing)
    // Where the list sits in the window's focus chain; it never takes the focus itself.
    , m_chainStart(new QWidget(this))
{
    setAutoFillBackground(false);
    m_chainStart->setFocusPolicy(Qt::NoFocus);
    m_chainStart->hide();
    // The list sizes itself: as wide as the viewport, as tall as all the rows.
    scroll.setWidgetResizable(false);
    resize(scroll.viewport()->width(), 0);
    scroll.setWidget(this);
    scroll.viewport()->installEventFilter(this);
    connect(scroll.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_settingValue)
            layOut(currentAnchor());
    });
}

LazyRowList::~LazyRowList() = default;

void LazyRowList::setItems(QWidget* lead, const QList<QUuid>& ids, Builder build, Signature signature, Moved moved)
{
    const Anchor anchor = currentAnchor();
    QWidget* focus = QApplication::focusWidget();
    if (focus && !isAncestorOf(focus))
        focus = nullptr;

    // The focused control, to be found again in its item's new widget.
    bool focusInLead = false;
    int focusedIndex = -1;
    QUuid focusedRow;
    QStringList focusPath;
    if (focus) {
        if (m_lead && m_lead->isAncestorOf(focus)) {
            focusInLead = true;
            focusPath = namePath(m_lead, focus);
        } else if (focusedIndex = rowHolding(focus); focusedIndex >= 0) {
            focusedRow = m_rows.at(focusedIndex).id;
            focusPath = namePath(m_rows.at(focusedIndex).widget, focus);
        }
    }

    QList<QWidget*> dropped;
    if (m_lead != lead) {
        if (m_lead)
            dropped << m_lead;
        m_lead = lead;
        if (m_lead) {
            m_lead->setParent(this);
            followFocus(m_lead);
            m_lead->show();
        }
    }

    m_build = std::move(build);
    m_signature = std::move(signature);
    m_moved = std::move(moved);
    QHash<QUuid, int> previous;
    previous.reserve(m_rows.size());
    for (int index = 0; index < m_rows.size(); ++index)
        previous.insert(m_rows.at(index).id, index);
    QVector<Row> rows(ids.size());
    int refocusIndex = -1;
    for (int index = 0; index < ids.size(); ++index) {
        Row& row = rows[index];
        row.id = ids.at(index);
        if (row.id == focusedRow)
            refocusIndex = index;
        const auto found = previous.constFind(row.id);
        if (found == previous.cend())
            continue;
        Row& old = m_rows[found.value()];
        // An unbuilt row's old height stands in until it is built and measured again.
        row.height = old.height;
        if (!old.widget)
            continue;
        const QString now = m_signature(index);
        if (now == old.signature) {
            row.widget = std::exchange(old.widget, nullptr);
            row.signature = now;
            if (found.value() != index && m_moved)
                m_moved(row.widget, index);
        } else {
            row.height = -1;
        }
    }
    for (Row& old : m_rows) {
        if (old.widget)
            dropped << old.widget;
    }
    m_rows = std::move(rows);
    m_tops.clear();
    // A focused row that went hands the focus to the row now at its place.
    if (focusedIndex >= 0 && refocusIndex < 0 && !m_rows.isEmpty())
        refocusIndex = std::min(focusedIndex, static_cast<int>(m_rows.size()) - 1);
    if (refocusIndex >= 0)
        m_pinned = m_rows.at(refocusIndex).id;
    layOut(anchor);

    // The focus moves to the same control of the rebuilt item before the old one goes.
    QWidget* refocus = nullptr;
    if (focusInLead && !(m_lead && m_lead->isAncestorOf(focus))) {
        // The lead was replaced: the same control in the new one, else the first there is.
        if (m_lead)
            refocus = sameOrFirst(m_lead, focusPath);
        else if (QWidget* row = builtRow(0))
            refocus = sameOrFirst(row, {});
    } else if (refocusIndex >= 0) {
        if (QWidget* row = m_rows.at(refocusIndex).widget; row && !holdsFocus(row))
            refocus = sameOrFirst(row, focusPath);
    }
    if (refocus) {
        m_restoringFocus = true;
        refocus->setFocus(m_focusReason);
        m_restoringFocus = false;
    }
    m_pinned = QUuid();
    for (QWidget* widget : std::as_const(dropped)) {
        // Deleted later: the widget may be inside the event that led here.
        widget->hide();
        widget->setObjectName(QString());
        widget->deleteLater();
    }
}

QWidget* LazyRowList::builtRow(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).widget : nullptr;
}

QWidget* LazyRowList::revealRow(int index)
{
    if (index < 0 || index >= m_rows.size())
        return nullptr;
    if (!m_rows.at(index).widget) {
        // Put the row's estimated place in the middle of the view: laying out builds it.
        if (m_tops.size() != m_rows.size())
            computeTops();
        QScrollBar* bar = m_scroll.verticalScrollBar();
        m_settingValue = true;
        bar->setValue(m_tops.at(index) - m_scroll.viewport()->height() / 2);
        m_settingValue = false;
        layOut(currentAnchor());
        if (!m_rows.at(index).widget) {
            build(index);
            layOut(currentAnchor());
        }
    }
    QWidget* row = m_rows.at(index).widget;
    m_scroll.ensureWidgetVisible(row, 0, 0);
    return row;
}

void LazyRowList::placeFocusAfter(QWidget* widget)
{
    if (!widget || !takesTabFocus(widget) || widget->window() != window())
        return;
    m_chainStart->setFocusPolicy(Qt::TabFocus);
    // The scroll area is a stop of its own, before its content.
    if (takesTabFocus(&m_scroll)) {
        QWidget::setTabOrder(widget, &m_scroll);
        QWidget::setTabOrder(&m_scroll, m_chainStart);
    } else {
        QWidget::setTabOrder(widget, m_chainStart);
    }
    m_chainStart->setFocusPolicy(Qt::NoFocus);
    orderFocusChain();
}

bool LazyRowList::event(QEvent* event)
{
    // A built item asks for another size: measure the built ones again.
    if (event->type() == QEvent::LayoutRequest && !m_layingOut) {
        for (Row& row : m_rows) {
            if (row.widget)
                row.height = -1;
        }
        layOut(currentAnchor());
    }
    return QWidget::event(event);
}

bool LazyRowList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll.viewport()) {
        if (event->type() == QEvent::Resize)
            layOut(currentAnchor());
        return false;
    }
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        m_focusReason = reason;
        // Walking the rows by keyboard shows the whole row that takes the focus.
        auto* control = qobject_cast<QWidget*>(watched);
        if (control && !m_restoringFocus && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
            if (const int index = rowHolding(control); index >= 0)
                m_scroll.ensureWidgetVisible(m_rows.at(index).widget, 0, 0);
            m_scroll.ensureWidgetVisible(control, 0, 0);
        }
    }
    return false;
}

bool LazyRowList::focusNextPrevChild(bool next)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus)) {
        const int index = rowHolding(focus);
        QWidget* item = index >= 0 ? m_rows.at(index).widget : (m_lead && m_lead->isAncestorOf(focus) ? m_lead : nullptr);
        const QList<QWidget*> own = item ? reachable(item) : QList<QWidget*>();
        if (!own.isEmpty() && focus == (next ? own.last() : own.first())) {
            // From the lead forward is row 0; from row 0 back is the lead.
            const int target = index >= 0 ? index + (next ? 1 : -1) : (next ? 0 : -1);
            QWidget* to = nullptr;
            if (target >= 0 && target < m_rows.size()) {
                if (QWidget* row = revealRow(target); row && !reachable(row).isEmpty())
                    to = next ? reachable(row).first() : reachable(row).last();
            } else if (target < 0 && index == 0 && m_lead && !reachable(m_lead).isEmpty()) {
                to = reachable(m_lead).last();
            }
            if (to) {
                to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
    }
    return QWidget::focusNextPrevChild(next);
}

LazyRowList::Anchor LazyRowList::currentAnchor() const
{
    const QScrollBar* bar = m_scroll.verticalScrollBar();
    const int value = bar->value();
    Anchor anchor;
    if (value <= 0 || m_tops.size() != m_rows.size())
        return anchor;
    if (value >= bar->maximum()) {
        anchor.kind = Anchor::Kind::end;
        return anchor;
    }
    if (m_lead && (m_rows.isEmpty() || value < m_tops.first())) {
        anchor.kind = Anchor::Kind::lead;
        anchor.offset = value - m_topPadding;
        return anchor;
    }
    if (m_rows.isEmpty())
        return anchor;
    anchor.kind = Anchor::Kind::row;
    anchor.index = rowAt(value);
    anchor.id = m_rows.at(anchor.index).id;
    anchor.offset = value - m_tops.at(anchor.index);
    return anchor;
}

void LazyRowList::layOut(const Anchor& anchor)
{
    if (m_layingOut) {
        // Sizing the content showed or hid the scroll bar, which resized the viewport.
        m_layOutAgain = true;
        return;
    }
    m_layingOut = true;
    Anchor held = anchor;
    for (int pass = 0; pass < 4; ++pass) {
        m_layOutAgain = false;
        layOutOnce(held);
        if (!m_layOutAgain)
            break;
        held = currentAnchor();
    }
    m_layingOut = false;
}

void LazyRowList::layOutOnce(const Anchor& anchor)
{
    const QWidget* viewport = m_scroll.viewport();
    const int viewHeight = std::max(1, viewport->height());
    int top = 0;
    int first = 0;
    int last = -1;
    for (int round = 0; round < kMeasureRounds; ++round) {
        // As wide as the viewport, or as the widest built item needs (the view never scrolls sideways).
        int width = viewport->width();
        if (m_lead)
            width = std::max(width, m_lead->minimumSizeHint().width());
        for (const Row& row : std::as_const(m_rows)) {
            if (row.widget)
                width = std::max(width, row.widget->minimumSizeHint().width());
        }
        bool changed = false;
        if (width != m_width) {
            m_width = width;
            for (Row& row : m_rows)
                row.height = -1;
            changed = true;
        }
        m_leadHeight = m_lead ? measure(m_lead) : 0;
        computeTops();
        top = anchoredTop(anchor, viewHeight);
        // One viewport above and one below the visible part.
        const int from = top - viewHeight;
        const int to = top + 2 * viewHeight;
        first = m_rows.isEmpty() ? 0 : rowAt(std::max(0, from));
        last = first - 1;
        for (int index = first; index < m_rows.size() && m_tops.at(index) < to; ++index) {
            last = index;
            if (!m_rows.at(index).widget) {
                build(index);
                changed = true;
            }
        }
        if (!m_pinned.isNull()) {
            for (int index = 0; index < m_rows.size(); ++index) {
                if (m_rows.at(index).id == m_pinned && !m_rows.at(index).widget) {
                    build(index);
                    changed = true;
                }
            }
        }
        for (Row& row : m_rows) {
            if (row.widget && row.height < 0) {
                row.height = measure(row.widget);
                changed = true;
            }
        }
        if (!changed)
            break;
    }

    QList<QWidget*> released;
    for (int index = 0; index < m_rows.size(); ++index) {
        Row& row = m_rows[index];
        if (!row.widget || (index >= first && index <= last) || holdsFocus(row.widget) || row.id == m_pinned)
            continue;
        released << std::exchange(row.widget, nullptr);
        row.signature.clear();
    }
    for (QWidget* widget : std::as_const(released)) {
        widget->hide();
        widget->setObjectName(QString());
        widget->deleteLater();
    }

    if (m_lead)
        m_lead->setGeometry(0, m_topPadding, m_width, m_leadHeight);
    for (int index = 0; index < m_rows.size(); ++index) {
        const Row& row = m_rows.at(index);
        if (!row.widget)
            continue;
        row.widget->setGeometry(0, m_tops.at(index), m_width, row.height);
        if (row.widget->isHidden())
            row.widget->show();
    }
    resize(m_width, std::max(m_contentHeight, viewHeight));
    m_settingValue = true;
    m_scroll.verticalScrollBar()->setValue(top);
    m_settingValue = false;
    // Qt reads every built row as showing wherever the list is scrolled to: a screen reader would
    // meet rows a screen away, off the window. A row wholly out of the view reads as hidden until
    // it scrolls in (a Tab into it scrolls it in first).
    const QRect seen(0, m_scroll.verticalScrollBar()->value(), m_width, viewHeight);
    for (int index = 0; index < m_rows.size(); ++index) {
        QWidget* const widget = m_rows.at(index).widget;
        if (!widget)
            continue;
        const bool out = !widget->geometry().intersects(seen);
        if (AccessibleRole::isHidden(*widget) != out)
            AccessibleRole::setHidden(*widget, out);
    }
    orderFocusChain();
}

int LazyRowList::estimatedHeight() const
{
    qint64 total = 0;
    int measured = 0;
    for (const Row& row : m_rows) {
        if (row.height >= 0) {
            total += row.height;
            ++measured;
        }
    }
    return measured > 0 ? static_cast<int>(total / measured) : kFirstEstimate;
}

void LazyRowList::computeTops()
{
    const int estimate = estimatedHeight();
    m_tops.resize(m_rows.size());
    int y = m_topPadding;
    if (m_lead)
        y += m_leadHeight + (m_rows.isEmpty() ? 0 : m_spacing);
    for (int index = 0; index < m_rows.size(); ++index) {
        m_tops[index] = y;
        const int height = m_rows.at(index).height;
        y += height >= 0 ? height : estimate;
        if (index + 1 < m_rows.size())
            y += m_spacing;
    }
    m_contentHeight = y;
}

int LazyRowList::anchoredTop(const Anchor& anchor, int viewHeight) const
{
    const int lowest = std::max(0, m_contentHeight - viewHeight);
    int top = 0;
    switch (anchor.kind) {
    case Anchor::Kind::start: top = 0; break;
    case Anchor::Kind::end: top = lowest; break;
    case Anchor::Kind::lead: top = m_topPadding + std::min(anchor.offset, m_leadHeight); break;
    case Anchor::Kind::row: {
        int index = -1;
        if (anchor.index < m_rows.size() && m_rows.at(anchor.index).id == anchor.id) {
            index = anchor.index;
        } else {
            for (int candidate = 0; candidate < m_rows.size(); ++candidate) {
                if (m_rows.at(candidate).id == anchor.id) {
                    index = candidate;
                    break;
                }
            }
        }
        if (m_rows.isEmpty())
            break;
        // The row went: whatever now stands at its index takes its place.
        if (index < 0)
            index = std::min(anchor.index, static_cast<int>(m_rows.size()) - 1);
        const int height = m_rows.at(index).height >= 0 ? m_rows.at(index).height : estimatedHeight();
        top = m_tops.at(index) + std::min(anchor.offset, height + m_spacing);
        break;
    }
    }
    return std::clamp(top, 0, lowest);
}

void LazyRowList::build(int index)
{
    Row& row = m_rows[index];
    QWidget* widget = m_build(index);
    widget->setParent(this);
    widget->ensurePolished();
    row.widget = widget;
    row.signature = m_signature(index);
    row.height = -1;
    followFocus(widget);
}

int LazyRowList::measure(QWidget* item) const
{
    const int height = item->hasHeightForWidth() ? item->heightForWidth(m_width) : item->sizeHint().height();
    return std::clamp(height, item->minimumHeight(), item->maximumHeight());
}

int LazyRowList::rowAt(int y) const
{
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
    return std::max(0, static_cast<int>(after - m_tops.cbegin()) - 1);
}

int LazyRowList::rowHolding(const QWidget* widget) const
{
    const QWidget* item = widget;
    while (item && item->parentWidget() != this)
        item = item->parentWidget();
    if (!item || item == m_lead)
        return -1;
    for (int index = 0; index < m_rows.size(); ++index) {
        if (m_rows.at(index).widget == item)
            return index;
    }
    return -1;
}

bool LazyRowList::holdsFocus(const QWidget* item) const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == item || item->isAncestorOf(focus));
}

QList<QWidget*> LazyRowList::focusables(QWidget* item) const
{
    // Creation order, which is the order the rows lay their controls out in.
    QList<QWidget*> found;
    if (takesTabFocus(item))
        found << item;
    for (QWidget* child : item->findChildren<QWidget*>()) {
        if (takesTabFocus(child))
            found << child;
    }
    return found;
}

QWidget* LazyRowList::sameOrFirst(QWidget* item, const QStringList& path) const
{
    const QList<QWidget*> candidates = reachable(item);
    if (QWidget* same = followPath(item, path); same && candidates.contains(same))
        return same;
    return candidates.isEmpty() ? nullptr : candidates.first();
}

QList<QWidget*> LazyRowList::reachable(QWidget* item) const
{
    QList<QWidget*> found = focusables(item);
    found.removeIf([item](const QWidget* widget) { return !widget->isEnabled() || !widget->isVisibleTo(item); });
    return found;
}

void LazyRowList::orderFocusChain()
{
    QList<QWidget*> order;
    if (m_lead)
        order << focusables(m_lead);
    for (const Row& row : std::as_const(m_rows)) {
        if (row.widget)
            order << focusables(row.widget);
    }
    if (order.isEmpty())
        return;
    m_chainStart->setFocusPolicy(Qt::TabFocus);
    QWidget* previous = m_chainStart;
    for (QWidget* widget : std::as_const(order)) {
        QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    m_chainStart->setFocusPolicy(Qt::NoFocus);
}

void LazyRowList::followFocus(QWidget* item)
{
    for (QWidget* widget : focusables(item))
        widget->installEventFilter(this);
}

} // namespace venkal::dictionary_view

#include "moc_dictionary_lazy_row_list.cpp"
