#pragma once

#include "app/actions/content_action_records.h"
#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connector-errors/connector_failure.h"
#include "platform/calendar/calendar_store.h"
#include "voice-workflows/clarification/voice_workflow_presentation_surface.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_classification.h"
#include "voice-workflows/plan/voice_workflow_destination.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace venkal {

// One classified candidate to write through `MCPClientManager::dispatch`, with everything the
// caller froze for it. Nothing of it outlives the call.
struct MCPCandidateDispatchRequest {
    VoiceWorkflowCandidate candidate;
    // Its transcript is the fallback text of several routes; its action kind must match a
    // locked binding.
    std::optional<VoiceWorkflowClassificationResponse> classification;
    // The saved connectors to choose from.
    QList<VoiceWorkflowConnectorConfig> connectors;
    // Where a plan step may write; when given it must be a locked exact route.
    std::optional<VoiceWorkflowDestinationBinding> destinationBinding;
    // A container frozen at confirmation (a notes account and folder, a task list).
    std::optional<QString> lockedTargetContainerID;
    // The review the user confirmed; its payload is what is written.
    std::optional<ContentActionPreparedReview> reviewedContentAction;
    // Only decides the title of an item written without one.
    VoiceWorkflowPresentationSurface originSurface = VoiceWorkflowPresentationSurface::voiceCommand;
    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    std::optional<QString> appleNotesFallbackTitle;
    std::optional<QStringList> exactObsidianTags;
    std::optional<CalendarDateComponents> frozenReminderDueDateComponents;
    // The caller's last gate, run on the calling thread right before the one provider request;
    // it refuses by answering a failure.
    std::function<std::optional<ConnectorFailure>()> authorizeWrite;
};

} // namespace venkal
