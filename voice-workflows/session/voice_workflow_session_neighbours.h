#pragma once

// What the execution session reads of the connector side: the frozen request context, the
// destination match and the step route resolver come from voice-workflows/connectors/; the content
// action a run may be planned for is the hub's record of it.

#include "app/actions/content_action_records.h"
#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-workflows/connectors/voice_workflow_connector_match.h"
#include "voice-workflows/connectors/voice_workflow_plan_step_resolver.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"
