#pragma once

#include "account/admission/runtime_admission_binding.h"
#include "account/admission/runtime_admission_preparation.h"
#include "account/admission/runtime_admission_service_error.h"
#include "account/admission/runtime_admission_session_credential.h"
#include "account/admission/runtime_admission_session_rejection.h"
#include "platform/result.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

// The client of the admission requests. The hub makes one at start-up on the shared network
// session with a 15 s request time-out.
class FirebaseRuntimeAdmissionService {
public:
    using PreparationResult = Result<RuntimeAdmissionPreparation, RuntimeAdmissionServiceError>;
    // Told the backend's reason when it refuses the reusable session that was offered.
    using SessionRejectionHandler = std::function<void(RuntimeAdmissionSessionRejection rejection)>;

    static constexpr int defaultTimeoutSeconds = 15;

    virtual ~FirebaseRuntimeAdmissionService() = default;

    // Requests the execution permit of the binding's recording at the admission endpoint of
    // `generationEndpointURL`, which must be the binding's own (else `invalidEndpoint`);
    // a reusable session bound to something else is `invalidResponseBinding`. The ID token
    // must not be blank.
    virtual QCoro::Task<PreparationResult> prepare(const QUrl& generationEndpointURL,
        const RuntimeAdmissionBinding& binding, const std::optional<RuntimeAdmissionSessionCredential>& reusableSession,
        const QString& idToken, const std::optional<QString>& clientVersion, SessionRejectionHandler onSessionRejected)
        = 0;
};

} // namespace venkal
