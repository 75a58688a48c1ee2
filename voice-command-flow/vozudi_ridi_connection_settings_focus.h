#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/connected_app_transport_kind.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "app/workflows/voice_workflow_connector_settings_mutation.h"
#include "voice-commands/models/capability/voice_command_outcome_availability.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// What the connect view and the connection settings can offer for one recovery request: the
// request's options that name a connector this build knows, each once, as the saved connectors
// say now. An option that names a saved connector (by its id) takes that connector's kind and
// transport; one that names a product takes the product's kind and no connector.
struct VozudiRidiConnectionSettingsFocus {
    struct Option {
        VoiceWorkflowConnectorKind kind = VoiceWorkflowConnectorKind::remoteMCP;
        std::optional<QUuid> connectorID;
        VoiceCommandRecoveryAction action = VoiceCommandRecoveryAction::connectApp;
        std::optional<ConnectedAppTransportKind> transport;

        bool operator==(const Option&) const = default;

        // Whether the option connects one of the desktop's own applications (calendars and
        // task lists, the notes program, the mail Drafts folder) without a form.
        bool isNative() const;
        // The change that connects the desktop application: the saved connector the option
        // names, else the first saved one of its kind, else a new one, enabled and to be
        // tested. Nothing for an option that is not native.
        std::optional<VoiceWorkflowConnectorSettingsMutation> nativeMutation(
            const QList<VoiceWorkflowConnectorConfig>& connectors, InterfaceLanguage language) const;
        // Whether the option connects a service through its account's sign-in and consent (the
        // Google mail and calendar), which nothing typed into a form can stand for.
        bool authorizesWithSignIn() const;
        // The change that connects such a service once its sign-in is granted, made as the
        // native one is. Nothing for any other option.
        std::optional<VoiceWorkflowConnectorSettingsMutation> authorizedMutation(
            const QList<VoiceWorkflowConnectorConfig>& connectors, InterfaceLanguage language) const;

    private:
        std::optional<VoiceWorkflowConnectorSettingsMutation> enablingMutation(
            const QList<VoiceWorkflowConnectorConfig>& connectors, InterfaceLanguage language) const;
    };

    VozudiRidiConnectionSettingsFocus(
        const QList<VoiceCommandConnectionRecoveryOption>& options, const QList<VoiceWorkflowConnectorConfig>& connectors);

    QList<Option> options;

    bool offers(const Option& option) const { return options.contains(option); }
};

} // namespace venkal
