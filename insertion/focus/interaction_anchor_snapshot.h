#pragma once

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace venkal {

enum class InteractionAnchorKind { mouseDown, keyDown };

// The user's last interaction with another application: the candidate target of a later
// writeback.
struct InteractionAnchorSnapshot {
    QDateTime recordedAt;
    InteractionAnchorKind kind = InteractionAnchorKind::mouseDown;
    std::optional<qint32> appPID;
    std::optional<QString> appBundleIdentifier;
    std::optional<QString> appName;
    std::optional<QString> windowTitle;
    std::optional<QPointF> windowPosition;
    std::optional<QSizeF> windowSize;
    std::optional<QPointF> location; // pointer location of a mouse-down
    std::optional<QString> targetRole;
    std::optional<QString> targetSubrole;
    std::optional<QString> targetIdentifier;
    std::optional<QList<int>> targetChildPath; // child indexes from the window to the element
    std::optional<QPointF> targetPosition;
    std::optional<QSizeF> targetSize;

    bool operator==(const InteractionAnchorSnapshot&) const = default;
};

} // namespace venkal
