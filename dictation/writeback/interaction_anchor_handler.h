#pragma once

#include "app/recording/interaction_anchor_snapshot.h"

#include <QDateTime>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

class HubRecordingState;
class InteractionAnchorSearchService;

// One mouse or key press as the anchor handling sees it. Keys are named as stored shortcuts
// name them (ANSI position and the application's modifier bits); no other key data is kept.
struct InteractionAnchorEvent {
    InteractionAnchorKind kind = InteractionAnchorKind::keyDown;
    std::optional<quint32> keyCode;
    quint32 modifiers = 0;
    // Global position of a mouse press, when the event carried one.
    std::optional<QPointF> location;
};

// The hub's interaction anchors: decides which presses may name the place a later result is
// written to, starts the anchor search for them and publishes what it finds into the hub's
// recording state. GUI thread.
class InteractionAnchorHandler {
public:
    struct Dependencies {
        HubRecordingState* recording = nullptr;
        // None: no frontmost application is known, and no press produces an anchor.
        InteractionAnchorSearchService* search = nullptr;
        std::function<QDateTime()> now;
        // Whether a key press is one of the application's own shortcuts.
        std::function<bool(quint32 keyCode, quint32 modifiers)> eventMatchesVenkalHotkey;
        qint64 ownProcessIdentifier = 0;
        std::optional<QString> ownBundleIdentifier;
    };

    // The bundle whose mouse anchor outranks a newer key anchor.
    static const QString mouseAnchorPreferredBundleIdentifier;
    static constexpr qint64 anchorLifetimeSeconds = 60;

    explicit InteractionAnchorHandler(Dependencies dependencies);

    void handleInteractionAnchorEvent(const InteractionAnchorEvent& event, const QDateTime& observedAt);
    std::optional<InteractionAnchorSnapshot> currentInteractionAnchor(const QDateTime& date) const;

    // A press of Tab, or Command-L, moves the focus: it may name a destination like a click.
    static bool isFocusNavigation(const InteractionAnchorEvent& event);

private:
    void invalidate();

    Dependencies m_dependencies;
    QPointer<HubRecordingState> m_recording;
};

} // namespace venkal
