#include "voice-commands/effects/voice_command_effect_result_store.h"

#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"

#include <QPointer>

#include <algorithm>
#include <iterator>
#include <utility>

namespace venkal {

namespace {

using State = VoiceCommandEffectState;

qsizetype countIn(const QList<VoiceCommandEffectReceipt>& receipts, State state)
{
    return std::count_if(receipts.cbegin(), receipts.cend(), [state](const auto& receipt) { return receipt.state == state; });
}

} // namespace

VoiceCommandEffectResultStore::VoiceCommandEffectResultStore(VoiceCommandEffectResult result, Action onRetry,
    Action onReconcile, std::optional<qint64> confirmationExpiresAt,
    std::optional<VoiceCommandServerTimeAnchor> confirmationTimeAnchor, std::function<VoiceCommandContinuousInstant()> now,
    QObject* parent)
    : QObject(parent)
    , m_result(std::move(result))
    , m_confirmationExpiresAt(confirmationExpiresAt)
    , m_confirmationTimeAnchor(std::move(confirmationTimeAnchor))
    , m_now(now ? std::move(now) : std::function<VoiceCommandContinuousInstant()>(voiceCommandContinuousNow))
    , m_onRetry(std::move(onRetry))
    , m_onReconcile(std::move(onReconcile))
{
    refreshRetryAvailability();
}

bool VoiceCommandEffectResultStore::canAdvance(const VoiceCommandEffectReceipt& from, const VoiceCommandEffectReceipt& to)
{
    if (to.attempt < from.attempt)
        return false;
    switch (from.state) {
    case State::prepared:
        return true;
    case State::dispatching:
        return to.state != State::prepared;
    case State::failedBeforeWrite:
        if (to.state == State::prepared || to.state == State::cancelled)
            return false;
        return to.state != State::dispatching || to.attempt > from.attempt;
    case State::outcomeUnknown:
        // Settled by a read-back or by the person's answer; "not created" lets it go once more.
        return to.attempt == from.attempt
            && (to == from || to.state == State::created || VoiceCommandPreviewEffectLedger::isPersonAnswer(from, to));
    case State::created:
    case State::accepted:
    case State::failed:
    case State::cancelled:
        return to == from;
    }
    return false;
}

bool VoiceCommandEffectResultStore::belongs(const VoiceCommandConfirmedPlan& plan) const
{
    return plan.runID == m_result.runID && plan.planID == m_result.planID && plan.previewVersion == m_result.previewVersion;
}

bool VoiceCommandEffectResultStore::confirmationProvablyValid() const
{
    if (!m_confirmationExpiresAt || !m_confirmationTimeAnchor)
        return false;
    const auto bounds = m_confirmationTimeAnchor->bounds(m_now());
    // The latest time the backend may already have reached decides: a slow round trip closes
    // earlier, never later. Equal is still valid.
    return bounds && double(*m_confirmationExpiresAt) >= bounds->second;
}

void VoiceCommandEffectResultStore::refreshRetryAvailability()
{
    if (!m_confirmationExpiresAt || m_retryUnavailableReason)
        return;
    if (confirmationProvablyValid())
        return;
    Q_EMIT aboutToChange();
    m_retryUnavailableReason = RetryUnavailableReason::confirmationExpired;
    Q_EMIT changed();
}

bool VoiceCommandEffectResultStore::reconciliationMayContinue() const
{
    if (m_retired)
        return false;
    if (countIn(m_result.receipts, State::prepared) == 0)
        return false;
    if (countIn(m_result.receipts, State::outcomeUnknown) >= 2)
        return false;
    return confirmationProvablyValid();
}

void VoiceCommandEffectResultStore::replaceReceipts(QList<VoiceCommandEffectReceipt> receipts)
{
    VoiceCommandEffectResult next { m_result.contract, m_result.runID, m_result.planID, m_result.previewVersion,
        voiceCommandAggregateEffectState(receipts), std::move(receipts) };
    Q_EMIT aboutToChange();
    m_result = std::move(next);
    Q_EMIT changed();
}

void VoiceCommandEffectResultStore::apply(const VoiceCommandEffectResult& reported)
{
    if (m_retired)
        return;
    if (reported.runID != m_result.runID || reported.planID != m_result.planID || reported.previewVersion != m_result.previewVersion)
        return;
    const auto& current = m_result.receipts;
    if (reported.receipts.size() != current.size())
        return;
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (reported.receipts.at(i).effectKey != current.at(i).effectKey)
            return;
    }
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (reported.receipts.at(i).outcomeID != current.at(i).outcomeID)
            return;
    }
    QList<VoiceCommandEffectReceipt> merged;
    merged.reserve(current.size());
    for (qsizetype i = 0; i < current.size(); ++i)
        merged.append(canAdvance(current.at(i), reported.receipts.at(i)) ? reported.receipts.at(i) : current.at(i));
    if (merged == current)
        return;
    ++m_revision;
    replaceReceipts(std::move(merged));
}

