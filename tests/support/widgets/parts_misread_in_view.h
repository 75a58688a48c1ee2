#pragma once

#include "ui-kit/access/accessible_role.h"

#include <QList>
#include <QRect>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

namespace venkal::testing {

// The parts whose reading to a screen reader is not where `area` shows them: hidden from it though
// some of the part is in the area's view, or read as showing though wholly out of it.
inline QStringList partsMisreadInView(const QScrollArea& area, const QList<QWidget*>& parts)
{
    QStringList wrong;
    for (QWidget* part : parts) {
        const QRect placed(part->mapTo(area.viewport(), QPoint(0, 0)), part->size());
        if (AccessibleRole::isHidden(*part) == area.viewport()->rect().intersects(placed))
            wrong << (part->objectName().isEmpty() ? part->accessibleName() : part->objectName());
    }
    return wrong;
}

}  // namespace venkal::testing
