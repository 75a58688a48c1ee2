#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_command_preview_records.h"
#include "voice-command-panel/connect/vozudi_ridi_inline_connection_model.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace venkal {

class MCPSettingsConnectorOperations;
class MCPSettingsViewModel;
class StarterPackSettingsSaveCoordinator;
class VoiceCommandPreviewFlow;
class VozudiRidiInlineConnectionContent;

// What the connect card reaches outside the flow.
struct VozudiRidiConnectionCardServices {
    // Opens the desktop's page for a privacy anchor; whether a page opened.
    std::function<bool(const QString& anchor)> openPrivacySettings;
    // What the embedded connection settings read and change connectors through; without it a
    // choice that needs its settings cannot be made ready.
    MCPSettingsConnectorOperations* settings = nullptr;
};

// The connect card of one recovery request, in the preview panel. It owns the card's model and
// decides how the chosen choice connects: the desktop's own applications and the Google services
// (their sign-in and consent) with one press, a remote server in the connection settings window,
// anything else in the connection settings view embedded under the choices, focused on it, whose
// staged connector the card's confirm button commits through the card's save coordinator. A failed desktop application whose access reads denied offers the desktop's
// settings page. A request that stops being current (the plan changed, was replaced or
// dismissed, the account changed) ends the card's recovery, and so does the card going away,
// unless the settings window holds this very request. GUI thread.
class VozudiRidiConnectionRecoveryView final : public QWidget {
    Q_OBJECT
public:
    using Option = VozudiRidiInlineConnectionModel::Option;
    using Services = VozudiRidiConnectionCardServices;

    VozudiRidiConnectionRecoveryView(VoiceCommandPreviewFlow& flow, VozudiRidiConnectionRecoveryRequest request,
        const QList<Option>& options, InterfaceLanguage language, Services services = {}, QWidget* parent = nullptr);
    ~VozudiRidiConnectionRecoveryView() override;

    // The connection settings view of a choice, embedded and focused on the recovery, staging
    // into `coordinator`: it edits the saved connector the choice names (a new one when it names
    // none) and its save commits that one connector with the request. `onReady` runs once it
    // has loaded the focused connector. The widget shows the view; with `stepsPanelAside` its
    // folder chooser and outside pages step the recovery's panel aside (the card's; the settings
    // window's panel is already set aside for the window).
    struct EmbeddedSettings {
        MCPSettingsViewModel* model = nullptr;
        QWidget* widget = nullptr;
    };
    static EmbeddedSettings makeEmbeddedSettings(VoiceCommandPreviewFlow& flow, MCPSettingsConnectorOperations& operations,
        StarterPackSettingsSaveCoordinator& coordinator, const VozudiRidiConnectionRecoveryRequest& request, const Option& option,
        std::function<void()> onReady, std::function<void()> didOpenExternalSettings, bool stepsPanelAside, QWidget* parent);
    // The privacy anchor of the desktop's page for a kind whose access was denied.
    static QString privacyAnchor(VoiceWorkflowConnectorKind kind);
    // How a choice connects from the card.
    enum class Route { inPlace, settingsWindow, embeddedSettings };
    static Route routeOf(const Option& option);

    VozudiRidiInlineConnectionModel& model() const { return *m_model; }
    VozudiRidiInlineConnectionContent& content() const { return *m_content; }
    const VozudiRidiConnectionRecoveryRequest& request() const { return m_request; }
    bool denied() const;
    bool canConnect() const;
    const std::optional<QString>& readyOptionID() const { return m_readyOptionID; }
    const std::optional<QString>& deniedOptionID() const { return m_deniedOptionID; }
    bool hasVisitedExternalSettings() const { return m_hasVisitedExternalSettings; }
    // The embedded settings view of the chosen choice; none for the other routes.
    MCPSettingsViewModel* settings() const { return m_settings; }
    StarterPackSettingsSaveCoordinator& coordinator() const { return *m_coordinator; }
    QString optionName(const Option& option) const;

    void selectOption(const QString& optionID);
    void cancel();
    // The confirm button. The attempt's task, finished at once when nothing starts.
    QCoro::Task<void> connectChoice();
    void openSystemSettings();

private:
    void sync();
    void rebuildConfiguration();
    void runDeniedCheck();
    void checkStillCurrent();
    void scrollErrorIntoView();

    QPointer<VoiceCommandPreviewFlow> m_flow;
    const VozudiRidiConnectionRecoveryRequest m_request;
    const InterfaceLanguage m_language;
    const Services m_services;
    VozudiRidiInlineConnectionModel* m_model = nullptr;
    VozudiRidiInlineConnectionContent* m_content = nullptr;
    std::optional<QString> m_readyOptionID;
    std::optional<QString> m_deniedOptionID;
    bool m_hasVisitedExternalSettings = false;
    StarterPackSettingsSaveCoordinator* m_coordinator = nullptr;
    MCPSettingsViewModel* m_settings = nullptr;
    QPointer<QWidget> m_settingsWidget;
    std::optional<QString> m_settingsOptionID;
    // The denied check's current run; a newer run makes an older one's answer stale.
    quint64 m_deniedRun = 0;
    std::optional<QString> m_deniedKey;
    bool m_staleCheckQueued = false;
};

} // namespace venkal
