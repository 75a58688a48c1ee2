#pragma once

#include "app/assistants/agents/agent_flow_kind.h"
#include "app/localization/interface_language.h"
#include "app/storage/raw_value_enum.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace venkal {

// The six built-in Smart Actions. Stored and sent as the raw value ("save_to_notes"); the
// declaration order is the order the panel lists them in.
enum class SmartProcessingAction { translate, summarize, rewrite, explain, saveToNotes, voiceCommand };

template <> struct RawValueTable<SmartProcessingAction> {
    static constexpr std::array<const char*, 6> names { "translate", "summarize", "rewrite", "explain",
        "save_to_notes", "voice_command" };
};

// The name on action buttons and in lists; fixed in all eight languages.
QString title(SmartProcessingAction action, InterfaceLanguage language);
// The heading of the result card after the action ran.
QString resultTitle(SmartProcessingAction action, InterfaceLanguage language);

// The assistant flow kind as the assistant editor, the studio list and the dashboard exchange
// it ("ai_input_flow", "ai_workflow"); the enum's own case names stay the stored form of the
// voice records.
QString flowKindRawValue(AgentFlowKind kind);
// Exact, case-sensitive: "input" is not a flow kind here.
std::optional<AgentFlowKind> flowKindFromRawValue(QStringView text);
QString title(AgentFlowKind kind, InterfaceLanguage language);

} // namespace venkal
