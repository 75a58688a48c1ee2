#pragma once

#include "account/admission/values/runtime_admission_session_credential.h"
#include "account/admission/values/runtime_execution_permit_credential.h"

#include <QString>

namespace venkal {

// What a recording's permit request yields: the admission session it ran under and the
// execution permit that admits the recording's request.
struct RuntimeAdmissionPreparation {
    RuntimeAdmissionSessionCredential session;
    RuntimeExecutionPermitCredential permit;
    // How the backend admitted the request, as it names it.
    QString admissionMode;
    // The whole preparation's duration as the backend measured it; 0 when not reported.
    qint64 totalMilliseconds = 0;

    bool operator==(const RuntimeAdmissionPreparation&) const = default;
};

} // namespace venkal
