#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

struct ExpressionAgent;

// Which connected apps a voice assistant may write to, and why one that may write to none
// cannot start.
namespace voice_connector_availability {

// Why a workflow assistant cannot start: shown on the input page, in the error center and in
// the HUD; `shouldOpenSettings` asks the main window to open the connector set-up.
struct VoiceWorkflowConnectorBlock {
    QString title;
    QString detail;
    bool shouldOpenSettings = false;

    bool operator==(const VoiceWorkflowConnectorBlock&) const = default;
};

// Whether the assistant is a custom workflow, whose editor decides its app access.
bool supportsWorkflowAppAccess(const ExpressionAgent& agent);

// The saved connectors that are switched on, in stored order, without the mail and calendar
// account connectors, narrowed to what the assistant may use. `agent` is the assistant of
// the identifier asked for; `identified` false: no identifier was given (the whole list).
QList<VoiceWorkflowConnectorConfig> enabledVoiceWorkflowConnectors(
    const QList<VoiceWorkflowConnectorConfig>& saved, bool identified, const std::optional<ExpressionAgent>& agent);

// The same, kept to the kinds a content action started by voice may write to.
QList<VoiceWorkflowConnectorConfig> enabledContentActionVoiceConnectors(
    const QList<VoiceWorkflowConnectorConfig>& saved, bool identified, const std::optional<ExpressionAgent>& agent);

// The block of an assistant that has no usable connector.
VoiceWorkflowConnectorBlock voiceWorkflowConnectorBlock(const ExpressionAgent& agent,
    const QList<VoiceWorkflowConnectorConfig>& saved, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});

} // namespace voice_connector_availability

} // namespace venkal
