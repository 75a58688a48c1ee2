#pragma once

#include <QtGlobal>

#include <chrono>

class QNetworkReply;
class QTimer;

namespace venkal {

// The slowest uplink a body is expected to cross (128 kbit/s). Once the client wrote a body's
// last byte, a proxy or the kernel may still hold all of it while the server reads it at the
// uplink's pace; the wait for the answer grants that much time on top of the idle time-out.
inline constexpr qint64 lowestUplinkBytesPerSecond = 16 * 1024;

// How long to wait for the first byte of the answer once a body of `bodyBytes` has left.
std::chrono::milliseconds answerWaitAfterUpload(std::chrono::milliseconds idle, qint64 bodyBytes);

// Starts `idle` now and again on each upload and download progress of `reply`: a transfer that
// still moves is never cut. After the body's last byte the wait is answerWaitAfterUpload, so a
// long take that a buffer swallowed at once is not failed while the server is still reading it.
// `idle` is the caller's single-shot timer; what it does when it fires is the caller's.
void restartOnReplyProgress(QNetworkReply* reply, QTimer& idle, std::chrono::milliseconds idleTimeout);

} // namespace venkal
