#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <utility>

namespace venkal {

// Runs the interaction-anchor searches one at a time on the GUI thread. Each mouse-down or
// key-down that may set the anchor submits a search; a newer submission makes older ones of
// its lane stale, so at most one search waits per lane however fast events come, and a
// search's result is published only while nothing has superseded it. The authority lane (a
// search that may authorise a write destination) runs before the ordinary lane and makes its
// searches stale too; an ordinary submission never touches the authority lane.
class InteractionAnchorSearchCoordinator final : public QObject {
public:
    using QObject::QObject;
    ~InteractionAnchorSearchCoordinator() override;

    // Returns at once. `isCurrent` is the caller's own staleness test, asked before the search
    // and again before publishing (only while the lane has not moved on).
    template <class Result>
    void submit(bool authorizesDestination, std::function<bool()> isCurrent,
        std::function<QCoro::Task<Result>()> search, std::function<void(Result)> publish)
    {
        std::function<bool()> current = stage(authorizesDestination, std::move(isCurrent));
        enqueue(authorizesDestination,
            [current = std::move(current), search = std::move(search), publish = std::move(publish)] {
                return runJob<Result>(current, search, publish);
            });
    }

    // Makes every submitted search stale: a search in flight runs on, but publishes nothing.
    void invalidate();

    bool isRunning() const { return m_workerRunning; }

private:
    using Job = std::function<QCoro::Task<void>()>;

    template <class Result>
    static QCoro::Task<void> runJob(std::function<bool()> current, std::function<QCoro::Task<Result>()> search,
        std::function<void(Result)> publish)
    {
        if (!current())
            co_return;
        QCoro::Task<Result> running = search();
        Result result = co_await std::move(running);
        if (!current())
            co_return;
        publish(std::move(result));
    }

    // Moves the revisions for a new submission and returns the job's currency test.
    std::function<bool()> stage(bool authorizesDestination, std::function<bool()> isCurrent);
    void enqueue(bool authorizesDestination, Job job);
    static QCoro::Task<void> runWorker(QPointer<InteractionAnchorSearchCoordinator> self);

    uint64_t m_ordinaryRevision = 0;
    uint64_t m_authorityRevision = 0;
    bool m_workerRunning = false;
    Job m_pendingOrdinary;
    Job m_pendingAuthority;
};

} // namespace venkal
