#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_pending_states.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_presentation.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

class HubPanelState;
class RuntimeStatusModel;
class StatusHUDController;
class VoiceWorkflowClarificationHUDController;
struct VoiceWorkflowExecutionSession;
struct VoiceCommandV2ClarificationItem;
struct VoiceWorkflowResolutionIdentity;
struct VoiceWorkflowResolutionRequest;

// What the field question's panel reads and where its answers go. The answering operations belong
// to the answer flows; one left empty makes its button do nothing.
struct VoiceWorkflowFieldClarificationHost {
    HubPanelState* panels = nullptr;
    VoiceWorkflowClarificationHUDController* clarificationHUD = nullptr;
    StatusHUDController* statusHUD = nullptr;
    RuntimeStatusModel* runtimeStatus = nullptr;
    std::function<InterfaceLanguage()> interfaceLanguage;
    std::function<QDateTime()> now;
    // The parked execution session, if any.
    std::function<std::optional<VoiceWorkflowExecutionSession>()> pendingSession;
    // True when the run's resolution authorization lapsed and its recovery was shown instead.
    std::function<bool(const QUuid& runID, const QString& stepID)> transitionAuthorizationFailureIfNeeded;
    // The question and the placeholder of a clarification bundle's item.
    std::function<QString(const VoiceWorkflowResolutionRequest& request, const VoiceCommandV2ClarificationItem& item)>
        bundleItemQuestion;
    std::function<QString(const VoiceCommandV2ClarificationItem& item, const VoiceWorkflowResolutionRequest& request)>
        bundleItemPlaceholder;
    using Answer = std::function<void(const QUuid& runID, const std::optional<VoiceWorkflowResolutionIdentity>& identity)>;
    Answer confirm;
    Answer skipOptionalField;
    Answer removeStep;
    std::function<void(const QUuid& runID, const std::optional<VoiceWorkflowResolutionIdentity>& identity,
        const QString& reason, bool presentsHUD)>
        cancel;
};

// The open field question in the clarification panel: the panel's presentation made from the
// question parked on the hub alone, so every render (a restore, a refused answer, a revision) shows
// again what the user typed, the option last highlighted and the refusal, under one lifecycle
// identifier; and the option choice, highlight and typing the panel reports back, each checked
// against the run and resolution lifecycle the panel was drawn for. GUI thread.
class VoiceWorkflowFieldClarificationPresenter final : public QObject {
    Q_OBJECT
public:
    explicit VoiceWorkflowFieldClarificationPresenter(VoiceWorkflowFieldClarificationHost host, QObject* parent = nullptr);
    ~VoiceWorkflowFieldClarificationPresenter() override;

    // Shows the open question; nothing without one.
    void renderVoiceWorkflowFieldClarificationHUD();
    // The panel's presentation of `pending`, its callbacks bound to this presenter.
    VoiceWorkflowClarificationHUDPresentation presentation(const VoiceWorkflowPendingFieldClarification& pending);

    // Keeps the chosen option in the open question and submits it.
    void selectVoiceWorkflowClarificationOption(
        int index, const QUuid& expectedRunID, const std::optional<VoiceWorkflowResolutionIdentity>& expectedIdentity);
    // Keeps the highlighted option in the open question; nothing is shown again.
    void updateVoiceWorkflowClarificationSelection(
        int index, const QUuid& expectedRunID, const std::optional<VoiceWorkflowResolutionIdentity>& expectedIdentity);
    // Keeps the typed text of the question the panel was drawn for and drops its refusal.
    void updateVoiceWorkflowClarificationInput(const VoiceWorkflowPendingFieldClarification& drawnFor, const QString& text);

    // "voice_workflow_field_clarification_", the run in upper-case UUID text, the request's (or
    // the step's) identifier and the resolution lifecycle's generation.
    static QString lifecycleID(const VoiceWorkflowPendingFieldClarification& pending);

private:
    bool keepsOption(int index, const QUuid& expectedRunID, const std::optional<VoiceWorkflowResolutionIdentity>& expectedIdentity);
    InterfaceLanguage language() const;

    VoiceWorkflowFieldClarificationHost m_host;
};

} // namespace venkal
