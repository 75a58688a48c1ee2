#include "platform/system/network/reply_idle_deadline.h"

#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace venkal {

std::chrono::milliseconds answerWaitAfterUpload(std::chrono::milliseconds idle, qint64 bodyBytes)
{
    const qint64 crossing = std::clamp<qint64>(bodyBytes, 0, qint64(1) << 40) * 1000 / lowestUplinkBytesPerSecond;
    // QTimer takes an int of milliseconds.
    const qint64 total = std::min<qint64>(idle.count() + crossing, std::numeric_limits<int>::max());
    return std::chrono::milliseconds(total);
}

void restartOnReplyProgress(QNetworkReply* reply, QTimer& idle, std::chrono::milliseconds idleTimeout)
{
    QObject::connect(reply, &QNetworkReply::uploadProgress, &idle, [&idle, idleTimeout](qint64 sent, qint64 total) {
        idle.start(total > 0 && sent >= total ? answerWaitAfterUpload(idleTimeout, total) : idleTimeout);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &idle, [&idle, idleTimeout] { idle.start(idleTimeout); });
    idle.start(idleTimeout);
}

} // namespace venkal
