#include "insertion/focus/focused_external_target.h"

namespace venkal {

QString rawText(ExternalTargetMode mode)
{
    switch (mode) {
    case ExternalTargetMode::editableCandidate:
        return QStringLiteral("editable_candidate");
    case ExternalTargetMode::focusedFallback:
        return QStringLiteral("focused_fallback");
    case ExternalTargetMode::windowFallback:
        return QStringLiteral("window_fallback");
    case ExternalTargetMode::currentFrontmostPasteReceiver:
        return QStringLiteral("current_frontmost_paste_receiver");
    }
    return {};
}

} // namespace venkal
