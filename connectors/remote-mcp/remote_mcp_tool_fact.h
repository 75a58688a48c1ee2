#pragma once

#include "connectors/remote-mcp/remote_mcp_session.h"
#include "voice-commands/models/capability/voice_command_json_value.h"
#include "voice-commands/models/capability/voice_command_operation_manifest.h"
#include "voice-commands/models/capability/voice_command_remote_tool_fact.h"

#include <QList>
#include <QString>

namespace venkal {

namespace remote_mcp {
// The facts of listed tools, in the server's order; a tool without either schema is left out.
// A hint takes its first key that holds a Boolean ("readOnlyHint", then "read_only"), else its
// default (read-only false, destructive true, idempotent false, open-world true).
QList<VoiceCommandRemoteToolFact> remoteToolFacts(const QList<RemoteTool>& tools);
} // namespace remote_mcp

} // namespace venkal
