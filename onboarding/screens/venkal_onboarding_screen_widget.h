#pragma once

#include "app/design/venkal_text_style.h"
#include "app/localization/interface_language.h"
#include "onboarding/flow/venkal_onboarding_flow_model.h"
#include "onboarding/screens/venkal_onboarding_permission_card.h"

#include <QWidget>

#include <functional>

class QLabel;
class QAbstractButton;
class QVBoxLayout;

namespace venkal {

// What a screen may ask of the window around it beyond the flow.
struct VenkalOnboardingScreenActions {
    std::function<void()> requestMicrophone;
    std::function<void()> requestAccessibility;
    // The permissions as the window last read them, and its own request marks.
    std::function<VenkalOnboardingWelcomeState()> welcomeState;
    // "Privacy_Accessibility": the guide's way to the desktop's settings.
    std::function<void(const QString& anchor)> openPrivacySettings;
};

// The recap's line under its shortcuts: where the user finds them again.
QString onboardingShortcutsNote(InterfaceLanguage language);

// The content of one step, at most 560 points wide: its title and lines, the permission
// cards, the apps and their states, the readiness choice, the demo's status, the sample note
// and the recap. Follows the flow while shown; built afresh for each step.
class VenkalOnboardingScreenWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumWidth = 560;

    VenkalOnboardingScreenWidget(VenkalOnboardingFlowModel& flow, VenkalOnboardingFlowHost& host,
        VenkalOnboardingScreenActions actions, QWidget* parent = nullptr);

    VenkalOnboardingFlowModel::Step step() const { return m_step; }
    // Redraws the values that move while the step is shown.
    void refresh();

private:
    QString text(const char* chinese, const char* english) const;
    QLabel* makeLabel(const QString& text, const char* objectName, VenkalTextStyle style, bool strong = false);
    QLabel* addLabel(const QString& text, const char* objectName, int pixelSize, bool strong = false);
    void addHeading(const QString& eyebrow, const QString& title, const char* name);
    void buildWelcome();
    void buildCrossAppValue();
    void buildReadiness();
    void buildVoiceDemo();
    void buildSmartActionsDemo();
    void buildDone();

    VenkalOnboardingFlowModel& m_flow;
    VenkalOnboardingFlowHost& m_host;
    VenkalOnboardingScreenActions m_actions;
    VenkalOnboardingFlowModel::Step m_step;
    QVBoxLayout* m_column = nullptr;
    std::function<void()> m_refresh;
};

} // namespace venkal
