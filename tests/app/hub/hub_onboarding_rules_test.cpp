#include "app/hub/hub_onboarding_rules.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using DemoReadiness = OnboardingSessionPreparation::DemoReadiness;

ExpressionWorkspace workspaceWith(bool completed, bool dismissed)
{
    ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace();
    workspace.hasCompletedOnboarding = completed;
    workspace.hasDismissedOnboarding = dismissed;
    return workspace;
}

TEST(HubOnboardingRules, OnboardingIsOfferedUntilFinishedOrClosed)
{
    const struct {
        bool completed, dismissed, show;
    } cases[] = {
        { false, false, true },
        { true, false, false },
        { false, true, false },
        { true, true, false },
    };
    for (const auto& c : cases) {
        const ExpressionWorkspace workspace = workspaceWith(c.completed, c.dismissed);
        EXPECT_EQ(shouldShowOnboarding(workspace), c.show) << c.completed << c.dismissed;
        EXPECT_EQ(shouldDismissAutomaticOnboarding(workspace), !c.show) << c.completed << c.dismissed;
    }
}

TEST(HubOnboardingRules, ClearingProgressWithNothingToForgetWritesNothing)
{
    EXPECT_EQ(workspaceClearingOnboardingProgress(workspaceWith(false, false)), std::nullopt);
    EXPECT_EQ(workspaceClearingOnboardingProgress(workspaceWith(true, false)), std::nullopt)
        << "completion alone is not progress";
}

TEST(HubOnboardingRules, ClearingProgressDropsProgressAndDismissalButKeepsCompletion)
{
    ExpressionWorkspace withProgress = workspaceWith(true, false);
    withProgress.onboardingProgress = ExpressionWorkspace::OnboardingProgress { 4, {}, true };
    withProgress.profile.displayName = QStringLiteral("Ana");
    ExpressionWorkspace expected = withProgress;
    expected.onboardingProgress.reset();
    EXPECT_EQ(workspaceClearingOnboardingProgress(withProgress), expected);

    const ExpressionWorkspace dismissedOnly = workspaceWith(false, true);
    const auto cleared = workspaceClearingOnboardingProgress(dismissedOnly);
    ASSERT_TRUE(cleared.has_value());
    EXPECT_FALSE(cleared->hasDismissedOnboarding);
    EXPECT_FALSE(cleared->hasCompletedOnboarding);
    EXPECT_EQ(cleared->onboardingProgress, std::nullopt);
    EXPECT_EQ(cleared->agents, dismissedOnly.agents);
}

TEST(HubOnboardingRules, DemoReadinessTakesTheFirstRuleThatApplies)
{
    const struct {
        OnboardingAccountState account;
        DemoReadiness expected;
    } cases[] = {
        { { false, false, false }, DemoReadiness::preparingGuestSession },
        { { false, true, false }, DemoReadiness::preparingGuestSession },
        { { false, false, true }, DemoReadiness::guestSessionFailed },
        { { false, true, true }, DemoReadiness::guestSessionFailed },
        { { true, true, false }, DemoReadiness::preparingGuestSession },
        { { true, true, true }, DemoReadiness::preparingGuestSession },
        { { true, false, true }, DemoReadiness::ready },
        { { true, false, false }, DemoReadiness::ready },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(onboardingDemoReadiness(c.account), c.expected)
            << c.account.hasFirebaseSession << c.account.isSigningInToFirebase << c.account.guestSignInFailed;
    }
}

TEST(HubOnboardingRules, BlockingMessagesByReadinessAndLanguage)
{
    const LocalizedTextLookup catalog
        = [](const QString& english, InterfaceLanguage language) -> std::optional<QString> {
        if (language == InterfaceLanguage::german && english == QStringLiteral("Preparing your guest session…"))
            return QStringLiteral("Gastsitzung wird vorbereitet…");
        return std::nullopt;
    };
    const struct {
        DemoReadiness readiness;
        InterfaceLanguage language;
        std::optional<QString> expected;
    } cases[] = {
        { DemoReadiness::preparingGuestSession, InterfaceLanguage::english,
            QStringLiteral("Preparing your guest session\u2026") },
        { DemoReadiness::preparingGuestSession, InterfaceLanguage::chinese, QStringLiteral("正在准备访客会话\u2026") },
        { DemoReadiness::preparingGuestSession, InterfaceLanguage::german,
            QStringLiteral("Gastsitzung wird vorbereitet…") },
        { DemoReadiness::guestSessionFailed, InterfaceLanguage::english,
            QStringLiteral("Preparing your guest session failed. Retry it before starting the live demo.") },
        { DemoReadiness::guestSessionFailed, InterfaceLanguage::chinese,
            QStringLiteral("访客会话准备失败了。重新准备成功后，才能开始真实演练。") },
        { DemoReadiness::guestSessionFailed, InterfaceLanguage::korean,
            QStringLiteral("Preparing your guest session failed. Retry it before starting the live demo.") },
        { DemoReadiness::ready, InterfaceLanguage::english, std::nullopt },
        { DemoReadiness::ready, InterfaceLanguage::chinese, std::nullopt },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(onboardingLiveDemoBlockingMessage(c.readiness, c.language, catalog), c.expected)
            << static_cast<int>(c.readiness) << " " << rawValue(c.language).toStdString();
    }
}

TEST(HubOnboardingRules, AFailedGuestSignInShowsTheRetrySentenceWithoutAnyDebugDetails)
{
    // Outside internal test mode the sign-in leaves no debug message; the failure flag alone
    // must be enough.
    OnboardingAccountState account;
    account.guestSignInFailed = true;
    EXPECT_EQ(onboardingLiveDemoBlockingMessage(onboardingDemoReadiness(account), InterfaceLanguage::english),
        QStringLiteral("Preparing your guest session failed. Retry it before starting the live demo."));

    account.hasFirebaseSession = true;
    EXPECT_EQ(
        onboardingLiveDemoBlockingMessage(onboardingDemoReadiness(account), InterfaceLanguage::english), std::nullopt);
}

} // namespace
} // namespace venkal
