#pragma once

#include "app/shell/root/tarvo_sheet_factories.h"
#include "assistants/editor/agent_editor_embedded_views.h"

namespace venkal {

class KeyboardMap;

namespace agent_editor_sheet {

// The assistant editor over the main window for the root model's `editingAgent`, modal to it;
// its end, however it closes, calls `agentEditorDismissed`.
TarvoSheetFactories::Maker maker(AgentEditorEmbeddedViews embedded, KeyboardMap* keyboard = nullptr);

} // namespace agent_editor_sheet
} // namespace venkal
