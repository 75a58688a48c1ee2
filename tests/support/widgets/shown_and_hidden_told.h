#pragma once

#include "ui-kit/access/accessible_subtree.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace venkal::testing {

// Every widget shown or hidden while one lives, and whether assistive technology hears of it:
// Qt tells it of each show and hide as the widget's own Show or Hide event goes, unless a part
// around the widget is being shown or hidden whole (AccessibleSubtreeShownWhole). Offscreen Qt
// tells assistive technology nothing, so this is what a test can see of it.
class ShownAndHiddenTold : public QObject {
public:
    ShownAndHiddenTold() { qApp->installEventFilter(this); }
    ~ShownAndHiddenTold() override { qApp->removeEventFilter(this); }

    struct Seen {
        QPointer<QWidget> widget;
        QEvent::Type type;
        bool told;
    };
    QList<Seen> seen;

    // How many of the widgets inside `part` (not `part` itself) were told of.
    int toldInside(const QWidget& part) const
    {
        int told = 0;
        for (const Seen& event : seen)
            told += event.told && event.widget && event.widget != &part && part.isAncestorOf(event.widget);
        return told;
    }
    int toldCount() const
    {
        int told = 0;
        for (const Seen& event : seen)
            told += event.told;
        return told;
    }
    bool told(const QWidget& widget, QEvent::Type type) const
    {
        for (const Seen& event : seen) {
            if (event.widget == &widget && event.type == type)
                return event.told;
        }
        return false;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && !event->spontaneous()) {
            if (auto* widget = qobject_cast<QWidget*>(object); widget && !widget->isWindow())
                seen.append({ widget, event->type(), !AccessibleSubtreeShownWhole::quiets(*widget) });
        }
        return false;
    }
};

}  // namespace venkal::testing
