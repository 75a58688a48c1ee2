#include "program/provider_test_origin.h"

#include "app/hub/venkal_runtime_features.h"
#include "app/settings/builtin_model_secrets.h"
#include "connectors/providers/http/provider_service_hosts.h"
#include "platform/system/process/environment.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcProviderOrigin, "venkal.app")

namespace venkal::provider_test_origin {

std::optional<QUrl> effective(const std::optional<QString>& handed, bool internalTestMode, const QString& buildTestBackendOrigin)
{
    if (!handed || !internalTestMode || !loopback_test_origin::isLoopbackOrigin(buildTestBackendOrigin))
        return std::nullopt;
    // The providers take plain http on 127.0.0.1 alone (loopback_providers), so the IPv6 spelling
    // the backend's variable allows is refused here.
    if (!loopback_test_origin::isLoopbackOrigin(*handed) || !handed->startsWith(QLatin1String("http://127.0.0.1:"))) {
        qCWarning(lcProviderOrigin, "%s is not a loopback origin (http://127.0.0.1:PORT): the build's providers are used", variable);
        return std::nullopt;
    }
    return QUrl(*handed);
}

void applyFromEnvironment()
{
    const std::optional<QUrl> origin = effective(Environment::value(QLatin1String(variable)),
        VenkalRuntimeFeatures::internalTestMode(), BackendOrigins::compiledIn().test);
    if (!origin)
        return;
    loopback_providers::setAllowedForTesting(true);
    ProviderServiceHosts::setForTesting(ProviderServiceHosts { *origin, *origin, *origin, *origin, *origin });
    qCInfo(lcProviderOrigin, "web providers at the test's loopback origin %s", qPrintable(origin->toString()));
}

} // namespace venkal::provider_test_origin
