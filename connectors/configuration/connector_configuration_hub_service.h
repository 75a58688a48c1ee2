#pragma once

#include "app/hub/hub_services.h"

namespace venkal {

// The hub's connector configuration slot: the application state's own operations, which this
// library defines.
class AppStateConnectorConfiguration final : public ConnectorConfigurationHubService {
public:
    QCoro::Task<bool> connectAppleAppForOnboarding(AppState& state, VoiceWorkflowConnectorKind kind) override;
};

} // namespace venkal
