#pragma once

#include "app/shell/root/tarvo_sheet_factories.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace venkal {

class AppState;
class DesktopInputSession;
class FirebaseAuthService;
class LogindSleepNotices;
class MainWindow;
class MCPSettingsConnectorOperations;
class MenuBarView;
class SecureInputMonitor;
class SingleInstance;
class SystemLifecycleNotices;
class TrayItem;
class BenchmarkRunFlow;
class VenkalAppDelegate;
class VoiceWorkflowProgramRuns;
class VoiceWorkflowProgramClarification;

// The application: makes the one state hub, then the main window and, a loop turn later,
// the tray item, and routes opened URLs. Lives for the whole process.
class VenkalApp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kMainWindowIdentifier = "venkal-main-window";

    // `instance` is the claimed single-instance guard; URLs and show requests forwarded by
    // later launches arrive through it.
    // `sheets`: the makers of the sheets of the features this program contains, for its windows.
    VenkalApp(SingleInstance& instance, TarvoSheetFactories sheets, QObject* parent = nullptr);
    ~VenkalApp() override;

    AppState& appState() { return *m_appState; }
    VenkalAppDelegate& delegate() { return *m_delegate; }
    // The voice-workflow runs over the hub: their coordinator writes through the hub's executor.
    VoiceWorkflowProgramRuns& workflowRuns() { return *m_workflowRuns; }
    VoiceWorkflowProgramClarification& workflowClarification() { return *m_workflowClarification; }
    void showMainWindow();
    void showSettingsWindow();
    // The tray item is built once the main window at launch is on the screen.
    bool hasTray() const { return m_tray != nullptr; }
    // Once the event loop has ended for good: hides the windows and keeps their widget trees
    // from being torn down one widget at a time (Discover holds a card, and its parts, per
    // catalog entry), which on a busy machine outlasted the quit's deadline; the process's end
    // frees them. The stores are still destroyed after this, and flush as they go.
    void releaseWindowsForExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTray();
    void refreshTray();

    TarvoSheetFactories m_sheets;
    std::unique_ptr<SystemLifecycleNotices> m_lifecycle;
    std::unique_ptr<LogindSleepNotices> m_sleep;
    // Outlives the hub, whose subscriber it calls.
    std::unique_ptr<FirebaseAuthService> m_auth;
    std::unique_ptr<VenkalAppDelegate> m_delegate;
    // Before the hub: the shortcut center asks it on every key until the hub is gone.
    std::unique_ptr<SecureInputMonitor> m_secureInput;
    // Before the hub: the hub's shortcut center and monitors use it until the hub is gone.
    std::unique_ptr<DesktopInputSession> m_input;
    // The connection settings' operations over the hub, made once the hub is; before it, so that
    // a connect card or settings window torn down with the hub's panels still finds them.
    std::unique_ptr<MCPSettingsConnectorOperations> m_connectionSettings;
    std::unique_ptr<AppState> m_appState;
    // After the hub: it goes first, and its tasks with it.
    std::unique_ptr<VoiceWorkflowProgramRuns> m_workflowRuns;
    // Dropped before the runs it asks the questions of.
    std::unique_ptr<VoiceWorkflowProgramClarification> m_workflowClarification;
    // The internal benchmark's single run over the hub's benchmark recorder; the account
    // change cancels its recording through the diagnostics service.
    std::unique_ptr<BenchmarkRunFlow> m_benchmarkRun;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<MainWindow> m_settingsWindow;
    std::unique_ptr<MenuBarView> m_menuBar;
    std::unique_ptr<TrayItem> m_tray;
};

}  // namespace venkal
