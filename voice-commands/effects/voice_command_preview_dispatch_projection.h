#pragma once

#include "app/workflows/voice_command_plan_values.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "platform/system/tasks/result.h"

#include <QMap>
#include <QString>

#include <optional>
#include <variant>

namespace venkal {

// The flat string arguments of a connector write, made from a confirmed outcome's typed fields,
// and the tag rule that the preview and the write share, so that the preview refuses while the
// user still edits the tags that the write would refuse. Pure, on any thread.
namespace VoiceCommandPreviewDispatchProjection {

// A duration of no positive length.
enum class Error { invalidValue };

using ArgumentsError = std::variant<MCPClientManagerError, Error>;

// Whether `value` is a tag list that an Obsidian note takes: every tag, as it stands, made of
// letters, marks, numbers, symbols, "_", "/" or "-", and not of numbers alone.
bool supportsObsidianTags(const VoiceCommandFieldValue& value);

// One string per field, under the same name: a list joined with ", ", an instant's text as
// stored, a duration in decimal seconds. Tags a connector cannot take and a priority that the
// reminders store cannot take fail with the connector error's unsupported capability.
Result<QMap<QString, QString>, ArgumentsError> arguments(
    const QMap<QString, VoiceCommandFieldValue>& fields, std::optional<VoiceWorkflowConnectorKind> connectorKind);

} // namespace VoiceCommandPreviewDispatchProjection
} // namespace venkal
