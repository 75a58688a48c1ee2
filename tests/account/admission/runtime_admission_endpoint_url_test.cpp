#include "account/admission/runtime_admission_endpoint_url.h"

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

} // namespace
} // namespace venkal
