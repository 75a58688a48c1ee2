#pragma once

#include "app/assistants/workspace/expression_workspace.h"
#include "app/localization/interface_language.h"
#include "app/onboarding/onboarding_session_preparation.h"

#include <QString>

#include <optional>

namespace venkal {

// The onboarding questions the hub answers for the main window's root view, the onboarding
// sheet and the recording toggles. Each answer is derived afresh from the current workspace
// and account state; nothing is cached.

// The account state the demo readiness reads.
struct OnboardingAccountState {
    // An account session, guest or signed in, exists.
    bool hasFirebaseSession = false;
    // A sign-in is running.
    bool isSigningInToFirebase = false;
    // The last guest sign-in attempt failed: the hub's own flag, set when an attempt fails and
    // cleared when one starts or succeeds, in every build. The sign-in debug message cannot
    // stand in for it: only internal test mode fills that.
    bool guestSignInFailed = false;
};

// The root view offers the onboarding: the user neither finished nor closed it.
bool shouldShowOnboarding(const ExpressionWorkspace& workspace);
// The root view closes an onboarding it opened by itself: the user finished or closed it.
bool shouldDismissAutomaticOnboarding(const ExpressionWorkspace& workspace);

// A run ended while the setup sheet was open: its progress is saved and no decision recorded
// (saving progress clears the dismissal, and closing the sheet records one). The start then
// resumes the sheet, where the first run would open over it and, once closed, forget it.
bool holdsOpenSetupSheetProgress(const ExpressionWorkspace& workspace);

// The workspace the hub assigns to forget the saved onboarding progress: no progress and
// not dismissed, completion unchanged. Nothing when there is nothing to forget; the hub
// then neither assigns nor saves.
std::optional<ExpressionWorkspace> workspaceClearingOnboardingProgress(const ExpressionWorkspace& workspace);

// The first rule that applies: no session (failed or still preparing), a sign-in running
// (preparing), else ready.
OnboardingSessionPreparation::DemoReadiness onboardingDemoReadiness(const OnboardingAccountState& account);

// The sentence explaining why the live demo cannot start now, in the interface language;
// nothing when it can.
std::optional<QString> onboardingLiveDemoBlockingMessage(OnboardingSessionPreparation::DemoReadiness readiness,
    InterfaceLanguage language, const LocalizedTextLookup& catalog = {});

} // namespace venkal
