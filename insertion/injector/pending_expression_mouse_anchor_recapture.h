#pragma once

#include "insertion/writeback/identity/writeback_process_identity.h"

#include <QDateTime>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QUuid>

namespace venkal {

// A mouse anchor whose target could not be resolved when it was observed; the result-time
// writeback captures it again from this record.
struct PendingExpressionMouseAnchorRecapture {
    // The recording the anchor was searched for.
    QUuid requestID;
    QDateTime recordedAt;
    WritebackProcessIdentity processIdentity;
    QString windowTitle;
    QPointF windowPosition;
    QSizeF windowSize;
    QPointF location;

    bool operator==(const PendingExpressionMouseAnchorRecapture&) const = default;
};

} // namespace venkal
