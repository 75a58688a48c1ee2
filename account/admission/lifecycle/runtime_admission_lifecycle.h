#pragma once

#include "account/admission/values/runtime_admission_binding.h"
#include "account/admission/values/runtime_admission_handle.h"
#include "account/admission/values/runtime_admission_preparation.h"
#include "account/admission/values/runtime_admission_service_error.h"
#include "account/admission/values/runtime_admission_session_credential.h"
#include "account/admission/values/runtime_execution_permit_credential.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace venkal {

class AgentRuntimeAdmission;

// The per-recording admission state: the preparation of the current recording, its prepared
// permit and the tasks that obtain them. The hub makes one on first use, over the admission
// broker as the owner of the admission sessions, and never replaces it.
class RuntimeAdmissionLifecycle {
public:
    // A prepared permit is used only while more than this of its validity remains.
    static constexpr std::chrono::seconds defaultMinimumPermitValidity { 30 };

    using SessionResult = Result<std::optional<RuntimeAdmissionSessionCredential>, RuntimeAdmissionServiceError>;
    using PreparationResult = Result<std::optional<RuntimeAdmissionPreparation>, RuntimeAdmissionServiceError>;
    // Obtains the admission session of the current identity for the recording. Runs on the
    // GUI thread; `cancellation` fires when the lifecycle drops the recording.
    using PrepareSession = std::function<QCoro::Task<SessionResult>(CancellationToken cancellation)>;
    // Obtains the recording's permit, offering the reusable session the lifecycle holds; none
    // when a task authority admits the request instead.
    using Prepare = std::function<QCoro::Task<PreparationResult>(const RuntimeAdmissionBinding& binding,
        const std::optional<RuntimeAdmissionSessionCredential>& reusableSession, CancellationToken cancellation)>;

    virtual ~RuntimeAdmissionLifecycle() = default;

    // Make the binding's recording the current one (the previous recording's tasks are
    // cancelled and its results discarded from then on) and start obtaining its admission:
    // - the session only, kept as the recording's inline session preparation;
    // - the session and then the recording's permit, offered the session for reuse.
    virtual RuntimeAdmissionHandle begin(const RuntimeAdmissionBinding& binding, PrepareSession prepareSession) = 0;
    virtual RuntimeAdmissionHandle begin(
        const RuntimeAdmissionBinding& binding, PrepareSession prepareSession, Prepare prepare)
        = 0;

    using DoneResult = Result<Done, RuntimeAdmissionServiceError>;
    using PermitResult = Result<std::optional<RuntimeExecutionPermitCredential>, RuntimeAdmissionServiceError>;

    // Waits for the recording's session preparation: fails with its error (in inline mode a
    // 503 "runtime_admission_unavailable" is retried once), or with the cancellation when the
    // recording is not, or no longer, the current one.
    virtual QCoro::Task<DoneResult> validatedSessionPreparation(const QUuid& recordingID, CancellationToken task = {}) = 0;
    // Takes the recording's execution permit for the scope, waiting at most `waitBudget`
    // seconds (0 to 15) once its preparations have settled; none when there is none to take.
    // `invalidResponse` when a preparation given a reusable session yields no permit.
    virtual QCoro::Task<PermitResult> validatedPermit(const QUuid& recordingID, RuntimeAdmissionEndpointScope scope,
        double waitBudget, CancellationToken task = {})
        = 0;

    // Ends the preparation of one recording.
    virtual void invalidate(const QUuid& recordingID) = 0;
    // Cancels every running preparation task, forgets the active recording and its permit,
    // advances the lifecycle's generation and invalidates the broker's admission state.
    virtual void invalidateAll() = 0;
};

} // namespace venkal
