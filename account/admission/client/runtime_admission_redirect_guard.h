#pragma once

#include "account/admission/values/runtime_admission_service_error.h"
#include "account/backend/exchange/backend_http_response.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

namespace venkal {

// One admission exchange, or one admitted request: the request as the client built it, with
// its method and either an in-memory body or a file the body is streamed from.
struct RuntimeAdmissionExchange {
    QNetworkRequest request;
    QByteArray method = QByteArrayLiteral("POST");
    QByteArray body;
    // When set, the body is read from this file while it is sent; `body` is ignored.
    std::optional<QString> uploadFile;
};

// Every admission exchange goes through here: no redirect is ever followed (the redirect
// answer itself is the response), nothing is stored in a cache, the answer's body is capped
// before any of it is parsed, and the calling task's cancellation aborts the reply. A
// transfer that stalls past the request's time-out is reported as a time-out, never as a
// cancellation; a body past the cap as `responseTooLarge`.
class RuntimeAdmissionRedirectGuard {
public:
    // The request time-out of every admission request.
    static constexpr int timeoutMilliseconds = 15000;

    // Sets the guard's attributes on a request: manual redirects, no cache save and, when
    // `alwaysNetwork`, no cached answer either.
    static void guard(QNetworkRequest& request, bool alwaysNetwork);

    static QCoro::Task<Result<BackendHttpResponse, RuntimeAdmissionServiceError>> send(QNetworkAccessManager* network,
        RuntimeAdmissionExchange exchange, qint64 maximumResponseBytes, CancellationToken cancellation);
};

} // namespace venkal
