#pragma once

#include "platform/access/accessibility_value.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace venkal {

// What one write into the checked field came to. The order is fixed: callers map the cases by
// position onto their own outcomes.
enum class WritingCheckMutationOutcome {
    // Written and read back as expected; the next edit goes against the edited text.
    confirmed,
    // Refused, nothing written: the field is no longer the one proven. Every later write is
    // refused too.
    stale,
    // Refused before any write because the edit cannot be made faithfully in this field; the
    // target stays usable.
    unsupported,
    // Written, but its effect could not be confirmed either way. Every later write is refused.
    unknown,
    // The field would not take the write (its range would not select, its text edit was
    // refused) and, read back, still holds exactly the proven text: nothing was written. The
    // selection may have moved, so every later write is refused too.
    failed,
};

// How a writing check edits the field its text came from.
class WritingCheckTargetTransport {
public:
    virtual ~WritingCheckTargetTransport() = default;
    // Replaces `range` (UTF-16, relative to `expectedSource`) by `replacement`, only while the
    // checked part of the field still holds exactly `expectedSource`.
    virtual QCoro::Task<WritingCheckMutationOutcome> replace(
        QString expectedSource, AccessibilityRange range, QString replacement)
        = 0;
    // Refuses every later write, at once.
    virtual void invalidate() = 0;
};

} // namespace venkal
