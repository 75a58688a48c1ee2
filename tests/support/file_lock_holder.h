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

// SHA-256 of the bytes, 64 lower-case hexadecimal digits.
QString sha256Hex(const QByteArray& bytes);

} // namespace venkal::testing
