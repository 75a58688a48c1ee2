#pragma once

#include "account/admission/runtime_admission_endpoint_scope.h"
#include "account/admission/runtime_admission_service_error.h"
#include "platform/result.h"

#include <QUrl>

namespace venkal {

// The admission endpoint that belongs to a backend function's address: the same address with
// its last path component, which must be the scope's function name (or that name with "_test"
// for the test backend), replaced by "runtime_admission" ("runtime_admission_test"). Any other
// last component is `invalidEndpoint`: an address of another function never yields an
// endpoint to be admitted against.
Result<QUrl, RuntimeAdmissionServiceError> runtimeAdmissionEndpointURL(
    const QUrl& functionURL, RuntimeAdmissionEndpointScope scope);

} // namespace venkal
