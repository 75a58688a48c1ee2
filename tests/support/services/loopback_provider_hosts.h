#pragma once

// Header only: the support library links no connector code, the programs that include this do.
#include "connectors/providers/http/provider_service_hosts.h"
#include "tests/support/services/loopback_http_server.h"

namespace venkal::testing {

// For one test: plain http to 127.0.0.1 is a provider address, and every web provider's origin
// is the given loopback server (one server can play several services, their paths differ).
// Both are put back when it goes.
class ScopedLoopbackProviders {
public:
    explicit ScopedLoopbackProviders(const LoopbackHttpServer& server)
    {
        loopback_providers::setAllowedForTesting(true);
        const QUrl origin = server.url(QString());
        ProviderServiceHosts::setForTesting(ProviderServiceHosts { origin, origin, origin, origin, origin });
    }
    // Loopback addresses allowed, the build's origins kept.
    ScopedLoopbackProviders() { loopback_providers::setAllowedForTesting(true); }
    ~ScopedLoopbackProviders()
    {
        ProviderServiceHosts::setForTesting(std::nullopt);
        loopback_providers::setAllowedForTesting(false);
    }
    ScopedLoopbackProviders(const ScopedLoopbackProviders&) = delete;
    ScopedLoopbackProviders& operator=(const ScopedLoopbackProviders&) = delete;

    // Each service on a server of its own.
    static void set(ProviderServiceHosts hosts) { ProviderServiceHosts::setForTesting(std::move(hosts)); }
};

} // namespace venkal::testing
