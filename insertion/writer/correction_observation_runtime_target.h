#pragma once

#include "insertion/writeback/identity/writeback_target_tokens.h"
#include "platform/access/accessibility_element.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace venkal {

struct FocusedExternalTarget;

// The identity of a written field as correction learning needs it to read the written
// segment back later: the token it was written under, its elements and its record.
struct CorrectionObservationRuntimeTargetCapability {
    TargetToken targetToken;
    std::optional<AccessibilityElement> windowElement;
    AccessibilityElement editableElement;
    WritebackSurfaceToken surfaceToken;
    std::optional<QString> role;
    std::optional<QString> subrole;
    std::optional<QString> identifierDigest;
    std::optional<QList<int>> childPath;
    std::optional<QPointF> position;
    std::optional<QSizeF> size;

    bool operator==(const CorrectionObservationRuntimeTargetCapability&) const = default;
};

// The capability of a target from what its capture recorded; nothing for a target without
// an editable element or whose token names another surface.
std::optional<CorrectionObservationRuntimeTargetCapability> correctionObservationRuntimeCapability(
    const FocusedExternalTarget& target, const TargetToken& token);

} // namespace venkal
