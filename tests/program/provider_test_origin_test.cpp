#include "program/provider_test_origin.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

// The handed origin moves the web providers only in internal test mode, in a build whose own
// test backend is a loopback one, and only in the one loopback form the providers accept; a
// release build (https or no test backend) never follows the variable, whatever its mode.
TEST(ProviderTestOrigin, IsHonouredOnlyInInternalTestModeOfALoopbackBuildAndOnlyAsOneLoopbackForm)
{
    const QString loopbackBuild = QStringLiteral("http://127.0.0.1:47831");
    const struct {
        const char* name;
        std::optional<QString> handed;
        bool internalTestMode;
        QString buildTestBackend;
        std::optional<QString> expected;
    } cases[] = {
        { "a test run", QStringLiteral("http://127.0.0.1:5123"), true, loopbackBuild, QStringLiteral("http://127.0.0.1:5123") },
        { "not in internal test mode", QStringLiteral("http://127.0.0.1:5123"), false, loopbackBuild, std::nullopt },
        { "a release build in internal test mode", QStringLiteral("http://127.0.0.1:5123"), true,
            QStringLiteral("https://backend.example"), std::nullopt },
        { "a build without a test backend", QStringLiteral("http://127.0.0.1:5123"), true, QString(), std::nullopt },
        { "unset", std::nullopt, true, loopbackBuild, std::nullopt },
        { "an outside host", QStringLiteral("https://api.example.com"), true, loopbackBuild, std::nullopt },
        { "plain http elsewhere", QStringLiteral("http://10.0.0.2:5123"), true, loopbackBuild, std::nullopt },
        { "IPv6 loopback the providers refuse", QStringLiteral("http://[::1]:5123"), true, loopbackBuild, std::nullopt },
        { "with a path", QStringLiteral("http://127.0.0.1:5123/v1"), true, loopbackBuild, std::nullopt },
        { "with credentials", QStringLiteral("http://user@127.0.0.1:5123"), true, loopbackBuild, std::nullopt },
        { "without a port", QStringLiteral("http://127.0.0.1"), true, loopbackBuild, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QUrl> origin = provider_test_origin::effective(c.handed, c.internalTestMode, c.buildTestBackend);
        ASSERT_EQ(origin.has_value(), c.expected.has_value());
        if (origin) {
            EXPECT_EQ(origin->toString(), *c.expected);
        }
    }
}

} // namespace
} // namespace venkal
