#include "learning/cards/learning_card_lifecycle.h"

#include "app/learning/translation_learning_stream.h"

namespace venkal {

LearningCardLifecycle::LearningCardLifecycle(std::function<void()> onPresentationInvalidation,
    std::function<void(const QSet<QUuid>&)> onPendingChange, QObject* parent)
    : QObject(parent)
    , m_onPresentationInvalidation(std::move(onPresentationInvalidation))
    , m_onPendingChange(std::move(onPendingChange))
{
}

LearningCardLifecycle::~LearningCardLifecycle()
{
    // The notifications reach a hub that is going away too: they are not sent. Taken out
    // first: a finished stream may resume its waiting task at once, which looks for its work.
    QHash<QUuid, Work> ended;
    ended.swap(m_work);
    for (Work& work : ended)
        end(work);
}

LearningCardLifecycle::Ticket LearningCardLifecycle::beginRequest(
    const QUuid& entryID, const QUuid& accountGeneration, std::shared_ptr<TranslationLearningStream> stream)
{
    invalidateRequest(QSet<QUuid> { entryID });
    const Ticket ticket { QUuid::createUuid(), entryID, accountGeneration, m_configurationGeneration };
    storePending(ticket, std::move(stream));
    return ticket;
}

void LearningCardLifecycle::storePending(const Ticket& ticket, std::shared_ptr<TranslationLearningStream> stream)
{
    // At most one request per entry: a caller that made its own ticket may not have dropped
    // the older one.
    for (auto it = m_work.begin(); it != m_work.end();) {
        if (it->ticket.entryID == ticket.entryID && it.key() != ticket.id) {
            end(*it);
            it = m_work.erase(it);
        } else {
            ++it;
        }
    }
    m_work.insert(ticket.id, Work { ticket, std::move(stream), std::nullopt });
    publishPending();
}

bool LearningCardLifecycle::isRequestEligible(const Ticket& ticket) const
{
    const auto it = m_work.constFind(ticket.id);
    return it != m_work.constEnd() && it->ticket == ticket && ticket.configurationGeneration == m_configurationGeneration;
}

bool LearningCardLifecycle::isConsuming(const QUuid& ticketID) const
{
    const auto it = m_work.constFind(ticketID);
    return it != m_work.constEnd() && it->task.has_value();
}

void LearningCardLifecycle::consume(const Ticket& ticket, LearningCardRequest request, Eligible eligible, Receive receive)
{
    const auto it = m_work.find(ticket.id);
    if (it == m_work.end() || it->task || !isRequestEligible(ticket))
        return;
    const HubTaskHandle handle = HubTaskHandle::start();
    it->task = handle;
    runConsumption(QPointer<LearningCardLifecycle>(this), ticket, handle, it->stream, std::move(request),
        std::move(eligible), std::move(receive));
}

QCoro::Task<void> LearningCardLifecycle::runConsumption(QPointer<LearningCardLifecycle> self, Ticket ticket,
    HubTaskHandle handle, std::shared_ptr<TranslationLearningStream> stream, LearningCardRequest request,
    Eligible eligible, Receive receive)
{
    std::optional<LearningCardOutcome> outcome;
    if (stream) {
        auto waiting = stream->outcome(std::move(request));
        outcome = co_await waiting;
    }
    if (!self)
        co_return;
    // In this order: the lifecycle's own view first, so a dropped request never reaches the
    // caller's check.
    const bool deliver = outcome && self->isRequestEligible(ticket) && eligible && eligible(ticket)
        && !handle.isCancelled();
    if (!self)
        co_return;
    // Only this task's own request leaves: an invalidation may already have replaced it.
    const auto it = self->m_work.find(ticket.id);
    if (it != self->m_work.end() && it->task && *it->task == handle) {
        self->m_work.erase(it);
        self->publishPending();
    }
    if (deliver && receive)
        receive(*outcome, ticket);
}

void LearningCardLifecycle::invalidateRequest(const std::optional<QSet<QUuid>>& entryIDs)
{
    if (!entryIDs) {
        m_configurationGeneration = QUuid::createUuid();
        if (m_onPresentationInvalidation)
            m_onPresentationInvalidation();
    }
    // Taken out before the streams are finished: a finished stream may wake its waiter at once.
    QList<Work> ended;
    for (auto it = m_work.begin(); it != m_work.end();) {
        if (!entryIDs || entryIDs->contains(it->ticket.entryID)) {
            ended.append(std::move(*it));
            it = m_work.erase(it);
        } else {
            ++it;
        }
    }
    for (Work& work : ended)
        end(work);
    publishPending();
}

void LearningCardLifecycle::end(Work& work)
{
    if (work.task)
        work.task->cancel();
    work.task.reset();
    if (work.stream)
        work.stream->finishWithCancellation();
}

QSet<QUuid> LearningCardLifecycle::pendingEntryIDs() const
{
    QSet<QUuid> entries;
    for (const Work& work : m_work)
        entries.insert(work.ticket.entryID);
    return entries;
}

void LearningCardLifecycle::publishPending()
{
    if (m_onPendingChange)
        m_onPendingChange(pendingEntryIDs());
}

} // namespace venkal

#include "moc_learning_card_lifecycle.cpp"
