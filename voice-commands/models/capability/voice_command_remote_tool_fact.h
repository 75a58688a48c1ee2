#pragma once

#include "voice-commands/models/capability/voice_command_json_value.h"
#include "voice-commands/models/capability/voice_command_operation_manifest.h"

#include <QString>

namespace venkal {

// One tool of a remote MCP server as the voice-command capabilities see it: only tools that
// state both their input and their output schema.
struct VoiceCommandRemoteToolFact {
    QString name;
    QString description;
    VoiceCommandJSONValue inputSchema;
    VoiceCommandJSONValue outputSchema;
    VoiceCommandToolAnnotations annotations;

    bool operator==(const VoiceCommandRemoteToolFact&) const = default;
};

} // namespace venkal
