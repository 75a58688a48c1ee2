#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "app/errors/caught_error.h"
#include "app/lifecycle/environment_diagnostic_summaries.h"
#include "app/localization/interface_language.h"
#include "app/shell/runtime_status_model.h"
#include "app/updates/required_update_preview.h"
#include "app/updates/venkal_update_controller.h"
#include "tests/diagnostics/diagnostics_hub_fixture.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>

namespace venkal {
namespace {

CaughtError refusal(const char* body)
{
    return FirebaseBuiltinAgentServiceError::serverError(FirebaseBuiltinAgentServiceKind::expressionPolish, 426,
        QStringLiteral("Upgrade required"), QString::fromUtf8(body));
}

class RequiredUpdateTest : public DiagnosticsHubTest {
protected:
    void SetUp() override
    {
        DiagnosticsHubTest::SetUp();
        QObject::connect(&hub->updateController(), &VenkalUpdateController::checkFinished, hub.get(),
            [this](const VenkalUpdateCheckResult&, bool interactive) { ++(interactive ? userChecks : backgroundChecks); });
    }
    const std::optional<VenkalUpdateInfo>& verdict() { return userData().requiredUpdateInfo(); }

    int backgroundChecks = 0;
    int userChecks = 0;
};

TEST_F(RequiredUpdateTest, OnlyAForcingVerdictBlocks)
{
    struct Case {
        const char* name;
        const char* body;
        bool blocks;
    };
    const std::vector<Case> cases = {
        { "not forced", R"({"error_code":"client_version_unsupported","force_update":false})", false },
        { "forced when the flag is missing", R"({"error_code":"client_version_unsupported"})", true },
        { "the code under \"error\" when \"error_code\" is blank", R"({"error_code":" ","error":"client_version_unsupported"})", true },
        { "another code", R"({"error_code":"quota_exceeded"})", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeHub();
        const QString message = hub->localizedErrorMessage(refusal(c.body));
        EXPECT_EQ(verdict().has_value(), c.blocks);
        EXPECT_EQ(message == QStringLiteral("This version is no longer supported. Update Venkal to continue."), c.blocks);
        EXPECT_EQ(eventCount(QStringLiteral("app_force_update_required")), c.blocks ? 1 : 0);
    }
}

TEST_F(RequiredUpdateTest, AnEqualVerdictIsToldOnceButChecksEachTime)
{
    const char* body = R"({"error_code":"client_version_unsupported","latest_version":"9.9.0","update_url":"https://venkal.example/download"})";
    hub->localizedErrorMessage(refusal(body));
    hub->localizedErrorMessage(refusal(body));
    ASSERT_TRUE(testing::waitUntil([&] { return backgroundChecks == 2; }, "a background check for each refusal"));
    EXPECT_EQ(eventCount(QStringLiteral("app_force_update_required")), 1);
    const auto* told = lastEvent(QStringLiteral("app_force_update_required"));
    EXPECT_EQ(told->parameters.at(QStringLiteral("source")), AnalyticsValue(QStringLiteral("api_error")));
    EXPECT_EQ(told->parameters.at(QStringLiteral("latest_version")), AnalyticsValue(QStringLiteral("9.9.0")));
    EXPECT_EQ(told->parameters.at(QStringLiteral("client_version")), AnalyticsValue(QStringLiteral("unknown")));
    EXPECT_EQ(told->parameters.at(QStringLiteral("has_update_url")), AnalyticsValue(true));
    EXPECT_EQ(told->parameters.at(QStringLiteral("has_update_reason")), AnalyticsValue(false));

    hub->localizedErrorMessage(refusal(R"({"error_code":"client_version_unsupported","latest_version":"9.9.1"})"));
    EXPECT_EQ(eventCount(QStringLiteral("app_force_update_required")), 2) << "a different verdict is told again";
}

TEST_F(RequiredUpdateTest, ThePreferenceOffKeepsTheBackgroundCheckQuiet)
{
    hub->updateController().setAutomaticallyChecksForUpdates(false);
    hub->localizedErrorMessage(refusal(R"({"error_code":"client_version_unsupported"})"));
    hub->checkForUpdates(QStringLiteral("about"));
    ASSERT_TRUE(testing::waitUntil([&] { return userChecks == 1; }, "the user's own check"));
    EXPECT_EQ(backgroundChecks, 0);
    EXPECT_TRUE(verdict()) << "the application is blocked all the same";
}

TEST_F(RequiredUpdateTest, ThePreviewRunsOnlyUnderBothSwitches)
{
    struct Case {
        const char* mode;
        const char* ui;
        bool shows;
    };
    for (const Case& c : std::vector<Case> { { "0", "1", false }, { "1", "0", false }, { "1", "1", true } }) {
        SCOPED_TRACE(std::string(c.mode) + c.ui);
        qputenv("VENKAL_INTERNAL_TEST_MODE", c.mode);
        qputenv("VENKAL_INTERNAL_TEST_UI_VISIBLE", c.ui);
        makeHub();
        const QString status = hub->runtimeStatus().statusMessage();
        presentDiagnosticsRequiredUpdatePreview(*hub, QStringLiteral("diagnostics_preview_lab"));
        EXPECT_EQ(verdict().has_value(), c.shows);
        EXPECT_EQ(eventCount(QStringLiteral("diagnostics_preview_opened")), c.shows ? 1 : 0);
        EXPECT_EQ(eventCount(QStringLiteral("app_force_update_required")), 0);
        if (!c.shows) {
            EXPECT_EQ(hub->runtimeStatus().statusMessage(), status) << "not even a status message";
            continue;
        }
        EXPECT_EQ(verdict()->latestVersion, QStringLiteral("9.9.9-test"));
        EXPECT_EQ(hub->runtimeStatus().statusMessage(), QStringLiteral("Force update preview is visible."));
        hub->recordRequiredUpdateViewedIfNeeded(QStringLiteral("required_update_overlay"));
        clearDiagnosticsRequiredUpdatePreview(*hub, QStringLiteral("diagnostics_preview_lab"));
        EXPECT_FALSE(verdict());
        EXPECT_EQ(eventCount(QStringLiteral("diagnostics_preview_cleared")), 1);
        presentDiagnosticsRequiredUpdatePreview(*hub, QStringLiteral("diagnostics_preview_lab"));
        hub->recordRequiredUpdateViewedIfNeeded(QStringLiteral("required_update_overlay"));
        EXPECT_EQ(eventCount(QStringLiteral("app_force_update_viewed")), 1) << "the same signature is told once";
    }
}

TEST(EnvironmentDiagnosticSummaries, FollowTheModeTheAccountAndTheLanguage)
{
    struct Case {
        const char* name;
        bool testMode;
        std::optional<QString> uid;
        std::optional<QString> scope;
        InterfaceLanguage language;
        const char* backend;
        const char* localData;
    };
    const std::vector<Case> cases = {
        { "signed out in a release build", false, std::nullopt, std::nullopt, InterfaceLanguage::english,
            "Backend: Live backend · UID: not signed in", "Local data: LIVE · Scope: assigned after sign-in" },
        { "a guest's uid like any other", false, QStringLiteral("guest-1"), QStringLiteral("guest-1.live"),
            InterfaceLanguage::english, "Backend: Live backend · UID: guest-1", "Local data: LIVE · Scope: guest-1.live" },
        { "Chinese in test mode", true, std::nullopt, std::nullopt, InterfaceLanguage::chinese,
            "后端：测试后端 · UID：未登录", "本地数据：TEST · 空间：等待登录后分配" },
        { "German from the catalog", true, QStringLiteral("u"), std::nullopt, InterfaceLanguage::german,
            "Backend: Test-Backend · UID: u", "Lokale Daten: TEST · Bereich: wird nach der Anmeldung zugewiesen" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(backendEnvironmentDiagnosticSummary(c.testMode, c.uid, c.language), QString::fromUtf8(c.backend));
        EXPECT_EQ(localDataEnvironmentDiagnosticSummary(c.testMode, c.scope, c.language), QString::fromUtf8(c.localData));
    }
}

} // namespace
} // namespace venkal
