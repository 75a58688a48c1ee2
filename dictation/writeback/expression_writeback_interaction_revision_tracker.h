#pragma once

#include <QtGlobal>

#include <mutex>

namespace venkal {

// Counts the user's interactions with other applications. The input intake increments it
// for every global key or button press before the GUI thread handles that press, so a
// revision read when a result is ready covers every press delivered before it; the
// result-time write then waits until the GUI thread has handled them all. Any thread.
class ExpressionWritebackInteractionRevisionTracker {
public:
    quint64 currentRevision() const;
    // Counts one interaction and answers its revision.
    quint64 incrementRevision();

private:
    mutable std::mutex m_lock;
    quint64 m_revisionStorage = 0;
};

} // namespace venkal
