#pragma once

#include "app/workflows/connected_app_transport_kind.h"
#include "app/workflows/voice_command_connection_recovery_option.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "app/workflows/voice_workflow_connector_settings_mutation.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

enum class InterfaceLanguage;

// The connector choices of one connection recovery: the request's options resolved against the
// saved connectors. An option naming a saved connector by its instance identifier is that
// connector; an option naming only a connected application is every saved connector of its
// kind, or one choice of a connector still to be made. Options are kept in the request's order
// and never merged here: the connect view merges equal choices by `Option::id`.
struct VozudiRidiConnectionSettingsFocus {
    struct Option {
        VoiceWorkflowConnectorKind kind = VoiceWorkflowConnectorKind::remoteMCP;
        std::optional<QUuid> connectorID;
        VoiceCommandRecoveryAction action = VoiceCommandRecoveryAction::connectApp;
        std::optional<ConnectedAppTransportKind> transport;

        bool operator==(const Option&) const = default;

        // The kind's raw value, ":", and the connector's upper-case identifier or "new".
        QString id() const;
        // Whether the option connects one of the desktop's own applications (calendars and
        // task lists, the notes program, the mail Drafts folder) in place, without a form.
        bool usesNativeAuthorization() const;
        // The change that connects the desktop application: the saved connector the option
        // names, enabled; for an option without a connector a new one, but only while none of
        // its kind is saved. To be tested (which asks the desktop's access) before it counts.
        // Nothing for an option that is not native or whose connector is gone.
        std::optional<VoiceWorkflowConnectorSettingsMutation> nativeMutation(
            const QList<VoiceWorkflowConnectorConfig>& connectors, InterfaceLanguage language) const;
        // Whether the option connects a service through its account's sign-in and consent (the
        // Google mail and calendar), which nothing typed into a form can stand for.
        bool authorizesWithSignIn() const;
    };

    VozudiRidiConnectionSettingsFocus(
        const QList<VoiceCommandConnectionRecoveryOption>& options, const QList<VoiceWorkflowConnectorConfig>& connectors);

    QList<Option> options;

    bool offers(const Option& option) const { return options.contains(option); }
    bool operator==(const VozudiRidiConnectionSettingsFocus&) const = default;
};

// A new connector of the kind as the connect flows make it: named by the kind's title in the
// interface language, enabled, created now, everything else empty.
VoiceWorkflowConnectorConfig newVoiceWorkflowConnector(VoiceWorkflowConnectorKind kind, InterfaceLanguage language);

} // namespace venkal
