#pragma once

#include "app/recording/interaction_anchor_snapshot.h"
#include "insertion/injector/pending_expression_mouse_anchor_recapture.h"

#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <optional>

namespace venkal {

// The application in front, as the anchor search sees it.
struct FrontmostApplication {
    qint64 processIdentifier = 0;
    std::optional<QString> bundleIdentifier;
};

// What an anchor search looks in: the process, its window and surface at the moment of the
// interaction. `details` belongs to the search service.
struct InteractionAnchorSearchIdentity {
    qint64 processIdentifier = 0;
    QVariant details;
};

// The result of one anchor search.
struct InteractionAnchorDiscovery {
    std::optional<InteractionAnchorSnapshot> anchor;
    std::optional<PendingExpressionMouseAnchorRecapture> pendingRecapture;

    bool isEmpty() const { return !anchor && !pendingRecapture; }
};

// What the anchor handling needs of the desktop's application and accessibility layers:
// the frontmost application, the search identity of an interaction, the search itself and
// the coordinator that runs searches one at a time (a newer search supersedes an ordinary
// one; only a newer authorizing search supersedes an authorizing one; `invalidate`
// supersedes both). GUI thread.
class InteractionAnchorSearchService {
public:
    virtual ~InteractionAnchorSearchService() = default;

    virtual std::optional<FrontmostApplication> frontmostApplication() const = 0;
    // Under the accessibility read budget; none when nothing can be captured.
    virtual std::optional<InteractionAnchorSearchIdentity> captureInteractionAnchorSearchIdentity(
        const std::optional<QPointF>& location, bool followsFocusNavigation)
        = 0;
    virtual InteractionAnchorDiscovery discoverInteractionAnchor(const InteractionAnchorSearchIdentity& identity,
        InteractionAnchorKind kind, const QDateTime& recordedAt, const std::optional<QUuid>& requestID)
        = 0;
    // The coordinator checks `isCurrent` before the search and again before `publish`, and
    // skips the rest when it answers false or the search was superseded.
    virtual void submit(bool authorizesDestination, std::function<bool()> isCurrent,
        std::function<InteractionAnchorDiscovery()> search, std::function<void(const InteractionAnchorDiscovery&)> publish)
        = 0;
    virtual void invalidate() = 0;
};

} // namespace venkal
