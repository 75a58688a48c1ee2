#include "account/backend/exchange/venkal_backend_runtime_diagnostics.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;
const QStringList hosts { QStringLiteral("api.venkal.test"), QStringLiteral("api-test.venkal.test") };
const QUrl backend(QStringLiteral("https://api.venkal.test/expression_polish"));

std::optional<QMap<QString, QString>> contextOf(const QUrl& url, const Headers& headers)
{
    const auto diagnostics = VenkalBackendRuntimeDiagnostics::fromResponse(url, headers, hosts);
    if (!diagnostics)
        return std::nullopt;
    return diagnostics->localContext;
}

TEST(VenkalBackendRuntimeDiagnostics, RuntimeHeadersKeepOnlyTheirExactVocabulary)
{
    EXPECT_EQ(contextOf(backend, { { "X-Venkal-Runtime-Phase", "forward" } }),
        (QMap<QString, QString> { { "runtime_phase", "forward" }, { "backend_platform", "cloudflare" } }));
    EXPECT_EQ(contextOf(backend, { { "x-venkal-runtime-phase", "Forward" } }), std::nullopt);
    EXPECT_EQ(
        contextOf(backend, { { "x-venkal-runtime-reason", " aborted" }, { "x-venkal-runtime-error-kind", "Bogus" } }),
        std::nullopt);
    EXPECT_EQ(contextOf(QUrl(QStringLiteral("http://127.0.0.1:8080/")),
                  { { "x-venkal-runtime-reason", "process_crashed" }, { "x-venkal-runtime-error-kind", "TypeError" } }),
        (QMap<QString, QString> { { "runtime_reason", "process_crashed" }, { "runtime_error_kind", "TypeError" } }));
}

TEST(VenkalBackendRuntimeDiagnostics, RequestIdOnlyFromTheBackendAndOnlyVersionOneToFive)
{
    const Headers upper { { "X-Venkal-Request-ID", "0F8FAD5B-D9CB-469F-A165-70867728950E" } };
    EXPECT_EQ(contextOf(backend, upper),
        (QMap<QString, QString> {
            { "backend_request_id", "0f8fad5b-d9cb-469f-a165-70867728950e" }, { "backend_platform", "cloudflare" } }));
    EXPECT_EQ(contextOf(QUrl(QStringLiteral("https://API-TEST.venkal.test:443/x")), upper)
                  .value_or(QMap<QString, QString> {})
                  .size(),
        2);

    for (const char* id : { "0f8fad5b-d9cb-669f-a165-70867728950e", "0f8fad5b-d9cb-469f-c165-70867728950e",
             "0f8fad5b-d9cb-469f-a165-70867728950e ", "0f8fad5bd9cb469fa16570867728950e", "not-a-uuid" })
        EXPECT_EQ(contextOf(backend, { { "X-Venkal-Request-ID", id } }), std::nullopt) << id;

    for (const char* other : { "https://api.venkal.test:8443/x", "http://api.venkal.test/x", "https://evil.test/x",
             "https://api.venkal.test.evil.test/x" })
        EXPECT_EQ(contextOf(QUrl(QString::fromLatin1(other)), upper), std::nullopt) << other;

    const auto portOnly = contextOf(QUrl(QStringLiteral("https://api.venkal.test:8443/x")),
        { { "x-venkal-runtime-phase", "startup" }, { "X-Venkal-Request-ID", "0f8fad5b-d9cb-469f-a165-70867728950e" } });
    EXPECT_EQ(portOnly, (QMap<QString, QString> { { "runtime_phase", "startup" } }));
}

} // namespace
} // namespace venkal
