#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/connected_app_transport_kind.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "voice-commands/models/capability/voice_command_outcome_availability.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace venkal {

// One connector change of the settings commit: the connector as it is to be saved, the secret
// to store with it (none leaves the stored one alone) and whether the commit must test the
// connection before it counts.
struct VoiceWorkflowConnectorSettingsMutation {
    VoiceWorkflowConnectorConfig connector;
    std::optional<QString> secret;
    bool requiresValidation = false;

    bool operator==(const VoiceWorkflowConnectorSettingsMutation&) const = default;
};

// Which saved connectors a settings commit may touch: the named instances only, or every
// connector of the products being replaced.
struct VoiceWorkflowConnectorSettingsMutationScope {
    struct SelectedInstances {
        QSet<QUuid> ids;
        bool operator==(const SelectedInstances&) const = default;
    };
    struct ProductReplacement {
        bool operator==(const ProductReplacement&) const = default;
    };
    std::variant<SelectedInstances, ProductReplacement> value;

    bool operator==(const VoiceWorkflowConnectorSettingsMutationScope&) const = default;
};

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
    };

    VozudiRidiConnectionSettingsFocus(
        const QList<VoiceCommandConnectionRecoveryOption>& options, const QList<VoiceWorkflowConnectorConfig>& connectors);

    QList<Option> options;

    bool offers(const Option& option) const { return options.contains(option); }
};

} // namespace venkal
