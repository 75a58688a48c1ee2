#pragma once

#include "account/admission/agent_runtime_admission.h"
#include "account/admission/runtime_admission_binding.h"

#include <QUuid>

#include <optional>

namespace venkal {

// The lifecycle's record of the recording it made current: its binding, the lifecycle
// generation that `begin` started, and the broker context its admission session is bound to.
struct RuntimeAdmissionHandle {
    RuntimeAdmissionBinding binding;
    QUuid generation;
    std::optional<AgentRuntimeAdmission::Context> sessionContext;

    bool operator==(const RuntimeAdmissionHandle&) const = default;
};

} // namespace venkal
