#pragma once

#include "app/actions/content_action_records.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// The in-process guard that lets one reviewed content action write at most once: it knows the
// one review offered to the user (the active review) and hands out one claim per review and per
// fingerprint. A claim ends only when the write did not start or created nothing; after a created
// item or an unknown outcome it stays for the life of the process, so neither that review nor
// another with the same fingerprint can write again. Nothing is kept on disk: across restarts the
// effect ledger takes over. One object on the GUI thread, where every caller runs; its operations
// are synchronous, so a claim is decided before the caller's first suspension.
class ContentActionExecutionGate {
public:
    enum class ClaimResult { claimed, alreadyClaimed, notActive, invalid };

    // Offers the review (shown for confirmation, or a direct execution begins); an invalid one
    // leaves no review active. Claims are not touched.
    void activate(const ContentActionPreparedReview& review);
    ClaimResult claim(const ContentActionPreparedReview& review);
    // The active review's write did not start or created nothing: its claim ends.
    void release(const ContentActionPreparedReview& review);
    // The active review is withdrawn; a claim it holds stays.
    void invalidate(const ContentActionPreparedReview& review);
    // After the user said the earlier write created nothing: its claim goes to the retry, made by
    // retryAttempt, which becomes the active review (and is claimed next, as any review is).
    bool prepareRetryAfterConfirmedNotCreated(const ContentActionPreparedReview& original, const ContentActionPreparedReview& retry);

    const std::optional<ContentActionPreparedReview>& activeReview() const { return m_active; }

private:
    bool matchesActive(const ContentActionPreparedReview& review, const QString& fingerprint) const;

    std::optional<ContentActionPreparedReview> m_active;
    QString m_activeFingerprint;
    QSet<QUuid> m_claimedReviewIDs;
    QSet<QString> m_claimedFingerprints;
};

} // namespace venkal
