#pragma once

#include <QString>

namespace venkal {

// An exclusive advisory lock (flock) on a lock file beside a ledger, held from a successful
// acquire until destruction, which closes the descriptor and so releases it; the system releases
// it too when the process dies. The lock file is opened read-write, created 0600, never through a
// symbolic link, and never inherited by a child. Waiting for another process is bounded: a caller
// on the GUI thread passes a short wait, a worker a longer one, and a time-out is a failure.
class BoundedFileLock {
public:
    BoundedFileLock() = default;
    ~BoundedFileLock();
    BoundedFileLock(const BoundedFileLock&) = delete;
    BoundedFileLock& operator=(const BoundedFileLock&) = delete;

    // An empty text once the lock is held, else the cause (for logs: names no content).
    QString acquire(const QString& lockFilePath, int waitMilliseconds);
    bool isHeld() const { return m_fd >= 0 && m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

} // namespace venkal
