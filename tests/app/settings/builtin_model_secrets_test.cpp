#include "app/settings/builtin_model_secrets.h"
#include "app/errors/crash_reporting_service.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

const BackendOrigins origins { QStringLiteral("https://api.venkal.test"),
    QStringLiteral("https://staging.venkal.test") };

QVariantMap testInfo(QVariant platform = QStringLiteral("cloudflare"), QVariant baseURL = origins.test)
{
    return { { QStringLiteral("VenkalBackendTestPlatform"), platform },
        { QStringLiteral("VenkalBackendTestBaseURL"), baseURL } };
}

TEST(BuiltinModelSecretsTest, EndpointsForModeAndTestConfiguration)
{
    using BuiltinModelSecrets::resolvedFunctionURL;
    struct Case {
        const char* name;
        bool testMode;
        std::optional<QVariantMap> info;
        const char* expected;
    };
    const Case cases[] = {
        { "smart_reply", false, std::nullopt, "https://api.venkal.test/smart_reply" },
        { "smart_reply", false, testInfo(QStringLiteral("other")), "https://api.venkal.test/smart_reply" },
        { "agent_delete", true, testInfo(), "https://staging.venkal.test/agent_delete_test" },
        { "agent_delete", true, testInfo(QStringLiteral("Cloudflare")), "" },
        { "agent_delete", true, testInfo(QStringLiteral("cloudflare"), origins.test + "/"), "" },
        { "agent_delete", true, testInfo(true), "" },
        { "agent_delete", true, QVariantMap {}, "" },
        { "agent_delete", true, std::nullopt, "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolvedFunctionURL(QLatin1String(c.name), c.testMode, c.info, origins), QLatin1String(c.expected))
            << c.name << " test=" << c.testMode;
    }
}

TEST(BuiltinModelSecretsTest, AnOriginTheBuildDoesNotNameGivesNoEndpoint)
{
    const BackendOrigins none;
    EXPECT_EQ(BuiltinModelSecrets::resolvedFunctionURL("smart_reply", false, std::nullopt, none), "");
    // An empty test origin must not be "configured" by an empty base-URL entry.
    EXPECT_EQ(backend_test_origin::resolve(testInfo(QStringLiteral("cloudflare"), QString()), none),
        VenkalBackendTestOrigin::unavailable);
    EXPECT_EQ(BuiltinModelSecrets::resolvedFunctionURL(
                  "agent_list", true, testInfo(QStringLiteral("cloudflare"), QString()), none),
        "");
    EXPECT_EQ(backend_test_origin::resolve(testInfo(), origins), VenkalBackendTestOrigin::configured);
}

TEST(BuiltinModelSecretsTest, CompiledInOriginsFeedTheNamedResolvers)
{
    const BackendOrigins compiled = BackendOrigins::compiledIn();
    const QString expected
        = compiled.production.isEmpty() ? QString() : compiled.production + QStringLiteral("/voice_workflow_plan");
    EXPECT_EQ(BuiltinModelSecrets::resolvedVoiceWorkflowPlanURL(false, std::nullopt), expected);
    EXPECT_EQ(BuiltinModelSecrets::resolvedOfficialCatalogURL(true, std::nullopt), "");
}

// A test run hands an internal-test-mode program the port its loopback server took: only
// the exact loopback form replaces a loopback origin of the build, and nothing replaces a
// production origin or reaches a program outside internal test mode.
TEST(BuiltinModelSecretsTest, ARunsLoopbackOriginReplacesOnlyALoopbackOriginInInternalTestMode)
{
    using loopback_test_origin::effective;
    using loopback_test_origin::isLoopbackOrigin;
    for (const char* origin : { "http://127.0.0.1:40123", "http://[::1]:1", "http://127.0.0.1:65535" })
        EXPECT_TRUE(isLoopbackOrigin(QLatin1String(origin))) << origin;
    for (const char* origin : { "http://localhost:40123", "https://127.0.0.1:40123", "http://127.0.0.1", "http://127.0.0.1:0",
             "http://127.0.0.1:40123/", "http://127.0.0.1:40123/x", "http://127.0.0.1:40123?a", "http://u@127.0.0.1:40123",
             "http://127.0.0.2:40123", "http://0x7f.0.0.1:40123", " http://127.0.0.1:40123", "http://127.0.0.1:040123",
             "https://api.venkal.test", "" })
        EXPECT_FALSE(isLoopbackOrigin(QLatin1String(origin))) << origin;

    const QString compiled = QStringLiteral("http://127.0.0.1:47831");
    const char* variable = loopback_test_origin::backendVariable;
    EXPECT_EQ(effective(compiled, variable, true), compiled) << "nothing handed";
    qputenv(variable, "http://127.0.0.1:40123");
    EXPECT_EQ(effective(compiled, variable, true), QStringLiteral("http://127.0.0.1:40123"));
    EXPECT_EQ(effective(compiled, variable, false), compiled) << "outside internal test mode";
    EXPECT_EQ(effective(origins.test, variable, true), origins.test) << "a production build's origin";
    EXPECT_EQ(effective(QString(), variable, true), QString()) << "a build without a test origin";
    qputenv(variable, "http://evil.example:40123");
    EXPECT_EQ(effective(compiled, variable, true), compiled);

    // The information dictionary's test origin moves with the build's, so the test backend
    // stays configured on the handed port.
    qputenv(variable, "http://127.0.0.1:40123");
    const BackendOrigins handed { origins.production, effective(compiled, variable, true) };
    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    EXPECT_EQ(backend_test_origin::resolve(testInfo(QStringLiteral("cloudflare"), compiled), handed), VenkalBackendTestOrigin::configured);
    EXPECT_EQ(BuiltinModelSecrets::resolvedFunctionURL(
                  QStringLiteral("smart_reply"), true, testInfo(QStringLiteral("cloudflare"), compiled), handed),
        QStringLiteral("http://127.0.0.1:40123/smart_reply_test"));
}

TEST(CrashReportingServiceTest, KeepsOnlyAllowedKeys)
{
    const QHash<QString, QString> context {
        { "operation", "save" },
        { "user_text", "hello there" },
        { "audio_input_device_uid", "usb-1" },
        { "audio_input", "x" },
        { "Audio_input_rate", "x" },
        { "Action", "x" },
        { "action", "copy" },
        { "service_path", "/agent_list" },
    };
    const QHash<QString, QString> expected {
        { "operation", "save" },
        { "audio_input_device_uid", "usb-1" },
        { "action", "copy" },
        { "service_path", "/agent_list" },
    };
    EXPECT_EQ(CrashReportingService::privacySafeContext(context), expected);
    EXPECT_TRUE(CrashReportingService::privacySafeContext({}).isEmpty());
    EXPECT_EQ(CrashReportingService::allowedContextKeys().size(), 18);
}

} // namespace
} // namespace venkal
