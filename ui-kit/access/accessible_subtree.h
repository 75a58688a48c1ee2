#pragma once

#include <QList>
#include <QPointer>

class QObject;
class QWidget;

namespace venkal {

// While one lives, its parts are told to assistive technology as they are shown or hidden, and
// nothing inside them is: the part's own show or hide says it for everything it holds, as a
// browser tells only the root of what comes or goes. Qt tells every widget of a part shown or
// hidden, each a message the GUI thread writes on the accessibility bus and a screen reader reads
// back: a thousand cards of ten widgets each took half a second a click. What a reader asks
// afterwards is answered as things stand. Held only around the showing or hiding of the parts
// (a widget inside one hidden on its own meanwhile would go untold). GUI thread only; nests.
class AccessibleSubtreeShownWhole {
public:
    explicit AccessibleSubtreeShownWhole(QList<const QWidget*> parts);
    ~AccessibleSubtreeShownWhole();
    AccessibleSubtreeShownWhole(const AccessibleSubtreeShownWhole&) = delete;
    AccessibleSubtreeShownWhole& operator=(const AccessibleSubtreeShownWhole&) = delete;

    // Whether `object` shown or hidden now goes untold: it lies inside a part of one that lives.
    static bool quiets(const QObject& object);

private:
    QList<const QWidget*> m_parts;
};

// While one lives, what widgets inside `container` do is not told to assistive technology one by
// one (made, named, described, shown, hidden, gone): when it ends the container tells once that
// its children changed, by the first child it shows (a reader then reads the container's
// children afresh), and the first child it hides is told as it goes. A fill of a thousand cards
// told each label's text, name and show: four thousand messages the GUI thread wrote and a screen
// reader read back one by one, its own questions waiting seconds behind them. Focus is told as
// ever. Held only while the container's content is made, shown or hidden. GUI thread only; nests.
class AccessibleChildrenChangedWhole {
public:
    explicit AccessibleChildrenChangedWhole(QWidget& container);
    ~AccessibleChildrenChangedWhole();
    AccessibleChildrenChangedWhole(const AccessibleChildrenChangedWhole&) = delete;
    AccessibleChildrenChangedWhole& operator=(const AccessibleChildrenChangedWhole&) = delete;

private:
    QPointer<QWidget> m_container;
    const QWidget* m_key;
};

}  // namespace venkal
