#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_command_preview_records.h"
#include "app/workflows/vozudi_ridi_connection_settings_focus.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QPushButton;

namespace venkal {

class MCPSettingsConnectorFormModel;
class VoiceCommandPreviewFlow;

// The connection settings window focused on one option of a recovery request. It hosts the
// connection settings' form of the option's connector; a save through it returns to the
// preview, as does Done. The return completes the recovery (the window stays open, with the
// failure, when that fails). Whatever closes it, or deletes it unclosed, `onClose` runs once.
class VozudiRidiConnectionSettingsWindow final : public QWidget {
    Q_OBJECT
public:
    VozudiRidiConnectionSettingsWindow(VoiceCommandPreviewFlow& flow, VozudiRidiConnectionRecoveryRequest request,
        VozudiRidiConnectionSettingsFocus::Option option, InterfaceLanguage language, std::function<void()> onClose,
        QWidget* parent = nullptr);

    ~VozudiRidiConnectionSettingsWindow() override;

    const VozudiRidiConnectionSettingsFocus::Option& option() const { return m_option; }
    // The form of the focused option; none for a kind the settings have no form for.
    MCPSettingsConnectorFormModel* form() const { return m_form; }
    // The return action; true when the recovery completed.
    QCoro::Task<bool> returnToPreview();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<VoiceCommandPreviewFlow> m_flow;
    const VozudiRidiConnectionRecoveryRequest m_request;
    const VozudiRidiConnectionSettingsFocus::Option m_option;
    const InterfaceLanguage m_language;
    std::function<void()> m_onClose;
    MCPSettingsConnectorFormModel* m_form = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_done = nullptr;
};

} // namespace venkal
