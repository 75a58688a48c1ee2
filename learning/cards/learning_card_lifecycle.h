#pragma once

#include "app/hub/hub_task_handle.h"
#include "app/learning/cards/learning_card_outcome.h"
#include "app/learning/learning_card_requests.h"
#include "app/learning/translation_learning_cards.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class TranslationLearningStream;

// The learning-card requests in flight, at most one per history entry, and whether the card
// of a request may still be delivered when it arrives. A request is begun by the voice
// translation route, consumed after the translation was delivered, and dropped when its entry,
// the learning configuration, the interface language or the account changes, or when a newer
// request for the same entry begins. GUI thread only.
class LearningCardLifecycle : public QObject, public LearningCardRequests {
    Q_OBJECT

public:
    // `onPresentationInvalidation` runs when every request is dropped; `onPendingChange`
    // receives the entries with a request in flight after every change of them.
    LearningCardLifecycle(std::function<void()> onPresentationInvalidation,
        std::function<void(const QSet<QUuid>&)> onPendingChange, QObject* parent = nullptr);
    // Every request still in flight is cancelled and its stream finished.
    ~LearningCardLifecycle() override;

    // Registers a request for an entry whose translation is about to be sent: drops an older
    // request of the entry first.
    Ticket beginRequest(const QUuid& entryID, const QUuid& accountGeneration, std::shared_ptr<TranslationLearningStream> stream);
    // The same for a ticket the caller made with the current configuration generation.
    void storePending(const Ticket& ticket, std::shared_ptr<TranslationLearningStream> stream) override;
    // Still the live request of its entry under the current configuration. The account
    // generation is the callers' to compare.
    bool isRequestEligible(const Ticket& ticket) const override;
    // Starts waiting for the card of a registered, eligible request; a second call for the same
    // ticket does nothing. When the card arrives the request leaves the lifecycle, and `receive`
    // runs only when the ticket is still eligible, `eligible` accepts it and it was not cancelled.
    void consume(const Ticket& ticket, LearningCardRequest request, Eligible eligible, Receive receive) override;
    // Drops the requests of these entries, or every request when none is given (which also
    // starts a new configuration generation).
    void invalidateRequest(const std::optional<QSet<QUuid>>& entryIDs) override;

    QUuid configurationGeneration() const override { return m_configurationGeneration; }
    QSet<QUuid> pendingEntryIDs() const override;
    bool isConsuming(const QUuid& ticketID) const;

private:
    struct Work {
        Ticket ticket;
        std::shared_ptr<TranslationLearningStream> stream;
        std::optional<HubTaskHandle> task;
    };

    static QCoro::Task<void> runConsumption(QPointer<LearningCardLifecycle> self, Ticket ticket,
        HubTaskHandle handle, std::shared_ptr<TranslationLearningStream> stream, LearningCardRequest request,
        Eligible eligible, Receive receive);
    static void end(Work& work);
    void publishPending();

    std::function<void()> m_onPresentationInvalidation;
    std::function<void(const QSet<QUuid>&)> m_onPendingChange;
    QHash<QUuid, Work> m_work;
    QUuid m_configurationGeneration = QUuid::createUuid();
};

} // namespace venkal
