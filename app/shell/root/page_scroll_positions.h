#pragma once

#include <QHash>
#include <QPointF>
#include <QString>

#include <optional>

namespace venkal {

// Where the user last left each page of the main window, by page key, for as long as the root
// view's state lives (nothing is written to disk). Recording an offset changes no view: the
// store is read only when a page's scroll area is made. GUI thread.
class PageScrollPositions {
public:
    // Keeps `origin` (the visible region's origin in the content) for `page`; a point with a
    // coordinate that is not finite is dropped and the earlier entry stays.
    void save(QPointF origin, const QString& page);
    std::optional<QPointF> offset(const QString& page) const;

    // The vertical offset a page opens at: its saved y (0 without one), within the range the
    // content allows now (a shorter content opens at its bottom). The saved x never counts.
    qreal restoredY(const QString& page, qreal documentHeight, qreal visibleHeight) const;

private:
    QHash<QString, QPointF> m_offsets;
};

}  // namespace venkal
