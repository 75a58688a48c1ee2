#include "account/admission/client/runtime_admission_endpoint_url.h"

#include "account/admission/client/admission_backend_hosts.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Scope = RuntimeAdmissionEndpointScope;

TEST(RuntimeAdmissionEndpointURLTest, ReplacesTheFunctionNameByTheAdmissionEndpoint)
{
    struct Case {
        const char* functionURL;
        Scope scope;
        const char* expected; // nullptr: no admission endpoint
    };
    const Case cases[] = {
        { "https://api.example/expression_polish_audio_v2", Scope::expressionPolishAudioV2,
            "https://api.example/runtime_admission" },
        { "https://api.example/v1/cross_language_audio_v2", Scope::crossLanguageAudioV2,
            "https://api.example/v1/runtime_admission" },
        // The test backend's variant keeps its suffix.
        { "https://test.example/fn/cross_language_audio_v2_test", Scope::crossLanguageAudioV2,
            "https://test.example/fn/runtime_admission_test" },
        // Port, query and a trailing slash do not hide the function name.
        { "https://api.example:8443/expression_polish_audio_v2?version=1.2", Scope::expressionPolishAudioV2,
            "https://api.example:8443/runtime_admission?version=1.2" },
        { "https://api.example/expression_polish_audio_v2/", Scope::expressionPolishAudioV2,
            "https://api.example/runtime_admission" },
        // Another function, a scope mismatch, another suffix, a different case, no path.
        { "https://api.example/smart_reply", Scope::expressionPolishAudioV2, nullptr },
        { "https://api.example/expression_polish_audio_v2", Scope::crossLanguageAudioV2, nullptr },
        { "https://api.example/expression_polish_audio_v2_staging", Scope::expressionPolishAudioV2, nullptr },
        { "https://api.example/Expression_Polish_Audio_V2", Scope::expressionPolishAudioV2, nullptr },
        { "https://api.example", Scope::expressionPolishAudioV2, nullptr },
        { "https://api.example/expression_polish_audio_v2/extra", Scope::expressionPolishAudioV2, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.functionURL);
        const auto result = runtimeAdmissionEndpointURL(QUrl(QString::fromLatin1(c.functionURL)), c.scope);
        if (c.expected) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->toString(), QString::fromLatin1(c.expected));
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind(), RuntimeAdmissionServiceError::Kind::invalidEndpoint);
        }
    }
}

TEST(RuntimeAdmissionEndpointURLTest, AnInvalidAddressHasNoAdmissionEndpoint)
{
    const auto result = runtimeAdmissionEndpointURL(QUrl(), Scope::expressionPolishAudioV2);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), RuntimeAdmissionServiceError::Kind::invalidEndpoint);
}


TEST(RuntimeAdmissionEndpointURLTest, PlainHttpOnlyToAnAllowedLoopbackBackend)
{
    const QUrl http("http://api.example/expression_polish_audio_v2");
    const QUrl loopback("http://127.0.0.1:4567/expression_polish_audio_v2_test");
    const QUrl loopbackV6("http://[::1]:4567/expression_polish_audio_v2");
    EXPECT_FALSE(runtimeAdmissionEndpointURL(http, Scope::expressionPolishAudioV2));
    EXPECT_FALSE(runtimeAdmissionEndpointURL(loopback, Scope::expressionPolishAudioV2));

    loopback_backends::setLoopbackBackendsAllowedForTesting(true);
    EXPECT_FALSE(runtimeAdmissionEndpointURL(http, Scope::expressionPolishAudioV2));
    EXPECT_FALSE(runtimeAdmissionEndpointURL(QUrl("http://localhost/expression_polish_audio_v2"),
        Scope::expressionPolishAudioV2));
    const auto allowed = runtimeAdmissionEndpointURL(loopback, Scope::expressionPolishAudioV2);
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->toString(), "http://127.0.0.1:4567/runtime_admission_test");
    EXPECT_TRUE(runtimeAdmissionEndpointURL(loopbackV6, Scope::expressionPolishAudioV2));
    EXPECT_TRUE(agentRuntimeAdmissionEndpointURL(QUrl("http://127.0.0.1:4567/smart_reply")));
}

