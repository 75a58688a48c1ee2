#pragma once

#include "account/admission/broker/agent_runtime_admission.h"
#include "account/admission/values/runtime_admission_binding.h"

#include <QtGlobal>

namespace venkal {

// The lifecycle's record of the recording it made current: its binding, the lifecycle
// generation that `begin` started (never 0), and the broker context its admission session is
// bound to.
struct RuntimeAdmissionHandle {
    RuntimeAdmissionBinding binding;
    quint64 generation = 0;
    AgentRuntimeAdmission::Context sessionContext;

    bool operator==(const RuntimeAdmissionHandle&) const = default;
};

} // namespace venkal
