#pragma once

#include "dictation/polish/firebase_expression_polish_v2_service.h"

#include <QPointer>

namespace venkal {

// The network side of the polish clients: one request through the session, its body streamed
// from a file, never following a redirect. The time-out is idle time on the client's own
// timer, restarted by upload and download progress, so a slow but moving upload is never cut
// off and a stalled one is reported as a time-out, never as a cancellation. Once the body has
// left, the wait for the answer also grants the body's time at the slowest uplink.
namespace FirebaseExpressionPolishNetworkUpload {
// `verb` "POST" streams the body file, or sends `body` when there is none; any other verb
// sends no body.
QCoro::Task<Result<BackendHttpResponse, FirebaseExpressionPolishFailure>> send(
    QPointer<QNetworkAccessManager> network, FirebaseExpressionPolishUpload upload, QByteArray verb);
// Answers larger than this are abandoned.
inline constexpr qint64 maximumResponseBytes = 16LL * 1024 * 1024;
} // namespace FirebaseExpressionPolishNetworkUpload

} // namespace venkal
