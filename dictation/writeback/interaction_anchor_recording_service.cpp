#include "dictation/writeback/interaction_anchor_recording_service.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_recording_state.h"
#include "dictation/hotkeys/raw_input_intake.h"
#include "dictation/writeback/expression_writeback_interaction_revision_tracker.h"
#include "dictation/writeback/handled_interaction_wait.h"
#include "dictation/writeback/interaction_anchor_handler.h"
#include "dictation/writeback/interaction_anchor_monitors.h"
#include "dictation/writeback/interaction_anchor_search_service.h"
#include "platform/linux/x11/keyboard/ansi_key_table.h"

#include <QPointer>

namespace venkal {

InteractionAnchorRecordingService::InteractionAnchorRecordingService(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
    if (!m_dependencies.tracker)
        m_ownTracker = std::make_unique<ExpressionWritebackInteractionRevisionTracker>();
    m_tracker = m_dependencies.tracker ? m_dependencies.tracker : m_ownTracker.get();
}

InteractionAnchorRecordingService::~InteractionAnchorRecordingService()
{
    if (m_dependencies.intake)
        m_dependencies.intake->setMonitors(nullptr);
}

void InteractionAnchorRecordingService::installInteractionAnchorMonitors(AppState& hub)
{
    if (m_monitors)
        return;
    m_hub = &hub;
    QPointer<AppState> weakHub(&hub);

    InteractionAnchorHandler::Dependencies handler;
    handler.recording = &hub.recording();
    handler.search = m_dependencies.search;
    handler.now = [] { return QDateTime::currentDateTime(); };
    handler.eventMatchesVenkalHotkey = [weakHub](quint32 keyCode, quint32 modifiers) {
        return weakHub && weakHub->currentVenkalHotkeys().contains(Hotkey { keyCode, modifiers });
    };
    handler.ownProcessIdentifier = m_dependencies.ownProcessIdentifier;
    handler.ownBundleIdentifier = m_dependencies.ownBundleIdentifier;
    m_handler = std::make_unique<InteractionAnchorHandler>(std::move(handler));

    InteractionAnchorMonitors::Dependencies monitors;
    monitors.handler = m_handler.get();
    monitors.recording = &hub.recording();
    monitors.takeEscape = [weakHub] { return weakHub && weakHub->takeEscape(AppState::EscapeRoad::desktopMonitors); };
    InteractionAnchorSearchService* search = m_dependencies.search;
    monitors.invalidateSearches = [search] {
        if (search)
            search->invalidate();
    };
    monitors.now = [] { return QDateTime::currentDateTime(); };
    RawInputIntake* intake = m_dependencies.intake;
    monitors.keyCodeForKeycode = [intake](quint32 keycode) -> std::optional<quint32> {
        if (!intake)
            return std::nullopt;
        return intake->keyCodeForKeycode(keycode);
    };
    monitors.currentModifiers = [intake] { return intake ? intake->modifierState().modifiers() : 0u; };
    m_monitors = std::make_unique<InteractionAnchorMonitors>(std::move(monitors));
    m_monitors->install();
    if (intake)
        intake->setMonitors(m_monitors.get());
}

void InteractionAnchorRecordingService::setInterruptionHandler(std::function<void(std::optional<QUrl>)> handler)
{
    m_interruptionHandler = std::move(handler);
}

void InteractionAnchorRecordingService::handleRecordingInterruption(const std::optional<QUrl>& fileURL)
{
    if (m_interruptionHandler)
        m_interruptionHandler(fileURL);
}

QCoro::Task<void> InteractionAnchorRecordingService::awaitHandledExpressionWritebackInteractions(
    quint64 revision, ExpressionWritebackDeadline deadline, CancellationToken cancellation) const
{
    QPointer<HubRecordingState> recording = m_hub ? &m_hub->recording() : nullptr;
    const HandledInteractionWait wait { [recording] {
                                           // A hub that is gone handles nothing more.
                                           return recording ? recording->handledExpressionWritebackInteractionRevision()
                                                            : ~quint64(0);
                                       },
        {} };
    return wait.awaitHandledExpressionWritebackInteractions(revision, deadline, std::move(cancellation));
}

std::optional<InteractionAnchorSnapshot> InteractionAnchorRecordingService::currentInteractionAnchor(
    const QDateTime& date) const
{
    return m_handler ? m_handler->currentInteractionAnchor(date) : std::nullopt;
}

} // namespace venkal
