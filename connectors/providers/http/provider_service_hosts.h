#pragma once

#include <QUrl>

#include <optional>

namespace venkal {

// The origins of the web providers, as the build sets them (connectors/CMakeLists.txt): the
// paths, headers and bodies are the write paths' own, only the host is a setting.
struct ProviderServiceHosts {
    // Flomo: the built-in MCP endpoint is this origin with "/mcp"; webhook URLs live on its host.
    QUrl flomo;
    QUrl todoist;
    QUrl notion;
    QUrl gmail;
    QUrl googleCalendar;

    bool operator==(const ProviderServiceHosts&) const = default;

    // The build's, unless a test put others in place.
    static ProviderServiceHosts current();
    static ProviderServiceHosts built();

    // The test hooks. Hosts given here are used only when each is an allowed loopback address;
    // any other is replaced by the build's. None: the build's again.
    static void setForTesting(std::optional<ProviderServiceHosts> hosts);
};

namespace loopback_providers {
// Plain http to 127.0.0.1 is a provider address only while a test allows it; the shipped
// program never turns this on.
void setAllowedForTesting(bool allowed);
bool allowed();
// An "http" URL whose host is 127.0.0.1, while loopback providers are allowed.
bool isAllowedLoopback(const QUrl& url);
} // namespace loopback_providers

} // namespace venkal
