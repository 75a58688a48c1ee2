#pragma once

#include "app/assistants/agents/expression_agent_mode.h"
#include "app/assistants/agents/expression_agent_origin.h"
#include "app/localization/interface_language.h"
#include "app/recording/voice_input_pipeline_error.h"

#include <QHash>
#include <QString>

#include <optional>

namespace venkal {

struct ExpressionAgent;

// Whether an assistant that answers through the professional assistant service (an official
// catalog assistant, or one in write mode) can answer now: its official identity and how far
// its creation on the backend has come. The dictation routes and the assistant's own panel
// flow ask the same question here.
struct ProfessionalAssistantAvailability {
    // The catalog id an official assistant runs as (its stored "officialAgentID"), trimmed;
    // none when missing or blank. The template an assistant was made from is another field.
    static std::optional<QString> officialAgentID(const ExpressionAgent& agent);

    // None for an assistant that is neither official nor in write mode, whatever its state;
    // otherwise setup failed without an official id (official assistants) or after a failed
    // creation, preparing while it is local only or its creation is pending, else none.
    static std::optional<VoiceInputPipelineError> error(ExpressionAgentOrigin origin, ExpressionAgentMode mode,
        const QString& name, const std::optional<QString>& officialAgentID, const QString& remoteSyncState);
    static std::optional<VoiceInputPipelineError> error(const ExpressionAgent& agent);

    // The error center's context of an assistant's synchronisation, four entries: "agent_id"
    // (lower case), "agent_name" (trimmed), "agent_mode" and "remote_sync_state".
    static QHash<QString, QString> syncErrorContext(const ExpressionAgent& agent);

    // The short panel title of an availability failure; none for every other case.
    static std::optional<QString> title(const VoiceInputPipelineError& error, InterfaceLanguage language);
};

} // namespace venkal