TEST(RuntimeAdmissionEndpointURLTest, AnAIRequestsAdmissionEndpoint)
{
    struct Case {
        const char* requestURL;
        const char* expected; // nullptr: invalidEndpoint
    };
    const Case cases[] = {
        { "https://api.example/v1/voice_workflow_plan_test?a=b#frag", "https://api.example/v1/runtime_admission_test" },
        { "https://api.example/smart_reply", "https://api.example/runtime_admission" },
        { "https://u:p@api.example:8443/smart_translate", "https://u:p@api.example:8443/runtime_admission" },
        { "http://api.example/voice_workflow_plan_test", nullptr },
        { "https://api.example/smart_reply_test_test", nullptr }, // the suffix goes once
        { "https://api.example/unknown_function", nullptr },
        { "https://api.example/", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requestURL);
        const auto result = agentRuntimeAdmissionEndpointURL(QUrl(QString::fromLatin1(c.requestURL)));
        if (c.expected) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->toString(QUrl::FullyEncoded), QString::fromLatin1(c.expected));
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind(), RuntimeAdmissionServiceError::Kind::invalidEndpoint);
        }
    }
    // Both derivations agree for the catalogue's plain https addresses.
    const QUrl polish("https://api.example/expression_polish_audio_v2");
    EXPECT_EQ(agentRuntimeAdmissionEndpointURL(polish)->toString(),
        runtimeAdmissionEndpointURL(polish, Scope::expressionPolishAudioV2)->toString());
}

TEST(RuntimeAdmissionEndpointURLTest, TaskAuthoritiesOnlyAtTheBackendsOwnEndpoints)
{
    const AdmissionBackendHosts hosts = AdmissionBackendHosts::fromOrigins("https://api.example", "https://test.example/");
    struct Case {
        const char* endpoint;
        bool supported;
    };
    const Case cases[] = {
        { "https://api.example/runtime_admission", true },
        { "https://api.example:443/runtime_admission", true },
        { "https://api.example/runtime_admission?version=1", true },
        { "https://api.example/runtime_admission/", true },
        { "https://api.example/runtime%5Fadmission", true },
        { "https://api.example:8443/runtime_admission", false },
        { "http://api.example/runtime_admission", false },
        { "https://user@api.example/runtime_admission", false },
        { "https://api.example/runtime_admission_test", false },
        { "https://api.example/runtime_admission/more", false },
        { "https://API.EXAMPLE/runtime_admission", false },
        { "https://test.example/runtime_admission_test", true },
        { "https://test.example/runtime_admission", false },
        { "https://other.example/runtime_admission", false },
        { "http://127.0.0.1:4000/runtime_admission", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        EXPECT_EQ(taskAuthoritySupports(QString::fromLatin1(c.endpoint), hosts), c.supported);
    }

    // A loopback backend named as a backend host passes once loopback backends are allowed.
    const AdmissionBackendHosts loopbackHosts
        = AdmissionBackendHosts::fromOrigins("http://127.0.0.1:4000", "http://[::1]:4000");
    EXPECT_FALSE(taskAuthoritySupports(QStringLiteral("http://127.0.0.1:4000/runtime_admission"), loopbackHosts));
    loopback_backends::setLoopbackBackendsAllowedForTesting(true);
    EXPECT_TRUE(taskAuthoritySupports(QStringLiteral("http://127.0.0.1:4000/runtime_admission"), loopbackHosts));
    EXPECT_TRUE(taskAuthoritySupports(QStringLiteral("http://[::1]:4000/runtime_admission_test"), loopbackHosts));
    EXPECT_FALSE(taskAuthoritySupports(QStringLiteral("http://127.0.0.1:4000/runtime_admission"), hosts));
}

TEST(RuntimeAdmissionEndpointURLTest, BearerHashIsTheDigestOfTheAuthorizationValue)
{
    // SHA-256 of "Bearer abc".
    EXPECT_EQ(taskAuthorityBearerHash("abc"), "c355dce96c1612880d11940ffdd9014d386c253e0c3652a6cd06a7226f7bd2b6");
    const QString hash = taskAuthorityBearerHash("token");
    EXPECT_EQ(hash.size(), 64);
    EXPECT_EQ(hash, hash.toLower());
    EXPECT_EQ(hash, QString::fromLatin1(QCryptographicHash::hash("Bearer token", QCryptographicHash::Sha256).toHex()));
    EXPECT_NE(hash, taskAuthorityBearerHash("token "));
}

} // namespace
} // namespace venkal
