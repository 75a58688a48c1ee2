#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace venkal::testing {

// The path of `flock(1)` (util-linux), empty when it is not installed.
QString flockTool();

// Starts `flock(1)` in `holder` holding an exclusive lock on `lockFile` while it runs the shell
// `command`; returns once another process can see the lock held.
bool holdLock(QProcess& holder, const QString& lockFile, const QString& command);

// An exclusive flock(2) on `lockFile` (made when missing) through an open file description of
// its own, which the process's other descriptors contend with as with another process's: held
// from construction (when `isHeld`) until `release` or the end of the object.
class HeldFileLock {
public:
    explicit HeldFileLock(const QString& lockFile);
    ~HeldFileLock();
    HeldFileLock(const HeldFileLock&) = delete;
    HeldFileLock& operator=(const HeldFileLock&) = delete;

    bool isHeld() const { return m_held; }
    void release();

private:
    int m_fd = -1;
    bool m_held = false;
};

// SHA-256 of the bytes, 64 lower-case hexadecimal digits.
QString sha256Hex(const QByteArray& bytes);

} // namespace venkal::testing
