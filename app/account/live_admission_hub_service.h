#pragma once

#include "app/hub/hub_services.h"
#include "app/settings/builtin_model_secrets.h"

#include <memory>

class QNetworkAccessManager;

namespace venkal {

// The hub's runtime admission over the account library: the broker, the recording lifecycle
// and the client of the admission requests, all on one network session of this service, with
// the backend hosts of this build. Plain http to a loopback backend is allowed while the
// program runs in internal test mode.
class LiveAdmissionHubService final : public AdmissionHubService {
public:
    explicit LiveAdmissionHubService(const BackendOrigins& origins = BackendOrigins::compiledIn());
    ~LiveAdmissionHubService() override;

    FirebaseRuntimeAdmissionService& firebaseRuntimeAdmissionService() override;
    std::unique_ptr<AgentRuntimeAdmission> makeAgentRuntimeAdmission() override;
    std::unique_ptr<RuntimeAdmissionLifecycle> makeRuntimeAdmissionLifecycle(
        AgentRuntimeAdmission& sessionOwner, std::chrono::seconds minimumPermitValidity) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<FirebaseRuntimeAdmissionService> m_service;
    BackendOrigins m_origins;
};

} // namespace venkal
