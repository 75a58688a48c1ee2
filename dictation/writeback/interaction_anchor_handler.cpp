#include "dictation/writeback/interaction_anchor_handler.h"

#include "app/hub/hub_recording_state.h"
#include "app/shortcuts/hotkey.h"
#include "dictation/writeback/interaction_anchor_search_service.h"

namespace venkal {

namespace {

constexpr quint32 kAnchorTabKeyCode = 48;
constexpr quint32 kAnchorLKeyCode = 37;

// The recording whose anchors a search may publish: the running one, else the one whose
// result is being delivered.
struct AnchorSessionKey {
    QUuid id;
    quint64 writebackGeneration = 0;
    bool operator==(const AnchorSessionKey&) const = default;
};

std::optional<AnchorSessionKey> currentAnchorSession(const HubRecordingState& recording)
{
    const std::optional<RecordingSession>& session
        = recording.session() ? recording.session() : recording.pendingVoiceDeliverySession();
    if (!session)
        return std::nullopt;
    return AnchorSessionKey { session->id, session->writebackGeneration };
}

} // namespace

const QString InteractionAnchorHandler::mouseAnchorPreferredBundleIdentifier = QStringLiteral("com.tencent.xinWeChat");

InteractionAnchorHandler::InteractionAnchorHandler(Dependencies dependencies)
    : m_dependencies(std::move(dependencies)), m_recording(m_dependencies.recording)
{ }

bool InteractionAnchorHandler::isFocusNavigation(const InteractionAnchorEvent& event)
{
    if (event.kind != InteractionAnchorKind::keyDown || !event.keyCode)
        return false;
    return *event.keyCode == kAnchorTabKeyCode
        || (*event.keyCode == kAnchorLKeyCode && (event.modifiers & Hotkey::command));
}

void InteractionAnchorHandler::invalidate()
{
    if (m_dependencies.search)
        m_dependencies.search->invalidate();
}

void InteractionAnchorHandler::handleInteractionAnchorEvent(
    const InteractionAnchorEvent& event, const QDateTime& observedAt)
{
    HubRecordingState& recording = *m_dependencies.recording;
    const quint64 eventRevision = recording.beginInteractionAnchorEvent();

    if (recording.isInteractionAnchorCaptureSuppressed(observedAt)) {
        invalidate();
        return;
    }
    if (event.kind == InteractionAnchorKind::keyDown && event.keyCode && m_dependencies.eventMatchesVenkalHotkey
        && m_dependencies.eventMatchesVenkalHotkey(*event.keyCode, event.modifiers)) {
        invalidate();
        return;
    }
    InteractionAnchorSearchService* search = m_dependencies.search;
    const std::optional<FrontmostApplication> frontmost
        = search ? search->frontmostApplication() : std::nullopt;
    if (!frontmost || frontmost->processIdentifier == m_dependencies.ownProcessIdentifier
        || frontmost->bundleIdentifier == m_dependencies.ownBundleIdentifier) {
        invalidate();
        return;
    }

    const std::optional<AnchorSessionKey> session = currentAnchorSession(recording);
    const bool focusNavigation = isFocusNavigation(event);
    const bool authorizesDestination = event.kind == InteractionAnchorKind::mouseDown || focusNavigation;
    recording.setPendingExpressionMouseAnchorRecapture(std::nullopt);
    const std::optional<QPointF> location
        = event.kind == InteractionAnchorKind::mouseDown ? event.location : std::nullopt;

    const std::optional<InteractionAnchorSearchIdentity> identity
        = search->captureInteractionAnchorSearchIdentity(location, focusNavigation);
    if (!identity) {
        invalidate();
        return;
    }

    const QPointer<HubRecordingState> weakRecording = m_recording;
    const InteractionAnchorKind kind = event.kind;
    const std::optional<QUuid> requestID = session ? std::optional<QUuid>(session->id) : std::nullopt;
    const qint64 identityProcess = identity->processIdentifier;
    search->submit(
        authorizesDestination,
        [weakRecording, session, search, identityProcess] {
            if (!weakRecording)
                return false;
            if (currentAnchorSession(*weakRecording) != session)
                return false;
            const std::optional<FrontmostApplication> front = search->frontmostApplication();
            return front && front->processIdentifier == identityProcess;
        },
        [weakRecording, search, identity = *identity, kind, observedAt, requestID] {
            if (!weakRecording)
                return InteractionAnchorDiscovery {};
            return search->discoverInteractionAnchor(identity, kind, observedAt, requestID);
        },
        [weakRecording, kind, observedAt, eventRevision](const InteractionAnchorDiscovery& discovery) {
            if (!weakRecording || discovery.isEmpty())
                return;
            if (discovery.anchor) {
                const std::optional<InteractionAnchorSnapshot>& stored = weakRecording->lastInteractionAnchor();
                if (!stored || !(stored->recordedAt > observedAt))
                    weakRecording->setLastInteractionAnchor(discovery.anchor);
                if (kind == InteractionAnchorKind::mouseDown)
                    weakRecording->setLastMouseInteractionAnchor(discovery.anchor);
                return;
            }
            // A newer event has started its own search; this one's re-capture is stale.
            if (weakRecording->interactionAnchorEventRevision() == eventRevision)
                weakRecording->setPendingExpressionMouseAnchorRecapture(discovery.pendingRecapture);
        });
}

std::optional<InteractionAnchorSnapshot> InteractionAnchorHandler::currentInteractionAnchor(const QDateTime& date) const
{
    const HubRecordingState& recording = *m_dependencies.recording;
    const auto isFresh = [&](const InteractionAnchorSnapshot& anchor) {
        return anchor.recordedAt.msecsTo(date) <= anchorLifetimeSeconds * 1000;
    };
    const std::optional<FrontmostApplication> frontmost
        = m_dependencies.search ? m_dependencies.search->frontmostApplication() : std::nullopt;
    const std::optional<InteractionAnchorSnapshot>& mouse = recording.lastMouseInteractionAnchor();
    if (frontmost && frontmost->bundleIdentifier == mouseAnchorPreferredBundleIdentifier && mouse && isFresh(*mouse)
        && mouse->appBundleIdentifier == mouseAnchorPreferredBundleIdentifier)
        return mouse;
    const std::optional<InteractionAnchorSnapshot>& last = recording.lastInteractionAnchor();
    if (last && isFresh(*last))
        return last;
    return std::nullopt;
}

} // namespace venkal
