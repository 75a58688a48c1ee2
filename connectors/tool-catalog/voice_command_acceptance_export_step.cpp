#include "connectors/tool-catalog/voice_command_acceptance_export_step.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/mcp_client_manager.h"
#include "platform/system/process/info_dictionary.h"
#include "voice-commands/models/acceptance/voice_command_acceptance_catalog_exporter.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"

#include <QJsonDocument>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace venkal {

void exportVoiceCommandAcceptanceCatalogIfRequested(AppState& state, const QStringList& arguments)
{
    if (!VenkalRuntimeFeatures::internalTestMode()
        || !VoiceCommandAcceptanceCatalogExporter::requestedOutputPath(arguments))
        return;
    const QUuid voiceCommandAgent = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::voiceWorkflow);
    bool hasAgent = false;
    for (const ExpressionAgent& agent : state.userData().workspace().agents)
        hasAgent = hasAgent || (agent.isBuiltIn && agent.id == voiceCommandAgent);

    VoiceCommandAcceptanceCatalogExporter::RunInputs inputs;
    inputs.arguments = arguments;
    inputs.info = &InfoDictionary::main();
    inputs.hasAccountScope = state.firebaseDataNamespace().has_value();
    inputs.hasVoiceCommandAgent = hasAgent;
    inputs.buildCatalog = [weak = QPointer<AppState>(&state)](std::function<void(QList<QJsonObject>)> deliver) {
        if (!weak)
            return;
        // The voice-command assistant offers every enabled saved connector.
        QList<VoiceWorkflowConnectorConfig> connectors;
        for (const VoiceWorkflowConnectorConfig& connector : weak->panels().voiceWorkflowConnectors()) {
            if (connector.isEnabled)
                connectors.append(connector);
        }
        QCoro::connect(weak->mcpClientManager().toolCatalog(connectors, true), weak.data(),
            [deliver = std::move(deliver)](const QList<VoiceWorkflowToolDescriptor>& catalog) {
                QList<QJsonObject> encoded;
                for (const VoiceWorkflowToolDescriptor& descriptor : catalog)
                    encoded.append(QJsonDocument::fromJson(descriptor.encode().toJson()).object());
                deliver(encoded);
            });
    };
    VoiceCommandAcceptanceCatalogExporter::run(std::move(inputs));
}

} // namespace venkal
