#pragma once

#include "account/admission/values/runtime_admission_session_credential.h"

#include <optional>

namespace venkal {

// What an agent-session request yields: a session, or the backend's word that none is
// available (no credential).
struct AgentRuntimeSessionAvailability {
    std::optional<RuntimeAdmissionSessionCredential> credential;

    static AgentRuntimeSessionAvailability available(RuntimeAdmissionSessionCredential credential)
    {
        return { std::move(credential) };
    }
    static AgentRuntimeSessionAvailability unavailable() { return {}; }
    bool isAvailable() const { return credential.has_value(); }
    bool operator==(const AgentRuntimeSessionAvailability&) const = default;
};

} // namespace venkal
