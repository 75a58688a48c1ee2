#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QScrollArea;
class QWidget;

namespace venkal {

// A page's parts (its cards, headings, chips, sections) read by assistive technology as showing
// only while some of each is in the view of the scroll area the page is in. Qt reads every part
// of a page as showing wherever the page is scrolled to: a screen reader met a thousand cards a
// screen away, with the controls on them. A part wholly out of view reads as hidden (its
// controls too) until it scrolls in.
class PartsInView : public QObject {
public:
    PartsInView(QWidget& page, std::function<QList<QWidget*>()> parts);
    // After parts were made, moved or taken away: read again once the page is laid out.
    void schedule();
    // Each part's state set now, where the page places it.
    void read();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_page;
    std::function<QList<QWidget*>()> m_parts;
    QPointer<QScrollArea> m_area;
    bool m_scheduled = false;
};

}  // namespace venkal
