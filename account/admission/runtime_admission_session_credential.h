#pragma once

#include "account/admission/runtime_admission_session_binding.h"

#include <QString>

namespace venkal {

// An admission session issued by the backend for one identity and admission endpoint. The
// broker owns it; a recording may offer it again with its permit request.
struct RuntimeAdmissionSessionCredential {
    // The backend's identifier of the session; a secret, never logged.
    QString sessionID;
    RuntimeAdmissionSessionBinding binding;

    bool operator==(const RuntimeAdmissionSessionCredential&) const = default;
};

} // namespace venkal
