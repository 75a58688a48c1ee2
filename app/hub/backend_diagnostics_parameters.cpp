#include "app/hub/backend_diagnostics_parameters.h"

#include "account/backend/exchange/backend_request_address.h"

namespace venkal {
namespace {

void putMilliseconds(AnalyticsParameters& parameters, const char* key, const std::optional<qint64>& value)
{
    if (value)
        parameters[QString::fromLatin1(key)] = AnalyticsValue(*value);
}

void putDeployment(AnalyticsParameters& parameters, const char* key, const std::optional<QString>& value)
{
    if (const std::optional<QString> trimmed = firebaseTrimmedNonEmpty(value))
        parameters[QString::fromLatin1(key)] = AnalyticsValue(*trimmed);
}

} // namespace

void appendBackendDiagnostics(const std::optional<FirebaseBackendTiming>& timing,
    const std::optional<FirebaseBackendModel>& model, AnalyticsParameters& parameters)
{
    if (timing) {
        putMilliseconds(parameters, "backend_total_ms", timing->total);
        putMilliseconds(parameters, "backend_auth_ms", timing->auth);
        putMilliseconds(parameters, "backend_agent_read_ms", timing->agentRead);
        putMilliseconds(parameters, "backend_stt_ms", timing->stt);
        putMilliseconds(parameters, "backend_llm_ms", timing->llm);
        putMilliseconds(parameters, "backend_llm_fallback_ms", timing->llmFallback);
        putMilliseconds(parameters, "backend_classification_ms", timing->classification);
        putMilliseconds(parameters, "backend_parse_ms", timing->parse);
    }
    if (model) {
        putDeployment(parameters, "backend_llm_deployment", model->llmDeployment);
        putDeployment(parameters, "backend_stt_deployment", model->sttDeployment);
    }
}

} // namespace venkal
