#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_command_preview_records.h"
#include "app/workflows/vozudi_ridi_connection_settings_focus.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QScrollArea;

namespace venkal {

class MCPSettingsConnectorOperations;
class MCPSettingsViewModel;
class StarterPackSettingsSaveCoordinator;
class VenkalButtonWidget;
class VoiceCommandPreviewFlow;

// The connection settings window of a recovery whose choice is a remote server: an ordinary
// window, 760 by 680, centred, with the connection settings view embedded and focused on that one
// choice, a message line and a footer. "Save settings" commits the view's staged connector
// through the window's save coordinator (with the request
// attached, so a stale recovery commits nothing) and leaves the window and the preview as they
// are; "Return to Vozudi Ridi" completes the recovery, which requalifies the preview and closes
// the window. An expired request blocks the settings and the save and says "Preview expired";
// returning then just closes. Whatever closes the window, or deletes it unclosed, `onClose` runs
// once, and that is what cancels a recovery left open. GUI thread.
class VozudiRidiConnectionSettingsWindow final : public QWidget {
    Q_OBJECT
public:
    VozudiRidiConnectionSettingsWindow(VoiceCommandPreviewFlow& flow, MCPSettingsConnectorOperations& settings,
        VozudiRidiConnectionRecoveryRequest request, VozudiRidiConnectionSettingsFocus::Option option, InterfaceLanguage language,
        std::function<void()> onClose, QWidget* parent = nullptr);
    ~VozudiRidiConnectionSettingsWindow() override;

    const VozudiRidiConnectionSettingsFocus::Option& option() const { return m_option; }
    // The embedded settings view focused on the choice.
    MCPSettingsViewModel* settings() const { return m_settingsModel; }
    StarterPackSettingsSaveCoordinator& coordinator() const { return *m_coordinator; }
    bool isInitialized() const { return m_initialized; }
    bool isBusy() const { return m_busy; }
    bool hasFailed() const { return m_failed; }
    // The embedded view has staged connector changes.
    bool hasConnectorChanges() const;
    bool isRequestCurrent() const;
    bool canSave() const;
    // The message line's text; empty when it is hidden.
    QString message() const;

    // The two footer actions; each ends when its work did.
    QCoro::Task<void> save();
    QCoro::Task<void> returnToPreview();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void sync();

    QPointer<VoiceCommandPreviewFlow> m_flow;
    const VozudiRidiConnectionRecoveryRequest m_request;
    const VozudiRidiConnectionSettingsFocus::Option m_option;
    const InterfaceLanguage m_language;
    std::function<void()> m_onClose;
    StarterPackSettingsSaveCoordinator* m_coordinator = nullptr;
    // Owned by the embedded settings' host widget, which lives as long as the window.
    MCPSettingsViewModel* m_settingsModel = nullptr;
    bool m_initialized = false;
    bool m_busy = false;
    bool m_failed = false;
    QScrollArea* m_settings = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_message = nullptr;
    VenkalButtonWidget* m_save = nullptr;
    VenkalButtonWidget* m_return = nullptr;
};

} // namespace venkal
