#pragma once

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace venkal::testing {

// What the accessibility bus is handed while one lives: offscreen Qt hands it nothing, so each
// widget's show and hide, and each name a test's maker hands to named(), is handed on here as Qt
// hands them (to the update handler in place), and what reaches the bottom of the handlers,
// where Qt's bridge writes each on the bus, is counted.
class BusTold : public QObject {
public:
    BusTold()
    {
        self = this;
        m_previous = QAccessible::installUpdateHandler(&BusTold::reach);
        qApp->installEventFilter(this);
    }
    ~BusTold() override
    {
        qApp->removeEventFilter(this);
        QAccessible::installUpdateHandler(m_previous);
        self = nullptr;
    }
    // As Qt does for a widget whose accessible name is set.
    static void named(QWidget& widget)
    {
        QAccessibleEvent event(&widget, QAccessible::NameChanged);
        handOn(event);
    }

    QList<QPair<QPointer<QObject>, QAccessible::Event>> reached;
    // Called with each as it reaches the bottom, to read the tree as a client would at that moment.
    std::function<void(QAccessibleEvent&)> onReached;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && !event->spontaneous()) {
            if (auto* widget = qobject_cast<QWidget*>(object); widget && !widget->isWindow()) {
                QAccessibleEvent told(widget, event->type() == QEvent::Show ? QAccessible::ObjectShow : QAccessible::ObjectHide);
                handOn(told);
            }
        }
        return false;
    }

private:
    static void handOn(QAccessibleEvent& event)
    {
        const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(nullptr);
        QAccessible::installUpdateHandler(current);
        if (current)
            current(&event);
    }
    static void reach(QAccessibleEvent* event)
    {
        if (!self)
            return;
        self->reached.append({ event->object(), event->type() });
        if (self->onReached)
            self->onReached(*event);
    }

    static inline BusTold* self = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
};

}  // namespace venkal::testing
