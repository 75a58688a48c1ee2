#pragma once

#include "app/workflows/voice_workflow_connector_config.h"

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

} // namespace venkal
