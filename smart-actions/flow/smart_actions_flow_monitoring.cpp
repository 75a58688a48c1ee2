// Following the selection while a draft captured from it stays open.

#include "smart-actions/flow/smart_actions_flow.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/permissions/permissions_manager.h"
#include "dictation/recording/recording_clock.h"
#include "insertion/selection/selected_text_reader.h"
#include "platform/session/desktop_session.h"

namespace venkal {

namespace draft_ops = smart_actions_draft;

void SmartActionsFlow::startSmartTranslateSelectionMonitoring(const QUuid& agentID)
{
    if (!m_hub)
        return;
    cancelSelectionTask();
    const HubTaskHandle handle = HubTaskHandle::start();
    m_hub->panels().setSmartTranslateSelectionTask(handle);
    QCoro::connect(selectionMonitor(agentID, handle), this, [] { });
}

QCoro::Task<void> SmartActionsFlow::selectionMonitor(QUuid agentID, HubTaskHandle handle)
{
    QPointer<SmartActionsFlow> self(this);
    const std::shared_ptr<RecordingClock> clock = m_clock;
    while (!handle.isCancelled()) {
        std::optional<QUuid> expected;
        std::optional<ContentActionSourceRepresentation> preserved;
        std::optional<ContentActionSourceRepresentation> polled;
        const bool alive = self && m_hub;
        if (alive) {
            if (const std::optional<SmartTranslateDraftState>& draft = m_hub->panels().smartTranslateDraft()) {
                expected = draft->sourceSnapshotID;
                preserved = draft_ops::currentSourceRepresentation(*draft);
            }
        }
        if (alive && m_hub->selectedTextReader()) {
            std::optional<RunningApplication> front;
            if (DesktopSession* session = m_hub->desktopSession()) {
                QCoro::Task<std::optional<RunningApplication>> asking = session->frontmostApplication();
                front = co_await std::move(asking);
            }
            if (!self || !m_hub || handle.isCancelled())
                co_return;
            const bool preferClipboard = SelectedTextReader::prefersClipboardSelection(
                front ? front->bundleIdentifier : std::nullopt, front ? front->localizedName : std::nullopt);
            QCoro::Task<std::optional<ContentActionSourceRepresentation>> reading
                = m_hub->selectedTextReader()->readSourceRepresentation(false, preferClipboard, preserved, false,
                    handle.token(), front);
            polled = co_await std::move(reading);
            if (!self || !m_hub || handle.isCancelled())
                co_return;
            std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
            if (draft && draft->agentID == agentID && expected && *expected == draft->sourceSnapshotID
                && draft->textSource == AgentDraftTextSource::automatic && !draft->isResolvingSelection
                && draft->isPhaseReady && !draft->isRecordingCommand) {
                const QString text = polled ? polled->rawText : QString();
                // A cleared selection never replaces the captured text.
                if (!(text.trimmed().isEmpty() && !draft->sourceText.trimmed().isEmpty())) {
                    const std::optional<ContentActionSourceRepresentation> current
                        = draft_ops::currentSourceRepresentation(*draft);
                    const bool textChanged = !polled || !current || polled->rawText != current->rawText;
                    const bool identityChanged
                        = current && current->formatAvailability() && polled && polled->id != current->id;
                    if (polled && (textChanged || identityChanged)) {
                        draft_ops::applySourceRepresentation(*draft, *polled, text);
                        draft->textSource = AgentDraftTextSource::automatic;
                        m_hub->panels().setSmartTranslateDraft(draft);
                        presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
                    }
                }
            }
        }
        QCoro::Task<bool> pausing = clock->sleep(std::chrono::milliseconds(250), handle.token());
        co_await std::move(pausing);
    }
}

} // namespace venkal
