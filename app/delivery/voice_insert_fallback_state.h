#pragma once

#include "app/delivery/manual_copy_reason.h"
#include "insertion/writeback/identity/writeback_effect_key.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace venkal {

struct VoiceInsertionProbe;

// The one result offered in the insertion-fallback panel because it could not be written
// into its target.
struct VoiceInsertFallbackState {
    QUuid id;
    QString text;
    ManualCopyReason reason = ManualCopyReason::writeFailed;
    std::shared_ptr<const VoiceInsertionProbe> probe;
    std::optional<WritebackEffectKey> primaryRequestKey;
    std::optional<QString> analyticsEntrySource;
    std::optional<QString> analyticsSurface;
    // Offered to be pasted by hand into a terminal, whose own paste reads the primary selection.
    bool forTerminal = false;

    bool operator==(const VoiceInsertFallbackState&) const = default;
};

} // namespace venkal
