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

class MCPSettingsConnectorFormModel;
class VoiceCommandPreviewFlow;
class VozudiRidiInlineConnectionContent;

// The connect card of one recovery request, in the preview panel. It owns the card's model and
// decides how the chosen choice connects: the desktop's own applications and the Google services
// (their sign-in and consent) with one press, a remote server in the connection settings window,
// anything else in its settings form embedded under the choices, whose save the card's confirm
// button runs. A failed desktop application whose access reads denied offers the desktop's
// settings page. A request that stops being current (the plan changed, was replaced or
// dismissed, the account changed) ends the card's recovery, and so does the card going away,
// unless the settings window holds this very request. GUI thread.
class VozudiRidiConnectionRecoveryView final : public QWidget {
    Q_OBJECT
public:
    using Option = VozudiRidiInlineConnectionModel::Option;
    struct Services {
        // Opens the desktop's page for a privacy anchor; whether a page opened.
        std::function<bool(const QString& anchor)> openPrivacySettings;
    };

    VozudiRidiConnectionRecoveryView(VoiceCommandPreviewFlow& flow, VozudiRidiConnectionRecoveryRequest request,
        const QList<Option>& options, InterfaceLanguage language, Services services = {}, QWidget* parent = nullptr);
    ~VozudiRidiConnectionRecoveryView() override;

    // The connection settings' form of a choice, focused on the recovery: it edits the saved
    // connector the choice names (a new one when it names none) and saves through the flow's
    // settings commit, scoped to that one connector, with the request.
    static MCPSettingsConnectorFormModel* makeForm(VoiceCommandPreviewFlow& flow, const VozudiRidiConnectionRecoveryRequest& request,
        const Option& option, InterfaceLanguage language, QObject* parent);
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
    // The embedded settings form of the chosen choice; none for the other routes.
    MCPSettingsConnectorFormModel* form() const { return m_form; }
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
    MCPSettingsConnectorFormModel* m_form = nullptr;
    QPointer<QWidget> m_formWidget;
    std::optional<QString> m_formOptionID;
    // The denied check's current run; a newer run makes an older one's answer stale.
    quint64 m_deniedRun = 0;
    std::optional<QString> m_deniedKey;
    bool m_staleCheckQueued = false;
};

} // namespace venkal
