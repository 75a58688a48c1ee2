#pragma once

#include <QtGlobal>

namespace venkal {

// The session's cumulative physical input counters at one moment. Two equal snapshots prove
// that no key or mouse button went down in between.
struct ExpressionWritebackPhysicalInputSnapshot {
    quint32 keyDown = 0;
    quint32 leftMouseDown = 0;
    quint32 rightMouseDown = 0;
    quint32 otherMouseDown = 0;

    bool operator==(const ExpressionWritebackPhysicalInputSnapshot&) const = default;
};

} // namespace venkal