void VoiceCommandEffectResultStore::applySingle(const VoiceCommandEffectReceipt& receipt, const QString& expectedOutcomeID)
{
    if (receipt.outcomeID != expectedOutcomeID)
        return;
    const auto& current = m_result.receipts;
    const auto found = std::find_if(current.cbegin(), current.cend(), [&](const auto& candidate) {
        return candidate.outcomeID == expectedOutcomeID && candidate.effectKey == receipt.effectKey;
    });
    if (found == current.cend() || !canAdvance(*found, receipt))
        return;
    QList<VoiceCommandEffectReceipt> next = current;
    next[std::distance(current.cbegin(), found)] = receipt;
    ++m_revision;
    replaceReceipts(std::move(next));
}

void VoiceCommandEffectResultStore::setPerformingAction(bool performing, const std::optional<QString>& checking)
{
    if (m_isPerformingAction == performing && m_checkingOutcomeID == checking)
        return;
    Q_EMIT aboutToChange();
    m_isPerformingAction = performing;
    m_checkingOutcomeID = checking;
    Q_EMIT changed();
}

QCoro::Task<> VoiceCommandEffectResultStore::retry(QString outcomeID)
{
    refreshRetryAvailability();
    if (m_retryUnavailableReason || m_retired || m_isPerformingAction || !m_onRetry)
        co_return;
    const auto& receipts = m_result.receipts;
    const auto found = std::find_if(receipts.cbegin(), receipts.cend(), [&](const auto& r) { return r.outcomeID == outcomeID; });
    if (found == receipts.cend() || found->state != State::failedBeforeWrite || !found->retryAllowed)
        co_return;
    setPerformingAction(true, std::nullopt);
    const qint64 remembered = m_revision;
    // The owner may drop the store while the action runs.
    QPointer<VoiceCommandEffectResultStore> self(this);
    const Action action = m_onRetry;
    auto answering = action(outcomeID);
    const VoiceCommandEffectReceipt returned = co_await answering;
    if (!self)
        co_return;
    if (!m_retired && m_revision == remembered)
        applySingle(returned, outcomeID);
    setPerformingAction(false, m_checkingOutcomeID);
    refreshRetryAvailability();
}

QCoro::Task<> VoiceCommandEffectResultStore::reconcile(QString outcomeID)
{
    if (m_retired || m_isPerformingAction || !m_onReconcile)
        co_return;
    const auto& receipts = m_result.receipts;
    const auto found = std::find_if(receipts.cbegin(), receipts.cend(), [&](const auto& r) { return r.outcomeID == outcomeID; });
    // One that named no object is the owner's to refuse: an app that can look for the object
    // settles it all the same.
    if (found == receipts.cend() || found->state != State::outcomeUnknown)
        co_return;
    setPerformingAction(true, outcomeID);
    const qint64 remembered = m_revision;
    QPointer<VoiceCommandEffectResultStore> self(this);
    const Action action = m_onReconcile;
    auto answering = action(outcomeID);
    const VoiceCommandEffectReceipt returned = co_await answering;
    if (!self)
        co_return;
    if (!m_retired && m_revision == remembered)
        applySingle(returned, outcomeID);
    setPerformingAction(false, m_checkingOutcomeID);
    setPerformingAction(false, std::nullopt);
}

void VoiceCommandEffectResultStore::setActions(Action onRetry, Action onReconcile)
{
    m_onRetry = std::move(onRetry);
    m_onReconcile = std::move(onReconcile);
}

void VoiceCommandEffectResultStore::setWriteFailureReason(const QString& outcomeID, const std::optional<QString>& reason)
{
    if (m_retired || m_writeFailureReasons.value(outcomeID) == reason.value_or(QString()))
        return;
    emit aboutToChange();
    if (reason && !reason->isEmpty())
        m_writeFailureReasons.insert(outcomeID, *reason);
    else
        m_writeFailureReasons.remove(outcomeID);
    ++m_revision;
    emit changed();
}

void VoiceCommandEffectResultStore::retire()
{
    m_retired = true;
    ++m_revision;
    m_onRetry = {};
    m_onReconcile = {};
}

} // namespace venkal

#include "moc_voice_command_effect_result_store.cpp"
