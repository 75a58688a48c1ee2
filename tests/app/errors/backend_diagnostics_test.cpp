#include "app/hub/backend_diagnostics_parameters.h"

#include <gtest/gtest.h>

#include <vector>

namespace venkal {
namespace {

AnalyticsParameters integers(std::initializer_list<std::pair<const char*, qint64>> values)
{
    AnalyticsParameters parameters;
    for (const auto& [key, value] : values)
        parameters[QString::fromLatin1(key)] = AnalyticsValue(value);
    return parameters;
}

TEST(AppendBackendDiagnostics, ReportsEachPresentTimingUnderItsName)
{
    FirebaseBackendTiming onlyTotal;
    onlyTotal.total = 950;

    FirebaseBackendTiming all;
    all.auth = 1;
    all.agentRead = 2;
    all.stt = 3;
    all.llm = 4;
    all.llmFallback = 5;
    all.classification = 6;
    all.parse = 7;
    all.total = 8;

    struct Case {
        const char* what;
        std::optional<FirebaseBackendTiming> timing;
        AnalyticsParameters expected;
    };
    const std::vector<Case> cases {
        { "nothing reported", std::nullopt, {} },
        { "an empty report", FirebaseBackendTiming {}, {} },
        { "only the total", onlyTotal, integers({ { "backend_total_ms", 950 } }) },
        { "every timing", all,
            integers({ { "backend_auth_ms", 1 }, { "backend_agent_read_ms", 2 }, { "backend_stt_ms", 3 },
                { "backend_llm_ms", 4 }, { "backend_llm_fallback_ms", 5 }, { "backend_classification_ms", 6 },
                { "backend_parse_ms", 7 }, { "backend_total_ms", 8 } }) },
    };
    for (const Case& c : cases) {
        AnalyticsParameters parameters;
        appendBackendDiagnostics(c.timing, std::nullopt, parameters);
        EXPECT_EQ(parameters, c.expected) << c.what;
    }
}

TEST(AppendBackendDiagnostics, DeploymentsAreTrimmedAndExistingValuesReplacedNeverRemoved)
{
    AnalyticsParameters parameters;
    parameters[QStringLiteral("source")] = AnalyticsValue(QStringLiteral("smart_reply"));
    parameters[QStringLiteral("backend_total_ms")] = AnalyticsValue(qint64(1));
    parameters[QStringLiteral("backend_llm_deployment")] = AnalyticsValue(QStringLiteral("older"));
    parameters[QStringLiteral("backend_stt_ms")] = std::nullopt;

    FirebaseBackendTiming timing;
    timing.total = 1200;
    FirebaseBackendModel model;
    model.llmDeployment = QStringLiteral("   \n");
    model.sttDeployment = QStringLiteral("\t stt-eu-2 \n");
    appendBackendDiagnostics(timing, model, parameters);

    AnalyticsParameters expected;
    expected[QStringLiteral("source")] = AnalyticsValue(QStringLiteral("smart_reply"));
    expected[QStringLiteral("backend_total_ms")] = AnalyticsValue(qint64(1200));
    expected[QStringLiteral("backend_llm_deployment")] = AnalyticsValue(QStringLiteral("older"));
    expected[QStringLiteral("backend_stt_ms")] = std::nullopt;
    expected[QStringLiteral("backend_stt_deployment")] = AnalyticsValue(QStringLiteral("stt-eu-2"));
    EXPECT_EQ(parameters, expected) << "a blank deployment neither adds nor clears a value";

    model.llmDeployment = QStringLiteral(" gpt-eu ");
    appendBackendDiagnostics(std::nullopt, model, parameters);
    EXPECT_EQ(parameters.at(QStringLiteral("backend_llm_deployment")), AnalyticsValue(QStringLiteral("gpt-eu")));
}

} // namespace
} // namespace venkal
