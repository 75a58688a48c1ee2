#pragma once

#include "account/backend/services/firebase_backend_model.h"
#include "account/backend/services/firebase_backend_timing.h"
#include "app/analytics/analytics_service.h"

#include <optional>

namespace venkal {

// Adds the backend's report of one AI request to the parameters of its analytics event:
// each timing that is present as whole milliseconds ("backend_total_ms", "backend_auth_ms",
// "backend_agent_read_ms", "backend_stt_ms", "backend_llm_ms", "backend_llm_fallback_ms",
// "backend_classification_ms", "backend_parse_ms"), and the model deployments, trimmed, when
// not blank ("backend_llm_deployment", "backend_stt_deployment"). A value already under one
// of these keys is replaced; nothing is ever removed.
void appendBackendDiagnostics(const std::optional<FirebaseBackendTiming>& timing,
    const std::optional<FirebaseBackendModel>& model, AnalyticsParameters& parameters);

} // namespace venkal
