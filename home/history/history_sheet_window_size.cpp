#include "home/history/history_sheet_window_size.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace venkal {

qreal HistorySheetWindowSize::cap(qreal contentHeight)
{
    return std::min(contentHeight * 0.75, initialMaximumHeight);
}

HistorySheetWindowSize::HistorySheetWindowSize(QWidget* list, std::function<void(qreal)> onMaximumHeight)
    : QObject(list)
    , m_list(list)
    , m_onMaximumHeight(std::move(onMaximumHeight))
{
    m_list->installEventFilter(this);
    attach();
}

HistorySheetWindowSize::~HistorySheetWindowSize()
{
    detach();
}

void HistorySheetWindowSize::detach()
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
}

void HistorySheetWindowSize::attach()
{
    QWidget* window = m_list->window();
    if (window == m_window)
        return;
    detach();
    // A list that is its own window is not yet shown in one.
    if (!window || window == m_list)
        return;
    m_window = window;
    window->installEventFilter(this);
    // The window's size is settled on the next turn.
    QTimer::singleShot(0, this, [self = QPointer<HistorySheetWindowSize>(this)] {
        if (self)
            self->measure();
    });
}

void HistorySheetWindowSize::measure()
{
    if (!m_window)
        return;
    const qreal height = m_window->contentsRect().height();
    if (height > 0 && m_onMaximumHeight)
        m_onMaximumHeight(cap(height));
}

bool HistorySheetWindowSize::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        attach();
    else if (watched == m_window && event->type() == QEvent::Resize)
        measure();
    return QObject::eventFilter(watched, event);
}

} // namespace venkal

#include "moc_history_sheet_window_size.cpp"
