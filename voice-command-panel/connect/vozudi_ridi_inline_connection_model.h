#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_command_preview_records.h"
#include "app/workflows/vozudi_ridi_connection_settings_focus.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

namespace venkal {

class MCPSettingsConnectorFormModel;
class VoiceCommandPreviewFlow;

// The inline connect view's state for one offered recovery request: the options it can act on,
// one connection at a time, and the status of the last attempt. Connecting a desktop
// application saves its connector and then completes the recovery, which requalifies the
// preview and brings the panel back; cancelling withdraws the request. The flow checks the
// request's currency at every step, so a stale view changes nothing. GUI thread.
class VozudiRidiInlineConnectionModel final : public QObject {
    Q_OBJECT
public:
    using Option = VozudiRidiConnectionSettingsFocus::Option;

    // The connection settings' form of an option, focused on the recovery: it edits the saved
    // connector the option names (a new one when it names none) and saves through the flow's
    // settings commit, scoped to that one connector, with the request.
    static MCPSettingsConnectorFormModel* makeForm(VoiceCommandPreviewFlow& flow, const VozudiRidiConnectionRecoveryRequest& request,
        const Option& option, InterfaceLanguage language, QObject* parent);

    VozudiRidiInlineConnectionModel(VoiceCommandPreviewFlow& flow, VozudiRidiConnectionRecoveryRequest request,
        QList<Option> options, InterfaceLanguage language, QObject* parent = nullptr);

    const VozudiRidiConnectionRecoveryRequest& request() const { return m_request; }
    const QList<Option>& options() const { return m_options; }
    InterfaceLanguage language() const { return m_language; }
    QString title() const;
    QString optionTitle(qsizetype index) const;
    // How an option is set up from here: the desktop's own applications and the services
    // reached through their sign-in connect with one press; a remote server opens the
    // connection settings window; the token services, a vault and Things open their settings
    // form inline; a kind without a form here (Flomo's two transports) is listed unset.
    enum class Setup { connect, settingsWindow, form, unavailable };
    Setup setupOf(qsizetype index) const;
    bool canConnect(qsizetype index) const;
    bool opensSettings(qsizetype index) const;
    bool opensForm(qsizetype index) const;
    // The settings form of the option opened inline; none until one is opened.
    MCPSettingsConnectorFormModel* form() const { return m_form; }
    qsizetype formIndex() const { return m_formIndex; }
    bool isConnecting() const { return m_isConnecting; }
    // Empty, or the failure of the last attempt.
    QString status() const { return m_status; }

    // True when the connector was saved and the preview requalified with it.
    QCoro::Task<bool> connect(qsizetype index);
    void cancel();
    // The connection settings window for a remote server option; the panel steps aside meanwhile.
    void openSettings(qsizetype index);
    // The option's settings form under the options, in place of one opened before; its save
    // completes the recovery as a connection made here does.
    void openForm(qsizetype index);

signals:
    void changed();

private:
    void setConnecting(bool connecting, const QString& status);
    // After a connector was saved for the request: the recovery completed, the attempt's status.
    QCoro::Task<bool> complete(bool saved);

    QPointer<VoiceCommandPreviewFlow> m_flow;
    const VozudiRidiConnectionRecoveryRequest m_request;
    const QList<Option> m_options;
    const InterfaceLanguage m_language;
    bool m_isConnecting = false;
    QString m_status;
    MCPSettingsConnectorFormModel* m_form = nullptr;
    qsizetype m_formIndex = -1;
};

} // namespace venkal
