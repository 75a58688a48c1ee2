#include "voice-commands/models/effects/voice_command_effect_receipt.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

using namespace venkal;

namespace {

using State = VoiceCommandEffectState;
using Aggregate = VoiceCommandAggregateEffectState;

VoiceCommandEffectReceipt receiptIn(State state, const QString& key = QStringLiteral("effect-1"))
{
    return { key, QStringLiteral("outcome-1"), state, VoiceCommandAdapterFactCode::accepted, std::nullopt,
        QStringLiteral("provider_accepted"), 1, false, QStringLiteral("2026-12-19T18:00:00Z") };
}

QJsonObject objectOf(const OrderedJsonObject& encoded)
{
    return QJsonDocument::fromJson(encoded.toJson()).object();
}

} // namespace

TEST(VoiceCommandEffectReceiptTest, ReceiptRoundTripsAndWritesNoNullReference)
{
    VoiceCommandEffectReceipt receipt = receiptIn(State::accepted);
    const QJsonObject object = objectOf(receipt.encode());
    EXPECT_FALSE(object.contains(QStringLiteral("provider_object_reference")));
    EXPECT_EQ(object.value(QStringLiteral("state")).toString(), QStringLiteral("accepted"));
    EXPECT_EQ(object.value(QStringLiteral("attempt")).toInteger(), 1);
    auto decoded = VoiceCommandEffectReceipt::decode(object);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, receipt);

    receipt.providerObjectReference = QStringLiteral("note-42");
    receipt.state = State::failedBeforeWrite;
    receipt.attempt = 3;
    decoded = VoiceCommandEffectReceipt::decode(objectOf(receipt.encode()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, receipt);
    EXPECT_EQ(objectOf(receipt.encode()).value(QStringLiteral("state")).toString(), QStringLiteral("failed_before_write"));

    // A null reference reads as none; unknown keys are ignored.
    QJsonObject withNull = objectOf(receiptIn(State::created).encode());
    withNull.insert(QStringLiteral("provider_object_reference"), QJsonValue::Null);
    withNull.insert(QStringLiteral("later_field"), 7);
    decoded = VoiceCommandEffectReceipt::decode(withNull);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, receiptIn(State::created));

    // A refusal's reason is written only when there is one, and a receipt stored before reasons
    // were kept reads as one without.
    EXPECT_FALSE(objectOf(receiptIn(State::failedBeforeWrite).encode()).contains(QStringLiteral("failure_reason")));
    VoiceCommandEffectReceipt refused = receiptIn(State::failedBeforeWrite);
    refused.failureReason = QStringLiteral("drafts_folder_is_a_link");
    const QJsonObject refusedObject = objectOf(refused.encode());
    EXPECT_EQ(refusedObject.value(QStringLiteral("failure_reason")).toString(), QStringLiteral("drafts_folder_is_a_link"));
    decoded = VoiceCommandEffectReceipt::decode(refusedObject);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, refused);
    QJsonObject older = refusedObject;
    older.remove(QStringLiteral("failure_reason"));
    decoded = VoiceCommandEffectReceipt::decode(older);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->failureReason, std::nullopt);
    EXPECT_NE(*decoded, refused) << "the reason is part of what a ledger compares";
}

// The ledgers write receipts directly; their bytes are the object's, so stored files and digests
// do not depend on which writer made them.
TEST(VoiceCommandEffectReceiptTest, TheDirectWriterWritesTheObjectsBytes)
{
    VoiceCommandEffectReceipt quoted = receiptIn(State::outcomeUnknown, QStringLiteral("key \"with\" \\ and \n"));
    quoted.providerObjectReference = QStringLiteral("note/ü/€/😀");
    quoted.attempt = std::numeric_limits<qint64>::max();
    quoted.retryAllowed = true;
    VoiceCommandEffectReceipt control = receiptIn(State::cancelled);
    control.evidenceKind = QString(QChar(0x01)) + QChar(0x7f) + QChar(0xd800);
    control.attempt = -1;
    VoiceCommandEffectReceipt refused = receiptIn(State::failedBeforeWrite);
    refused.failureReason = QStringLiteral("reason \"quoted\" ü");
    for (const VoiceCommandEffectReceipt& receipt : { receiptIn(State::prepared), quoted, control, refused }) {
        QByteArray direct = "prefix";
        receipt.appendJson(direct);
        EXPECT_EQ(direct, "prefix" + receipt.encode().toJson()) << receipt.effectKey.toStdString();
    }
}

