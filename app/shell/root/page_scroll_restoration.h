#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QScrollArea;

namespace venkal {

class PageScrollPositions;

// Puts one page's scroll area back where the user left that page, and from then on records
// where it is. Made with the page's content: one event-loop turn later it scrolls to the saved
// place, clamped to the content, and records every later change of the scroll offset that is
// not its own. Content that arrives later still reaches the saved place, until the user
// scrolls first. A detached probe touches the store no more, so taking the content out of the
// area (a page change) never overwrites what was saved.
class PageScrollRestoration : public QObject {
    Q_OBJECT
public:
    PageScrollRestoration(QScrollArea& area, QString page, PageScrollPositions& positions);

    const QString& page() const { return m_page; }
    bool isAttached() const { return m_attached; }
    void detach();

private:
    void attach();
    void applyTarget();
    void rangeChanged();
    void offsetChanged();

    QPointer<QScrollArea> m_area;
    const QString m_page;
    PageScrollPositions& m_positions;
    bool m_attached = false;
    bool m_detached = false;
    // The saved offset, aimed at while the content cannot hold it yet.
    qreal m_target = 0;
    bool m_pending = false;
    bool m_applying = false;
};

}  // namespace venkal
