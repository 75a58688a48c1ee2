#pragma once

#include <QObject>

#include <memory>

namespace venkal {

class AppState;
class VoiceCommandClarificationBundleFlow;
class LiveVoiceWorkflowHubService;
class VoiceWorkflowClarificationFlows;
class VoiceWorkflowExecutionCoordinator;
class VoiceWorkflowFieldClarificationPresenter;

// How the program asks a run's questions: the field question's presenter on the process's one
// clarification panel, the joined clarification flows over the program's execution coordinator
// (their cancels, resolution round trip, cancel notice and the writes of runs without a session
// all the coordinator's), the voice command's clarification bundle on the same panel (offered
// before every single field question, its cards worded by the voice-command copy), the status panel's window for the workflow keys, and the destination a
// user chose learned into the hub's intent preferences. The coordinator's restore is given the
// renderers of the parked questions. Made after the coordinator and dropped before it; GUI
// thread only.
class VoiceWorkflowProgramClarification final : public QObject {
    Q_OBJECT
public:
    VoiceWorkflowProgramClarification(
        AppState& hub, LiveVoiceWorkflowHubService& workflows, VoiceWorkflowExecutionCoordinator& coordinator);
    ~VoiceWorkflowProgramClarification() override;

    VoiceWorkflowClarificationFlows& flows() { return *m_flows; }
    VoiceWorkflowFieldClarificationPresenter& fieldPresenter() { return *m_presenter; }
    VoiceCommandClarificationBundleFlow& bundle() { return *m_bundle; }

private:
    std::unique_ptr<VoiceCommandClarificationBundleFlow> m_bundle;
    std::unique_ptr<VoiceWorkflowFieldClarificationPresenter> m_presenter;
    std::unique_ptr<VoiceWorkflowClarificationFlows> m_flows;
};

} // namespace venkal
