#pragma once

#include "account/admission/client/admission_backend_hosts.h"
#include "account/admission/values/runtime_admission_service_error.h"
#include "account/admission/values/task_authority_credential.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace venkal {

// The answer of a task authority request, validated strictly before a credential is made of
// it: every failure is `invalidResponse`, and nothing is kept.
struct TaskAuthorityMetadata {
    static constexpr qsizetype maximumBytes = 16384;
    static constexpr qsizetype maximumTokenBytes = 8192;
    static constexpr double maximumLifetimeSeconds = 900;

    static Result<TaskAuthorityAvailability, RuntimeAdmissionServiceError> decode(const QByteArray& body,
        const RuntimeAdmissionSessionBinding& binding, const QString& bearerHash, const QDateTime& now,
        const AdmissionBackendHosts& hosts);
};

} // namespace venkal
