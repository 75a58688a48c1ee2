#include "app/account/live_admission_hub_service.h"

#include "account/admission/client/admission_backend_hosts.h"
#include "account/admission/broker/admission_clock.h"
#include "account/admission/client/firebase_runtime_admission_service.h"
#include "account/admission/broker/live_agent_runtime_admission.h"
#include "account/admission/lifecycle/live_runtime_admission_lifecycle.h"
#include "app/hub/venkal_runtime_features.h"

#include <QNetworkAccessManager>

namespace venkal {

LiveAdmissionHubService::LiveAdmissionHubService(const BackendOrigins& origins)
    : m_network(std::make_unique<QNetworkAccessManager>())
    , m_origins(origins)
{
    loopback_backends::setInternalTestModeCheck([] { return VenkalRuntimeFeatures::internalTestMode(); });
    m_service = std::make_unique<FirebaseRuntimeAdmissionService>(m_network.get(),
        AdmissionBackendHosts::fromOrigins(m_origins.production, m_origins.test),
        FirebaseRuntimeAdmissionService::defaultTimeoutSeconds);
}

LiveAdmissionHubService::~LiveAdmissionHubService() = default;

FirebaseRuntimeAdmissionService& LiveAdmissionHubService::firebaseRuntimeAdmissionService()
{
    return *m_service;
}

std::unique_ptr<AgentRuntimeAdmission> LiveAdmissionHubService::makeAgentRuntimeAdmission()
{
    return std::make_unique<LiveAgentRuntimeAdmission>(AdmissionClock::system(), m_network.get(),
        double(AgentRuntimeAdmission::defaultPreparationTimeout.count()),
        AdmissionBackendHosts::fromOrigins(m_origins.production, m_origins.test));
}

std::unique_ptr<RuntimeAdmissionLifecycle> LiveAdmissionHubService::makeRuntimeAdmissionLifecycle(
    AgentRuntimeAdmission& sessionOwner, std::chrono::seconds minimumPermitValidity)
{
    return std::make_unique<LiveRuntimeAdmissionLifecycle>(
        sessionOwner, double(minimumPermitValidity.count()), AdmissionClock::system());
}

} // namespace venkal
