#pragma once

#include "app/hub/hub_services.h"
#include "insertion/writeback/identity/expression_writeback_deadline.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class ExpressionWritebackInteractionRevisionTracker;
class InteractionAnchorHandler;
class InteractionAnchorMonitors;
class InteractionAnchorSearchService;
class RawInputIntake;
struct InteractionAnchorSnapshot;

// The hub's recording service for the interaction anchors: start-up installs the monitors
// (local ones always, global ones when the desktop's raw input reaches the intake); the
// result-time write reads the revision tracker, waits for the handled interactions and asks
// for the current anchor. Without a search service no anchor is ever published (nothing
// knows the frontmost application yet); revisions, handled marks and Escape work all the
// same. GUI thread, except the tracker.
class InteractionAnchorRecordingService final : public RecordingHubService {
public:
    struct Dependencies {
        // The raw input of the desktop; none: only the local monitors.
        RawInputIntake* intake = nullptr;
        // The tracker the intake counts with; one of the service's own when none.
        ExpressionWritebackInteractionRevisionTracker* tracker = nullptr;
        InteractionAnchorSearchService* search = nullptr;
        qint64 ownProcessIdentifier = 0;
        std::optional<QString> ownBundleIdentifier;
    };

    explicit InteractionAnchorRecordingService(Dependencies dependencies);
    ~InteractionAnchorRecordingService() override;

    void installInteractionAnchorMonitors(AppState& hub) override;
    void setInterruptionHandler(std::function<void(std::optional<QUrl> fileURL)> handler) override;
    void handleRecordingInterruption(const std::optional<QUrl>& fileURL) override;

    ExpressionWritebackInteractionRevisionTracker& revisionTracker() const { return *m_tracker; }
    QCoro::Task<void> awaitHandledExpressionWritebackInteractions(
        quint64 revision, ExpressionWritebackDeadline deadline, CancellationToken cancellation) const;
    std::optional<InteractionAnchorSnapshot> currentInteractionAnchor(const QDateTime& date) const;
    InteractionAnchorMonitors* monitors() const { return m_monitors.get(); }

private:
    Dependencies m_dependencies;
    std::unique_ptr<ExpressionWritebackInteractionRevisionTracker> m_ownTracker;
    ExpressionWritebackInteractionRevisionTracker* m_tracker = nullptr;
    AppState* m_hub = nullptr;
    std::unique_ptr<InteractionAnchorHandler> m_handler;
    std::unique_ptr<InteractionAnchorMonitors> m_monitors;
    std::function<void(std::optional<QUrl>)> m_interruptionHandler;
};

} // namespace venkal
