#include "content-actions/review/content_action_execution_gate.h"

namespace venkal {

bool ContentActionExecutionGate::matchesActive(const ContentActionPreparedReview& review, const QString& fingerprint) const
{
    return m_active && m_active->id == review.id && m_activeFingerprint == fingerprint;
}

void ContentActionExecutionGate::activate(const ContentActionPreparedReview& review)
{
    if (review.isValid()) {
        m_active = review;
        m_activeFingerprint = review.fingerprint();
    } else {
        m_active.reset();
        m_activeFingerprint.clear();
    }
}

ContentActionExecutionGate::ClaimResult ContentActionExecutionGate::claim(const ContentActionPreparedReview& review)
{
    if (!review.isValid())
        return ClaimResult::invalid;
    const QString fingerprint = review.fingerprint();
    if (!matchesActive(review, fingerprint))
        return ClaimResult::notActive;
    if (m_claimedReviewIDs.contains(review.id) || m_claimedFingerprints.contains(fingerprint))
        return ClaimResult::alreadyClaimed;
    m_claimedReviewIDs.insert(review.id);
    m_claimedFingerprints.insert(fingerprint);
    return ClaimResult::claimed;
}

void ContentActionExecutionGate::release(const ContentActionPreparedReview& review)
{
    const QString fingerprint = review.fingerprint();
    if (!matchesActive(review, fingerprint))
        return;
    m_claimedReviewIDs.remove(review.id);
    m_claimedFingerprints.remove(fingerprint);
    m_active.reset();
    m_activeFingerprint.clear();
}

void ContentActionExecutionGate::invalidate(const ContentActionPreparedReview& review)
{
    if (!matchesActive(review, review.fingerprint()))
        return;
    m_active.reset();
    m_activeFingerprint.clear();
}

bool ContentActionExecutionGate::prepareRetryAfterConfirmedNotCreated(
    const ContentActionPreparedReview& original, const ContentActionPreparedReview& retry)
{
    const QString fingerprint = original.fingerprint();
    if (!matchesActive(original, fingerprint) || !m_claimedReviewIDs.contains(original.id)
        || !m_claimedFingerprints.contains(fingerprint) || retry.id == original.id || !retry.isValid()
        || retry.fingerprint() != fingerprint)
        return false;
    m_claimedReviewIDs.remove(original.id);
    m_claimedFingerprints.remove(fingerprint);
    m_active = retry;
    m_activeFingerprint = fingerprint;
    return true;
}

} // namespace venkal
