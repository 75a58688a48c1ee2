#pragma once

#include "account/admission/values/runtime_admission_endpoint_scope.h"

#include <QString>
#include <QUuid>

namespace venkal {

// The admission one recording is prepared for: the identity it belongs to (account namespace
// and installation), the recording, the backend function and the absolute text of that
// function's admission endpoint.
struct RuntimeAdmissionBinding {
    QString accountNamespace;
    QString installationID;
    QUuid recordingID;
    RuntimeAdmissionEndpointScope endpointScope = RuntimeAdmissionEndpointScope::expressionPolishAudioV2;
    QString admissionEndpointIdentity;

    bool operator==(const RuntimeAdmissionBinding&) const = default;
};

} // namespace venkal
