#pragma once

#include "insertion/selection/writing_check_target_transport.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace venkal {

// A field captured for a writing check alongside a selection read. The writing-check feature
// makes them; the selection reader only asks whether one still matches the text it read and
// invalidates one it will not hand on. The writing check edits the field through it.
class WritingCheckNativeTarget : public WritingCheckTargetTransport {
public:
    // The authority's valid flag, read under its lock.
    virtual bool isValid() const = 0;
    // Clears the authority at once and the captured state soon after; later replacements
    // through the target are refused.
    void invalidate() override = 0;
    // Whether the captured field is still the focused one, with `sourceText` as its text.
    virtual QCoro::Task<bool> matchesCapture(QString sourceText) = 0;
    // Proves the field once more and takes the fingerprint of its whole formatted text, which
    // every later write must find unchanged; true at most once. Without it every write is
    // refused.
    virtual QCoro::Task<bool> prepare(QString sourceText) = 0;
};

} // namespace venkal