// The title the app gave a created item is kept only when there is one, read back as written, by
// both writers alike; a receipt stored before titles were kept reads as one without, and a title
// of the wrong type refuses the receipt as every other mistyped field does.
TEST(VoiceCommandEffectReceiptTest, TheTitleTheAppGaveIsKeptOnlyWhenNamedAndOlderReceiptsReadWithout)
{
    EXPECT_FALSE(objectOf(receiptIn(State::created).encode()).contains(QStringLiteral("provider_title")));
    VoiceCommandEffectReceipt titled = receiptIn(State::created);
    titled.providerTitle = QStringLiteral("Réunion : \"ordre\" du jour (2) 👋🏽");
    const QJsonObject object = objectOf(titled.encode());
    EXPECT_EQ(object.value(QStringLiteral("provider_title")).toString(), *titled.providerTitle);
    auto decoded = VoiceCommandEffectReceipt::decode(object);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, titled);
    QByteArray direct;
    titled.appendJson(direct);
    EXPECT_EQ(direct, titled.encode().toJson());

    QJsonObject older = object;
    older.remove(QStringLiteral("provider_title"));
    decoded = VoiceCommandEffectReceipt::decode(older);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->providerTitle, std::nullopt);
    EXPECT_NE(*decoded, titled) << "the title is part of what a ledger compares";

    QJsonObject mistyped = object;
    mistyped.insert(QStringLiteral("provider_title"), 5);
    EXPECT_FALSE(VoiceCommandEffectReceipt::decode(mistyped));
}

TEST(VoiceCommandEffectReceiptTest, ReceiptRefusesOutOfVocabularyAndMissingOrMistypedFields)
{
    const QJsonObject good = objectOf(receiptIn(State::created).encode());
    const struct {
        const char* key;
        QJsonValue value; // undefined removes the key
    } cases[] = {
        { "state", QStringLiteral("completed") }, // an aggregate value, not a receipt state
        { "adapter_fact", QStringLiteral("created") },
        { "state", QStringLiteral("Created") },
        { "attempt", QStringLiteral("1") },
        { "retry_allowed", 0 },
        { "updated_at", QJsonValue::Null },
        { "effect_key", QJsonValue::Undefined },
        { "evidence_kind", QJsonValue::Undefined },
        { "provider_object_reference", 5 },
        { "failure_reason", 5 },
    };
    for (const auto& entry : cases) {
        QJsonObject bad = good;
        if (entry.value.isUndefined())
            bad.remove(QLatin1String(entry.key));
        else
            bad.insert(QLatin1String(entry.key), entry.value);
        EXPECT_FALSE(VoiceCommandEffectReceipt::decode(bad)) << entry.key;
    }
}

TEST(VoiceCommandEffectReceiptTest, ReceiptsThatDifferOnlyInTheirTimeAreNotEqual)
{
    VoiceCommandEffectReceipt later = receiptIn(State::accepted);
    later.updatedAt = QStringLiteral("2026-12-19T18:00:01Z");
    EXPECT_NE(later, receiptIn(State::accepted));
    EXPECT_NE(qHash(later), qHash(receiptIn(State::accepted)));
}

