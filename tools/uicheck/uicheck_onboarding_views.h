#pragma once

#include <QString>

class QWidget;

namespace venkal::uicheck {

// One step of the first-run onboarding window, chrome and screen, over the tool's sample hub:
// "welcome" (the microphone granted, Accessibility asked for, so the card's three controls and
// the guide are drawn), "cross-app-value", "readiness", "voice-demo", "smart-actions-demo",
// "done"; "welcome-keyboard-focus" (neither permission asked for, the microphone card's button
// holding the keyboard focus with its ring).
void onboardingStepView(QWidget* host, const QString& language, const QString& step);

// The watched demos caught mid-motion, on their own: "voice-loop" (the second request being
// heard) and "smart-actions-preview" (the first action picked, its target shown, waiting).
void onboardingDemoView(QWidget* host, const QString& language, const QString& demo);

} // namespace venkal::uicheck
