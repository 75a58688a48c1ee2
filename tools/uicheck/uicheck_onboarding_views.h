#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace venkal::uicheck {

// One step of the first-run onboarding window, chrome and screen, over the tool's sample hub:
// "welcome" (the microphone granted, Accessibility asked for, so the card's three controls and
// the guide are drawn), "cross-app-value", "readiness", "voice-demo", "smart-actions-demo",
// "done"; "welcome-keyboard-focus" (neither permission asked for, the microphone card's button
// holding the keyboard focus with its ring).
void onboardingStepView(QWidget* host, const QString& language, const QString& step);

// The demos on their own, still at one moment: "voice-loop" and "smart-actions-preview" at
// `moment` seconds into their timelines, "sample-note" with that fraction selected,
// "key-caps" at rest (0) or its first group pressed (1), "workflow-showcase" with card
// `moment` highlighted, "app-icons" the desktop apps' row with a badge on each (moment unused).
void onboardingDemoView(QWidget* host, const QString& language, const QSize& size, const QString& demo, double moment);

// The setup sheet's card at one step, in preview over the tool's sample hub: "core-value",
// "permissions" (microphone granted, Accessibility missing, under the restore banner),
// "permissions-requesting", "permissions-ready", "profile" (a name typed), "profile-empty"
// (the disabled button), "sign-in-choice", the voice-input page "voice-input" (waiting),
// "voice-input-recording", "voice-input-completed", "voice-input-wrong-shortcut",
// "voice-input-translate", and "voice-workflow".
void setupSheetView(QWidget* host, const QString& language, const QString& sample);

} // namespace venkal::uicheck
