#pragma once

#include "account/admission/runtime_admission_session_credential.h"

#include <QDateTime>
#include <QString>

namespace venkal {

// What a recording's permit request yields: the admission session it ran under and the
// execution permit that admits the recording's request.
struct RuntimeAdmissionPreparation {
    // The execution permit of one recording. A secret, never logged.
    struct Permit {
        QString token;
        // The permit is used only while enough of its validity remains.
        QDateTime expiresAt;

        bool operator==(const Permit&) const = default;
    };

    RuntimeAdmissionSessionCredential session;
    Permit permit;
    // How the backend admitted the request, as it names it.
    QString admissionMode;
    // The whole preparation's duration as the backend measured it.
    qint64 totalMilliseconds = 0;

    bool operator==(const RuntimeAdmissionPreparation&) const = default;
};

} // namespace venkal
