#pragma once

#include "account/backend/exchange/backend_http_response.h"
#include "account/backend/upload/multipart_upload_temp_file.h"
#include "platform/system/tasks/result.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <QCoroTask>

#include <chrono>

namespace venkal {

// Sends a finished multipart body from its temporary file and removes the file when the
// request has ended, whatever the outcome (also when the awaiting task is destroyed).
class MultipartUploadRequest {
public:
    struct Options {
        // Abandon the request when nothing has moved for this long (0: never).
        std::chrono::milliseconds transferTimeout { 0 };
        // Answers larger than this are abandoned as `responseTooLarge`.
        qint64 maximumResponseBytes = 16LL * 1024 * 1024;
    };

    // POSTs the body with its multipart Content-Type and length; the request's other headers
    // (authorization, device identity) are the caller's. HTTP failure statuses are answers,
    // not errors.
    static QCoro::Task<Result<BackendHttpResponse, BackendTransportError>> send(
        QNetworkAccessManager& network, QNetworkRequest request, MultipartUploadTempFile body, Options options);
    static QCoro::Task<Result<BackendHttpResponse, BackendTransportError>> send(
        QNetworkAccessManager& network, QNetworkRequest request, MultipartUploadTempFile body)
    {
        return send(network, std::move(request), std::move(body), Options {});
    }
};

} // namespace venkal
