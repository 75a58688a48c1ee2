#pragma once

#include <QDialog>
#include <QPointer>
#include <QSize>

#include <memory>

namespace venkal {

class TarvoRootViewModel;
class VenkalOnboardingChromeWidget;
class VenkalOnboardingFlowModel;
class VenkalOnboardingHubHost;
class VenkalOnboardingScreenWidget;
class VenkalThemeBackgroundWidget;

// The first-run onboarding window over the main window: one chrome for the current step
// around that step's screen. It follows the hub while shown (the demo's lifecycle, the
// smart-actions panel, permissions and the desktop apps on activation) and records the
// outcome when it goes, whatever closed it.
class VenkalOnboardingFlow : public QDialog {
    Q_OBJECT
public:
    // Its window's WM_WINDOW_ROLE, by which the desktop's tools find it.
    static constexpr const char* windowRole = "venkal-onboarding";

    // The maker the program hands the main window: the flow over `window`, shown.
    static QWidget* present(TarvoRootViewModel& root, QWidget* window);

    VenkalOnboardingFlow(TarvoRootViewModel& root, QWidget* window);
    ~VenkalOnboardingFlow() override;

    VenkalOnboardingFlowModel& model() const { return *m_model; }
    VenkalOnboardingChromeWidget* chrome() const { return m_chrome; }
    VenkalOnboardingScreenWidget* screen() const { return m_screen; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // The size the window asks for; the screen may give it less.
    static constexpr QSize preferredSize { 720, 620 };

private:
    void rebuild();
    void refresh();
    void refreshDesktop();
    void requestMicrophoneAccess();
    void recordExit();
    void finish();

    QPointer<TarvoRootViewModel> m_root;
    std::unique_ptr<VenkalOnboardingHubHost> m_host;
    std::unique_ptr<VenkalOnboardingFlowModel> m_model;
    VenkalThemeBackgroundWidget* m_background = nullptr;
    VenkalOnboardingChromeWidget* m_chrome = nullptr;
    VenkalOnboardingScreenWidget* m_screen = nullptr;
    bool m_accessibilityGranted = false;
    // One microphone request at a time; the guide, once asked for, stays while the window lives.
    bool m_isRequestingMicrophone = false;
    bool m_microphoneFoundNone = false;
    bool m_showsAccessibilityGuide = false;
    bool m_finished = false;
    bool m_appeared = false;
};

} // namespace venkal
