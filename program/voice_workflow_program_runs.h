#pragma once

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include <memory>

namespace venkal {

class AppState;
class LiveVoiceWorkflowHubService;
class RecordingControlService;
class VoiceWorkflowDebugTimeline;

// How the program runs voice workflows on its hub: the internal debug timeline over the hub's
// diagnostics documents, the step writer over the hub's connector executor (made on the first
// write, not before), and the execution coordinator with every hub part a run reads. The
// workflow service is told of the coordinator, so the hub's other features reach it there.
// Made once the hub exists and dropped before it; GUI thread only.
class VoiceWorkflowProgramRuns {
public:
    // `control` answers which connectors an assistant may write to and runs the tracked
    // processing task; without it every enabled connector is offered and no task is started.
    VoiceWorkflowProgramRuns(AppState& hub, LiveVoiceWorkflowHubService& workflows, RecordingControlService* control);
    ~VoiceWorkflowProgramRuns();

    VoiceWorkflowExecutionCoordinator& coordinator() { return *m_coordinator; }
    VoiceWorkflowDebugTimeline& debugTimeline() { return *m_timeline; }

    // What a run needs of the hub, as the program fills it (the harness builds the same).
    static VoiceWorkflowExecutionHost executionHost(AppState& hub, LiveVoiceWorkflowHubService& workflows,
        RecordingControlService* control, VoiceWorkflowDebugTimeline* timeline);
    // The timeline's view of the hub: internal test mode read at every call, the hub's bounded
    // diagnostics documents and the JSON-lines log in the user's log folder.
    static std::unique_ptr<VoiceWorkflowDebugTimeline> makeDebugTimeline(AppState& hub);

private:
    std::unique_ptr<VoiceWorkflowDebugTimeline> m_timeline;
    std::unique_ptr<VoiceWorkflowExecutionCoordinator> m_coordinator;
};

} // namespace venkal
