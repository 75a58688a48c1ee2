// The execution gate hands one claim per review and per fingerprint; the legacy markers are read
// and shrunk only.

#include "content-actions/ledger/content_action_unknown_outcome_markers.h"
#include "content-actions/review/content_action_execution_gate.h"

#include "platform/fake/in_memory_user_defaults.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Claim = ContentActionExecutionGate::ClaimResult;

const QDateTime kAt(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
const QUuid kConnector = QUuid::fromString(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));
const QUuid kSource = QUuid::fromString(QStringLiteral("{22222222-2222-4333-8444-555555555555}"));

ContentActionPreparedReview review(const QString& payload = QStringLiteral("Body"), QUuid id = QUuid::createUuid())
{
    return ContentActionPreparedReview::make(id, QStringLiteral("save"), VoiceWorkflowConnectorKind::appleNotes, kConnector,
        kAt, QStringLiteral("Notes"), std::nullopt, payload, std::nullopt, std::nullopt, kSource,
        ContentActionSourceKind::selectedText, ContentActionExecutionScope { QStringLiteral("acct"), kConnector }, kAt);
}

TEST(ContentActionExecutionGate, OneClaimPerReviewAndPerFingerprint)
{
    ContentActionExecutionGate gate;
    const ContentActionPreparedReview first = review();
    EXPECT_EQ(gate.claim(first), Claim::notActive);
    gate.activate(first);
    EXPECT_EQ(gate.claim(first), Claim::claimed);
    EXPECT_EQ(gate.claim(first), Claim::alreadyClaimed);

    // The same write under a new identity, offered while the first holds its claim.
    const ContentActionPreparedReview twin = review();
    ASSERT_EQ(twin.fingerprint(), first.fingerprint());
    gate.activate(twin);
    EXPECT_EQ(gate.claim(twin), Claim::alreadyClaimed);
    // The replaced review can no longer end its claim.
    gate.release(first);
    EXPECT_EQ(gate.claim(twin), Claim::alreadyClaimed);

    // The active review's identifier with another fingerprint is not the active review.
    EXPECT_EQ(gate.claim(review(QStringLiteral("Other"), twin.id)), Claim::notActive);

    const ContentActionPreparedReview invalid = review(QStringLiteral("  "));
    gate.activate(invalid);
    EXPECT_FALSE(gate.activeReview());
    EXPECT_EQ(gate.claim(invalid), Claim::invalid);
}

TEST(ContentActionExecutionGate, ReleaseEndsTheClaimInvalidateKeepsIt)
{
    ContentActionExecutionGate gate;
    const ContentActionPreparedReview failed = review();
    gate.activate(failed);
    ASSERT_EQ(gate.claim(failed), Claim::claimed);
    gate.release(failed);
    EXPECT_FALSE(gate.activeReview());
    gate.activate(failed);
    EXPECT_EQ(gate.claim(failed), Claim::claimed);

    const ContentActionPreparedReview created = review(QStringLiteral("Created"));
    gate.activate(created);
    ASSERT_EQ(gate.claim(created), Claim::claimed);
    gate.invalidate(created);
    EXPECT_FALSE(gate.activeReview());
    const ContentActionPreparedReview again = review(QStringLiteral("Created"));
    gate.activate(again);
    EXPECT_EQ(gate.claim(again), Claim::alreadyClaimed);
    // Release of a review that is not active changes nothing.
    gate.release(created);
    EXPECT_EQ(gate.claim(again), Claim::alreadyClaimed);
}

TEST(ContentActionExecutionGate, ARetryTakesOverTheClaimOnlyOfTheClaimedActiveReviewWithItsFingerprint)
{
    const ContentActionPreparedReview original = review();
    const ContentActionPreparedReview retry = original.retryAttempt(QUuid::createUuid(), kAt.addSecs(5));
    const auto claimedGate = [&original] {
        ContentActionExecutionGate gate;
        gate.activate(original);
        EXPECT_EQ(gate.claim(original), Claim::claimed);
        return gate;
    };
    {
        ContentActionExecutionGate gate = claimedGate();
        EXPECT_FALSE(gate.prepareRetryAfterConfirmedNotCreated(original, original.retryAttempt(original.id, kAt)));
        EXPECT_FALSE(gate.prepareRetryAfterConfirmedNotCreated(original, review(QStringLiteral("Changed"))));
        EXPECT_FALSE(gate.prepareRetryAfterConfirmedNotCreated(original, review(QStringLiteral(" "))));
        gate.activate(review(QStringLiteral("Another")));
        EXPECT_FALSE(gate.prepareRetryAfterConfirmedNotCreated(original, retry));
    }
    {
        ContentActionExecutionGate gate;
        gate.activate(original);
        EXPECT_FALSE(gate.prepareRetryAfterConfirmedNotCreated(original, retry));
    }
    ContentActionExecutionGate gate = claimedGate();
    ASSERT_TRUE(gate.prepareRetryAfterConfirmedNotCreated(original, retry));
    EXPECT_EQ(gate.activeReview(), retry);
    EXPECT_EQ(gate.claim(retry), Claim::claimed);
    EXPECT_EQ(gate.claim(retry), Claim::alreadyClaimed);
}

