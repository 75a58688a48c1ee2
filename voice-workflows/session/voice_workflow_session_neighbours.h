#pragma once

// What the execution session reads of the connector side: the frozen request context, the
// destination match and the step route resolver come from voice-workflows/connectors/; the content
// action a run may be planned for is the least form of the content-action flows' record.

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-workflows/connectors/voice_workflow_connector_match.h"
#include "voice-workflows/connectors/voice_workflow_plan_step_resolver.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

struct ContentActionExecutionScope {
    std::optional<QString> accountNamespace;
    QUuid sessionGeneration;

    bool operator==(const ContentActionExecutionScope&) const = default;
};

// A content action on selected content handed to voice-workflow planning.
struct ContentActionPlanningContext {
    QString instruction;
    QString sourceText;
    QUuid sourceSnapshotID;
    std::optional<VoiceWorkflowAppContext> appContext;
    ContentActionExecutionScope executionScope;
    QString actionID;

    bool operator==(const ContentActionPlanningContext&) const = default;
};

} // namespace venkal
