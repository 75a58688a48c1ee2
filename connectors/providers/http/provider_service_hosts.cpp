#include "connectors/providers/http/provider_service_hosts.h"

#include "connectors/provider_service_origins.h"

#include <atomic>
#include <mutex>

namespace venkal {
namespace {

std::atomic<bool> loopbackAllowed { false };

std::mutex& overrideMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<ProviderServiceHosts>& overrideHosts()
{
    static std::optional<ProviderServiceHosts> hosts;
    return hosts;
}

QUrl loopbackOr(const QUrl& candidate, const QUrl& built)
{
    return loopback_providers::isAllowedLoopback(candidate) ? candidate : built;
}

} // namespace

ProviderServiceHosts ProviderServiceHosts::built()
{
    return ProviderServiceHosts {
        QUrl(QStringLiteral(VENKAL_FLOMO_SERVICE_ORIGIN)),
        QUrl(QStringLiteral(VENKAL_TODOIST_API_ORIGIN)),
        QUrl(QStringLiteral(VENKAL_NOTION_API_ORIGIN)),
        QUrl(QStringLiteral(VENKAL_GMAIL_API_ORIGIN)),
        QUrl(QStringLiteral(VENKAL_GOOGLE_CALENDAR_API_ORIGIN)),
    };
}

ProviderServiceHosts ProviderServiceHosts::current()
{
    const ProviderServiceHosts build = built();
    std::lock_guard lock(overrideMutex());
    const std::optional<ProviderServiceHosts>& given = overrideHosts();
    if (!given)
        return build;
    return ProviderServiceHosts {
        loopbackOr(given->flomo, build.flomo),
        loopbackOr(given->todoist, build.todoist),
        loopbackOr(given->notion, build.notion),
        loopbackOr(given->gmail, build.gmail),
        loopbackOr(given->googleCalendar, build.googleCalendar),
    };
}

void ProviderServiceHosts::setForTesting(std::optional<ProviderServiceHosts> hosts)
{
    std::lock_guard lock(overrideMutex());
    overrideHosts() = std::move(hosts);
}

namespace loopback_providers {

void setAllowedForTesting(bool allowed)
{
    loopbackAllowed.store(allowed);
}

bool allowed()
{
    return loopbackAllowed.load();
}

bool isAllowedLoopback(const QUrl& url)
{
    return allowed() && url.isValid() && url.scheme() == QLatin1String("http")
        && url.host() == QLatin1String("127.0.0.1") && url.userInfo().isEmpty();
}

} // namespace loopback_providers

} // namespace venkal
