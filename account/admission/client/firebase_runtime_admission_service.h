#pragma once

#include "account/admission/client/admission_backend_hosts.h"
#include "account/admission/values/agent_runtime_session_availability.h"
#include "account/admission/values/runtime_admission_binding.h"
#include "account/admission/values/runtime_admission_preparation.h"
#include "account/admission/values/runtime_admission_service_error.h"
#include "account/admission/values/runtime_admission_session_credential.h"
#include "account/admission/values/runtime_admission_session_rejection.h"
#include "account/admission/values/task_authority_credential.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace venkal {

// The client of the backend's admission function ("runtime_admission", or
// "runtime_admission_test" in internal test mode): the agent-session request, the execution
// permit request and the task authority request. Stateless: a network session, a request
// time-out, a clock for the validity tests and the backend hosts that serve task
// authorities; copied freely. Every answer is validated before a credential is made of it;
// failures are `RuntimeAdmissionServiceError` values, the cancellation, or the transport's
// failure unchanged. The calling task's cancellation aborts the exchange.
class FirebaseRuntimeAdmissionService {
public:
    using PreparationResult = Result<RuntimeAdmissionPreparation, RuntimeAdmissionServiceError>;
    using SessionAvailabilityResult = Result<AgentRuntimeSessionAvailability, RuntimeAdmissionServiceError>;
    using AuthorityAvailabilityResult = Result<TaskAuthorityAvailability, RuntimeAdmissionServiceError>;
    // Told the backend's reason when it refuses the reusable session that was offered; runs on
    // the GUI thread before the request's error is made.
    using SessionRejectionHandler = std::function<void(RuntimeAdmissionSessionRejection rejection)>;
    using Clock = std::function<QDateTime()>;

    static constexpr int defaultTimeoutSeconds = 15;
    // Admission answers larger than this are refused before they are read.
    static constexpr qint64 maximumAnswerBytes = 65536;

    // A client without a network session: every request fails as a transport failure.
    FirebaseRuntimeAdmissionService();
    FirebaseRuntimeAdmissionService(QNetworkAccessManager* session, AdmissionBackendHosts hosts,
        double timeoutSeconds = defaultTimeoutSeconds, Clock now = {});
    virtual ~FirebaseRuntimeAdmissionService() = default;

    QNetworkAccessManager* session() const { return m_session; }
    double timeoutInterval() const { return m_timeoutSeconds; }
    const AdmissionBackendHosts& hosts() const { return m_hosts; }

    // The execution permit of the binding's recording at the admission endpoint of
    // `generationEndpointURL`, which must be the binding's own (else `invalidEndpoint`); a
    // reusable session bound elsewhere or expired is `invalidResponseBinding`, and so is an
    // answer that fails validation. The ID token and client version must not be blank
    // (`missingAuthentication`).
    virtual QCoro::Task<PreparationResult> prepare(const QUrl& generationEndpointURL,
        const RuntimeAdmissionBinding& binding, const std::optional<RuntimeAdmissionSessionCredential>& reusableSession,
        const QString& idToken, const std::optional<QString>& clientVersion, SessionRejectionHandler onSessionRejected,
        CancellationToken cancellation = {});

    // A batch-only admission session for the binding, or the backend's word that none is
    // available.
    virtual QCoro::Task<SessionAvailabilityResult> prepareAgentSession(const RuntimeAdmissionSessionBinding& binding,
        const std::optional<RuntimeAdmissionSessionCredential>& reusableSession, const QString& idToken,
        const std::optional<QString>& clientVersion, SessionRejectionHandler onSessionRejected,
        CancellationToken cancellation = {});

    // A task authority for the binding and the ID token, offering `previous` for renewal.
    virtual QCoro::Task<AuthorityAvailabilityResult> prepareTaskAuthority(const RuntimeAdmissionSessionBinding& binding,
        const std::optional<TaskAuthorityCredential>& previous, const QString& idToken,
        const std::optional<QString>& clientVersion, CancellationToken cancellation = {});

private:
    QNetworkAccessManager* m_session = nullptr;
    AdmissionBackendHosts m_hosts;
    double m_timeoutSeconds = defaultTimeoutSeconds;
    Clock m_now;
};

} // namespace venkal
