#include "app/settings/builtin_model_secrets.h"

#include "app/backend_origin_values.h"
#include "app/hub/venkal_runtime_features.h"
#include "platform/system/process/environment.h"
#include "platform/system/process/info_dictionary.h"

#include <QLoggingCategory>
#include <QUrl>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(backendOriginLog, "venkal.backend")

QString withoutTrailingSlash(QString origin)
{
    origin = origin.trimmed();
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin;
}

QString endpointAt(const QString& origin, const QString& path)
{
    // An origin the build does not name gives no endpoint, never a relative one.
    if (origin.isEmpty())
        return QString();
    return origin + QLatin1Char('/') + path;
}

QString currentEndpoint(const char* functionName)
{
    return BuiltinModelSecrets::resolvedFunctionURL(
        QLatin1String(functionName), VenkalRuntimeFeatures::internalTestMode(), InfoDictionary::main().values());
}

} // namespace

BackendOrigins BackendOrigins::compiledIn()
{
    return { withoutTrailingSlash(QStringLiteral(VENKAL_BACKEND_PRODUCTION_ORIGIN)),
        loopback_test_origin::effective(
            withoutTrailingSlash(QStringLiteral(VENKAL_BACKEND_TEST_ORIGIN)), loopback_test_origin::backendVariable) };
}

namespace loopback_test_origin {

bool isLoopbackOrigin(const QString& origin)
{
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.port() < 1)
        return false;
    // The whole text must be the origin's one form: no user, path, query or fragment, no
    // other spelling of the host.
    const QString port = QString::number(url.port());
    return origin == QStringLiteral("http://127.0.0.1:") + port || origin == QStringLiteral("http://[::1]:") + port;
}

QString effective(const QString& compiled, const char* variable, bool internalTestMode)
{
    if (!internalTestMode || !isLoopbackOrigin(compiled))
        return compiled;
    const std::optional<QString> handed = Environment::value(QLatin1String(variable));
    if (!handed)
        return compiled;
    if (!isLoopbackOrigin(*handed)) {
        qCWarning(backendOriginLog, "%s is not a loopback origin (http://127.0.0.1:PORT or http://[::1]:PORT): the build's is used",
            variable);
        return compiled;
    }
    return *handed;
}

QString effective(const QString& compiled, const char* variable)
{
    return effective(compiled, variable, VenkalRuntimeFeatures::internalTestMode());
}

} // namespace loopback_test_origin

namespace backend_test_origin {

VenkalBackendTestOrigin resolve(const std::optional<QVariantMap>& infoDictionary, const BackendOrigins& origins)
{
    if (!infoDictionary || origins.test.isEmpty())
        return VenkalBackendTestOrigin::unavailable;
    const QVariant platform = infoDictionary->value(QStringLiteral("VenkalBackendTestPlatform"));
    if (platform.typeId() != QMetaType::QString || platform.toString() != QLatin1String("cloudflare"))
        return VenkalBackendTestOrigin::unavailable;
    const QVariant baseURL = infoDictionary->value(QStringLiteral("VenkalBackendTestBaseURL"));
    if (baseURL.typeId() != QMetaType::QString
        || loopback_test_origin::effective(baseURL.toString(), loopback_test_origin::backendVariable) != origins.test)
        return VenkalBackendTestOrigin::unavailable;
    return VenkalBackendTestOrigin::configured;
}

} // namespace backend_test_origin

namespace BuiltinModelSecrets {

QString resolvedEndpoint(
    const QString& path, bool isTest, const std::optional<QVariantMap>& infoDictionary, const BackendOrigins& origins)
{
    if (!isTest)
        return endpointAt(origins.production, path);
    if (backend_test_origin::resolve(infoDictionary, origins) != VenkalBackendTestOrigin::configured)
        return QString();
    return endpointAt(origins.test, path);
}

QString resolvedFunctionURL(const QString& functionName, bool isInternalTestMode,
    const std::optional<QVariantMap>& infoDictionary, const BackendOrigins& origins)
{
    const QString path = isInternalTestMode ? functionName + QStringLiteral("_test") : functionName;
    return resolvedEndpoint(path, isInternalTestMode, infoDictionary, origins);
}

#define VENKAL_RESOLVED_URL(getter, name)                                                                              \
    QString getter(bool isInternalTestMode, const std::optional<QVariantMap>& infoDictionary)                          \
    {                                                                                                                  \
        return resolvedFunctionURL(QStringLiteral(name), isInternalTestMode, infoDictionary);                          \
    }

VENKAL_RESOLVED_URL(resolvedExpressionPolishAudioV2URL, "expression_polish_audio_v2")
VENKAL_RESOLVED_URL(resolvedExpressionPolishAudioURL, "expression_polish_audio")
VENKAL_RESOLVED_URL(resolvedCrossLanguageAudioV2URL, "cross_language_audio_v2")
VENKAL_RESOLVED_URL(resolvedProAssistantQueryURL, "pro_assistant_query_service")
VENKAL_RESOLVED_URL(resolvedVoiceWorkflowPlanURL, "voice_workflow_plan")
VENKAL_RESOLVED_URL(resolvedOfficialCatalogURL, "official_catalog")
VENKAL_RESOLVED_URL(resolvedAgentCreateWithPendingFilesURL, "agent_create_with_pending_files")

#undef VENKAL_RESOLVED_URL

QString expressionPolishAudioV2URL()
{
    return currentEndpoint("expression_polish_audio_v2");
}
QString expressionPolishAudioURL()
{
    return currentEndpoint("expression_polish_audio");
}
QString crossLanguageAudioV2URL()
{
    return currentEndpoint("cross_language_audio_v2");
}
QString smartTranslateURL()
{
    return currentEndpoint("smart_translate");
}
QString smartReplyURL()
{
    return currentEndpoint("smart_reply");
}
QString proAssistantQueryURL()
{
    return currentEndpoint("pro_assistant_query_service");
}
QString voiceWorkflowPlanURL()
{
    return currentEndpoint("voice_workflow_plan");
}
QString officialCatalogURL()
{
    return currentEndpoint("official_catalog");
}
QString agentListURL()
{
    return currentEndpoint("agent_list");
}
QString agentCreateWithPendingFilesURL()
{
    return currentEndpoint("agent_create_with_pending_files");
}
QString agentUpdateURL()
{
    return currentEndpoint("agent_update");
}
QString agentDeleteURL()
{
    return currentEndpoint("agent_delete");
}

} // namespace BuiltinModelSecrets

} // namespace venkal
