#pragma once

#include "account/admission/values/runtime_admission_endpoint_scope.h"
#include "account/admission/values/runtime_admission_service_error.h"
#include "platform/system/tasks/result.h"

#include <QUrl>

namespace venkal {

// The admission endpoint that belongs to an audio function's address: the same address with
// its last path component, which must be the scope's function name (or that name with "_test"
// for the test backend), replaced by "runtime_admission" ("runtime_admission_test"); query and
// fragment stay. Any other last component is `invalidEndpoint`, and so is any scheme but
// https: no ID token or session token goes out over plain http, except to an allowed loopback
// backend (admission_backend_hosts.h).
Result<QUrl, RuntimeAdmissionServiceError> runtimeAdmissionEndpointURL(
    const QUrl& functionURL, RuntimeAdmissionEndpointScope scope);

// The admission endpoint of an admitted AI request: https only (or an allowed loopback
// backend); the last path component, less one "_test" suffix (which selects
// "runtime_admission_test"), must be one of the six admitted function names; the result has
// that component replaced and no query or fragment. Anything else is `invalidEndpoint`.
Result<QUrl, RuntimeAdmissionServiceError> agentRuntimeAdmissionEndpointURL(const QUrl& requestURL);

// https, or http to an allowed loopback backend.
bool isAdmissionTransportScheme(const QUrl& url);

} // namespace venkal
