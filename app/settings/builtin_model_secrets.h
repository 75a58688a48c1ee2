#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace venkal {

// The two backend origins of this build (HTTPS origins without a path). Empty when the build
// names none: every endpoint is then empty and each request fails as a missing endpoint.
struct BackendOrigins {
    QString production;
    QString test;

    static BackendOrigins compiledIn();
};

// A test run may hand an internal-test-mode program the loopback origin its test server took
// at run time (a free port) in an environment variable. It stands in for the build's origin
// only where that origin is itself a loopback one, and only in the exact form
// "http://127.0.0.1:<port>" or "http://[::1]:<port>". Anywhere else (production above all,
// whatever its mode) the build's own origin stands, and a variable that is not such an origin
// is ignored.
namespace loopback_test_origin {
inline constexpr const char* backendVariable = "VENKAL_TEST_BACKEND_ORIGIN";
inline constexpr const char* identityVariable = "VENKAL_TEST_IDENTITY_ORIGIN";
bool isLoopbackOrigin(const QString& origin);
QString effective(const QString& compiled, const char* variable, bool internalTestMode);
// The same in this process's internal test mode.
QString effective(const QString& compiled, const char* variable);
} // namespace loopback_test_origin

// Whether the information dictionary allows the test backend: it must name the test
// platform "cloudflare" and the test origin exactly (a run's loopback origin applied to both).
enum class VenkalBackendTestOrigin { configured, unavailable };

namespace backend_test_origin {
VenkalBackendTestOrigin resolve(
    const std::optional<QVariantMap>& infoDictionary, const BackendOrigins& origins = BackendOrigins::compiledIn());
} // namespace backend_test_origin

// The backend's function names and their endpoints for the current build and mode. It holds
// no secret of any kind. Nothing is cached: a change of the test-mode switch is seen by the
// next request.
namespace BuiltinModelSecrets {

// The endpoint of an already-suffixed function name; empty when it cannot be used.
QString resolvedEndpoint(const QString& path, bool isTest, const std::optional<QVariantMap>& infoDictionary,
    const BackendOrigins& origins = BackendOrigins::compiledIn());
// The endpoint of a production function name, "_test" added in internal test mode.
QString resolvedFunctionURL(const QString& functionName, bool isInternalTestMode,
    const std::optional<QVariantMap>& infoDictionary, const BackendOrigins& origins = BackendOrigins::compiledIn());

QString resolvedExpressionPolishAudioV2URL(bool isInternalTestMode, const std::optional<QVariantMap>& infoDictionary);
QString resolvedExpressionPolishAudioURL(bool isInternalTestMode, const std::optional<QVariantMap>& infoDictionary);
QString resolvedCrossLanguageAudioV2URL(bool isInternalTestMode, const std::optional<QVariantMap>& infoDictionary);
QString resolvedProAssistantQueryURL(bool isInternalTestMode, const std::optional<QVariantMap>& infoDictionary);
QString resolvedVoiceWorkflowPlanURL(bool isInternalTestMode, const std::optional<QVariantMap>& infoDictionary);
QString resolvedOfficialCatalogURL(bool isInternalTestMode, const std::optional<QVariantMap>& infoDictionary);
QString resolvedAgentCreateWithPendingFilesURL(
    bool isInternalTestMode, const std::optional<QVariantMap>& infoDictionary);

// The endpoints of this process: the internal test mode switch and the application's
// information dictionary, read at each call.
QString expressionPolishAudioV2URL();
QString expressionPolishAudioURL();
QString crossLanguageAudioV2URL();
QString smartTranslateURL();
QString smartReplyURL();
QString proAssistantQueryURL();
QString voiceWorkflowPlanURL();
QString officialCatalogURL();
QString agentListURL();
QString agentCreateWithPendingFilesURL();
QString agentUpdateURL();
QString agentDeleteURL();

} // namespace BuiltinModelSecrets

} // namespace venkal