TEST(VoiceCommandEffectReceiptTest, AggregateFollowsTheFirstMatchingRule)
{
    const struct {
        QList<State> states;
        Aggregate expected;
    } cases[] = {
        { {}, Aggregate::created },
        { { State::created, State::created }, Aggregate::created },
        { { State::created, State::accepted }, Aggregate::completed },
        { { State::created, State::failed }, Aggregate::partial },
        { { State::failed, State::outcomeUnknown }, Aggregate::outcomeUnknown },
        { { State::cancelled, State::failed }, Aggregate::partial },
        { { State::cancelled, State::cancelled }, Aggregate::cancelled },
        { { State::failedBeforeWrite, State::failed }, Aggregate::failed },
        { { State::prepared }, Aggregate::partial },
        { { State::dispatching, State::created }, Aggregate::partial },
        { { State::created, State::outcomeUnknown }, Aggregate::outcomeUnknown },
    };
    for (const auto& entry : cases) {
        QList<VoiceCommandEffectReceipt> receipts;
        for (qsizetype i = 0; i < entry.states.size(); ++i)
            receipts << receiptIn(entry.states.at(i), QStringLiteral("effect-%1").arg(i));
        EXPECT_EQ(voiceCommandAggregateEffectState(receipts), entry.expected) << rawValue(entry.expected).toStdString();
    }
}

TEST(VoiceCommandEffectReceiptTest, ResultRoundTripsInOrderAndAcceptsAnyContract)
{
    const VoiceCommandEffectResult result { VoiceCommandEffectResult::currentContract, QStringLiteral("run-1"),
        QStringLiteral("plan-1"), 4, Aggregate::partial,
        { receiptIn(State::created, QStringLiteral("b")), receiptIn(State::failed, QStringLiteral("a")) } };
    auto decoded = VoiceCommandEffectResult::decode(result.encode().toJson());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, result);

    QJsonObject other = objectOf(result.encode());
    other.insert(QStringLiteral("contract"), QStringLiteral("something.else.v9"));
    other.insert(QStringLiteral("receipts"), QJsonArray());
    decoded = VoiceCommandEffectResult::decode(QJsonDocument(other).toJson());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->contract, QStringLiteral("something.else.v9"));
    EXPECT_TRUE(decoded->receipts.isEmpty());

    // One bad receipt fails the whole result; so does an unknown aggregate.
    QJsonObject badReceipt = objectOf(result.encode());
    QJsonArray receipts = badReceipt.value(QStringLiteral("receipts")).toArray();
    QJsonObject second = receipts.at(1).toObject();
    second.insert(QStringLiteral("state"), QStringLiteral("done"));
    receipts.replace(1, second);
    badReceipt.insert(QStringLiteral("receipts"), receipts);
    EXPECT_FALSE(VoiceCommandEffectResult::decode(QJsonDocument(badReceipt).toJson()));
    QJsonObject badAggregate = objectOf(result.encode());
    badAggregate.insert(QStringLiteral("aggregate_state"), QStringLiteral("prepared"));
    EXPECT_FALSE(VoiceCommandEffectResult::decode(QJsonDocument(badAggregate).toJson()));
}

TEST(VoiceCommandEffectReceiptTest, PlaceholderResultAndTimestampForm)
{
    const auto placeholder = voiceCommandPlaceholderEffectResult(QStringLiteral("run"), QStringLiteral("plan"), 2,
        { { QStringLiteral("k1"), QStringLiteral("o1") }, { QStringLiteral("k2"), QStringLiteral("o2") } });
    EXPECT_EQ(placeholder.aggregateState, Aggregate::partial);
    ASSERT_EQ(placeholder.receipts.size(), 2);
    EXPECT_EQ(placeholder.receipts.at(1),
        (VoiceCommandEffectReceipt { QStringLiteral("k2"), QStringLiteral("o2"), State::prepared,
            VoiceCommandAdapterFactCode::notIssued, std::nullopt, QStringLiteral("not_issued"), 1, false, QString() }));
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1797703200123LL, QTimeZone(3600));
    EXPECT_EQ(voiceCommandEffectTimestamp(instant), QStringLiteral("2026-12-19T18:00:00Z"));
}
