#include "app/hub/hub_onboarding_rules.h"

#include "app/localization/venkal_copy.h"

namespace venkal {

bool shouldShowOnboarding(const ExpressionWorkspace& workspace)
{
    return !workspace.hasCompletedOnboarding && !workspace.hasDismissedOnboarding;
}

bool shouldDismissAutomaticOnboarding(const ExpressionWorkspace& workspace)
{
    return workspace.hasCompletedOnboarding || workspace.hasDismissedOnboarding;
}

bool holdsOpenSetupSheetProgress(const ExpressionWorkspace& workspace)
{
    return workspace.onboardingProgress && shouldShowOnboarding(workspace);
}

std::optional<ExpressionWorkspace> workspaceClearingOnboardingProgress(const ExpressionWorkspace& workspace)
{
    if (!workspace.onboardingProgress && !workspace.hasDismissedOnboarding)
        return std::nullopt;
    ExpressionWorkspace cleared = workspace;
    cleared.onboardingProgress.reset();
    cleared.hasDismissedOnboarding = false;
    return cleared;
}

OnboardingSessionPreparation::DemoReadiness onboardingDemoReadiness(const OnboardingAccountState& account)
{
    using DemoReadiness = OnboardingSessionPreparation::DemoReadiness;
    if (!account.hasFirebaseSession)
        return account.guestSignInFailed ? DemoReadiness::guestSessionFailed : DemoReadiness::preparingGuestSession;
    if (account.isSigningInToFirebase)
        return DemoReadiness::preparingGuestSession;
    return DemoReadiness::ready;
}

std::optional<QString> onboardingLiveDemoBlockingMessage(OnboardingSessionPreparation::DemoReadiness readiness,
    InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    using DemoReadiness = OnboardingSessionPreparation::DemoReadiness;
    switch (readiness) {
    case DemoReadiness::preparingGuestSession:
        return VenkalCopy(language, catalog)
            .text(QStringLiteral("正在准备访客会话…"), QStringLiteral("Preparing your guest session…"));
    case DemoReadiness::guestSessionFailed:
        return VenkalCopy(language, catalog)
            .text(QStringLiteral("访客会话准备失败了。重新准备成功后，才能开始真实演练。"),
                QStringLiteral("Preparing your guest session failed. Retry it before starting the live demo."));
    case DemoReadiness::ready:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace venkal