ContentActionUnknownOutcomeMarker marker(std::optional<QString> account, int startOffset, int version = 1)
{
    return { version, QUuid::createUuid(), std::move(account), kConnector, VoiceWorkflowConnectorKind::notionAPI, kAt,
        QStringLiteral("fp"), std::nullopt, kAt.addSecs(startOffset) };
}

TEST(ContentActionUnknownOutcomeMarkerStore, PendingMarkersOfANamespaceOldestFirstInStoredOrderForEqualTimes)
{
    InMemoryUserDefaults defaults;
    ContentActionUnknownOutcomeMarkerStore store(defaults);
    const auto late = marker(QStringLiteral("acct"), 60), earlyA = marker(QStringLiteral("acct"), 0),
               earlyB = marker(QStringLiteral("acct"), 0), none = marker(std::nullopt, 0),
               newer = marker(QStringLiteral("acct"), -10, 2);
    ContentActionUnknownOutcomeMarker withAgent = marker(QStringLiteral("other"), 0);
    withAgent.agentID = QUuid::createUuid();
    defaults.set(ContentActionUnknownOutcomeMarkerStore::standardStorageKey(),
        ContentActionUnknownOutcomeMarkerStore::encode({ late, earlyA, none, newer, earlyB, withAgent }));

    EXPECT_EQ(store.load(), (QList<ContentActionUnknownOutcomeMarker> { late, earlyA, none, earlyB, withAgent }));
    EXPECT_EQ(store.pending(QStringLiteral("acct")), (QList<ContentActionUnknownOutcomeMarker> { earlyA, earlyB, late }));
    EXPECT_EQ(store.pending(std::nullopt), QList<ContentActionUnknownOutcomeMarker> { none });
    EXPECT_EQ(store.pending(QStringLiteral("other")), QList<ContentActionUnknownOutcomeMarker> { withAgent });

    // Removing writes back what loading kept: the version-2 marker goes with it.
    store.remove(earlyA.runID);
    EXPECT_EQ(store.load(), (QList<ContentActionUnknownOutcomeMarker> { late, none, earlyB, withAgent }));
    EXPECT_EQ(defaults.dataValue(ContentActionUnknownOutcomeMarkerStore::standardStorageKey()),
        ContentActionUnknownOutcomeMarkerStore::encode({ late, none, earlyB, withAgent }));
}

TEST(ContentActionUnknownOutcomeMarkerStore, AnUnreadableValueReadsEmptyAndRemoveReplacesIt)
{
    const QByteArray good = ContentActionUnknownOutcomeMarkerStore::encode({ marker(QStringLiteral("acct"), 0) });
    QByteArray badKind = good;
    badKind.replace("notion_api", "fax");
    const QByteArray cases[] { QByteArray("{\"not\":\"a list\"}"), QByteArray("[{\"version\":1}]"), badKind,
        QByteArray("not json") };
    for (const QByteArray& text : cases) {
        InMemoryUserDefaults defaults;
        ContentActionUnknownOutcomeMarkerStore store(defaults);
        defaults.set(ContentActionUnknownOutcomeMarkerStore::standardStorageKey(), text);
        EXPECT_TRUE(store.load().isEmpty()) << text.toStdString();
        store.remove(QUuid::createUuid());
        EXPECT_EQ(defaults.dataValue(ContentActionUnknownOutcomeMarkerStore::standardStorageKey()), QByteArray("[]"));
    }
    InMemoryUserDefaults empty;
    EXPECT_TRUE(ContentActionUnknownOutcomeMarkerStore(empty).load().isEmpty());
}

} // namespace
} // namespace venkal
