#include "insertion/writeback/outcome/delivery_receipt.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace venkal;

namespace {

QJsonValue receiptJson(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QByteArray receiptCompact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

DeliveryReceipt confirmedReceipt()
{
    DeliveryReceipt receipt;
    receipt.outcome = DeliveryOutcome::insertedStrong();
    receipt.writeState = DeliveryWriteState::confirmed;
    receipt.writeCount = 1;
    receipt.confirmation = DeliveryConfirmation::strong;
    receipt.destinationAppIdentifier = QStringLiteral("org.example.Editor");
    receipt.stableReason = { DeliveryStableReason::Kind::confirmedStrong, {} };
    receipt.transportState = DeliveryTransportState::effectProvenConsumed;
    return receipt;
}

} // namespace

TEST(DeliveryOutcomeJsonTest, EncodesOneMemberAndRoundTrips)
{
    EXPECT_EQ(receiptCompact(DeliveryOutcome::manualCopyReady().toJson()), QByteArray(R"({"manualCopyReady":{}})"));
    EXPECT_EQ(receiptCompact(DeliveryOutcome::insertedStrong().toJson()), QByteArray(R"({"insertedStrong":{}})"));
    EXPECT_EQ(receiptCompact(DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::protectedInput).toJson()),
        QByteArray(R"({"manualCopyReady":{"reason":"protected_input"}})"));
    const std::vector<DeliveryOutcome> outcomes { DeliveryOutcome::insertedStrong(),
        DeliveryOutcome::insertedSoft(QStringLiteral("weak-7")), DeliveryOutcome::writeUnverified(),
        DeliveryOutcome::manualCopyReady(), DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::writerRejected),
        DeliveryOutcome::outcomeUnknown(), DeliveryOutcome::canceledIgnored() };
    for (const auto& outcome : outcomes) {
        const auto back = DeliveryOutcome::fromJson(outcome.toJson());
        ASSERT_TRUE(back) << receiptCompact(outcome.toJson()).toStdString();
        EXPECT_EQ(*back, outcome);
    }
    // Unknown members inside the case object are ignored; unknown outer members do not count.
    const auto lenient = DeliveryOutcome::fromJson(receiptJson(R"({"outcomeUnknown":{"extra":1},"note":{}})"));
    ASSERT_TRUE(lenient);
    EXPECT_EQ(*lenient, DeliveryOutcome::outcomeUnknown());
}

TEST(DeliveryOutcomeJsonTest, RefusesAnythingButExactlyOneKnownCase)
{
    const QString invalidCount = QStringLiteral("Invalid number of keys found, expected one.");
    for (const char* text : { R"({"insertedStrong":{},"writeUnverified":{}})", R"({"insertedStrongly":{}})", "{}" }) {
        const auto decoded = DeliveryOutcome::fromJson(receiptJson(text));
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.error().description, invalidCount) << text;
    }
    EXPECT_FALSE(DeliveryOutcome::fromJson(receiptJson(R"({"insertedSoft":{}})")));
    EXPECT_FALSE(DeliveryOutcome::fromJson(receiptJson(R"({"manualCopyReady":{"reason":"bogus"}})")));
    EXPECT_FALSE(DeliveryOutcome::fromJson(receiptJson(R"({"canceledIgnored":true})")));
}

TEST(DeliveryReceiptTest, CanonicalTruthCoversEveryOutcomeAndTransport)
{
    using T = DeliveryTransportState;
    const auto soft = DeliveryOutcome::insertedSoft(QStringLiteral("q1"));
    const auto manual = DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::targetConflict);
    const auto unknownPair = std::pair { DeliveryOutcome::outcomeUnknown(), T::effectCommitProvenanceUnknown };
    const std::vector<DeliveryOutcome> outcomes { DeliveryOutcome::insertedStrong(), soft, DeliveryOutcome::writeUnverified(),
        manual, DeliveryOutcome::outcomeUnknown(), DeliveryOutcome::canceledIgnored() };
    const std::vector<T> transports { T::notStarted, T::rejectedBeforeEffect, T::effectCommitted, T::effectProvenConsumed,
        T::effectCommitProvenanceUnknown };
    // expected[outcome][transport]
    const std::vector<std::vector<std::pair<DeliveryOutcome, T>>> expected {
        { unknownPair, unknownPair, { outcomes[0], T::effectProvenConsumed }, { outcomes[0], T::effectProvenConsumed }, unknownPair },
        { unknownPair, unknownPair, { soft, T::effectProvenConsumed }, { soft, T::effectProvenConsumed }, unknownPair },
        { unknownPair, unknownPair, { outcomes[2], T::effectCommitted }, { outcomes[2], T::effectCommitted }, unknownPair },
        { { manual, T::rejectedBeforeEffect }, { manual, T::rejectedBeforeEffect },
            { DeliveryOutcome::writeUnverified(), T::effectCommitted }, { DeliveryOutcome::writeUnverified(), T::effectCommitted },
            unknownPair },
        { unknownPair, unknownPair, { outcomes[4], T::effectCommitted }, { outcomes[4], T::effectCommitted }, unknownPair },
        { { outcomes[5], T::notStarted }, { outcomes[5], T::notStarted },
            { DeliveryOutcome::writeUnverified(), T::effectCommitted }, { DeliveryOutcome::writeUnverified(), T::effectCommitted },
            unknownPair },
    };
    for (size_t o = 0; o < outcomes.size(); ++o) {
        for (size_t t = 0; t < transports.size(); ++t) {
            const auto actual = DeliveryReceipt::canonicalTruth(outcomes[o], transports[t]);
            EXPECT_EQ(actual.first, expected[o][t].first) << "outcome " << o << " transport " << t;
            EXPECT_EQ(actual.second, expected[o][t].second) << "outcome " << o << " transport " << t;
        }
    }
    // The soft identifier survives a committed transport.
    EXPECT_EQ(DeliveryReceipt::canonicalTruth(soft, T::effectCommitted).first.qualificationID, QStringLiteral("q1"));
}

TEST(DeliveryReceiptTest, OnlyAFullyProvenSingleWriteIsAConfirmedInsertion)
{
    EXPECT_TRUE(confirmedReceipt().isConfirmedInsertion());
    DeliveryReceipt soft = confirmedReceipt();
    soft.confirmation = DeliveryConfirmation::qualified;
    EXPECT_TRUE(soft.isConfirmedInsertion());

    const std::map<const char*, std::function<void(DeliveryReceipt&)>> breaks {
        { "write count absent", [](DeliveryReceipt& r) { r.writeCount.reset(); } },
        { "write count 0", [](DeliveryReceipt& r) { r.writeCount = 0; } },
        { "negative signal", [](DeliveryReceipt& r) { r.confirmationNegativeSignals.insert(ConfirmationNegativeSignal::focusChanged); } },
        { "unverified", [](DeliveryReceipt& r) { r.confirmation = DeliveryConfirmation::unverified; } },
        { "committed only", [](DeliveryReceipt& r) { r.transportState = DeliveryTransportState::effectCommitted; } },
        { "no destination", [](DeliveryReceipt& r) { r.destinationAppIdentifier.reset(); } },
        { "issued", [](DeliveryReceipt& r) { r.writeState = DeliveryWriteState::issued; } },
    };
    for (const auto& [name, change] : breaks) {
        DeliveryReceipt receipt = confirmedReceipt();
        change(receipt);
        EXPECT_FALSE(receipt.isConfirmedInsertion()) << name;
    }
}

TEST(WriteObserverActivationStateTest, SplitsIntoTheThreeDiagnosticTexts)
{
    using R = WriteObserverLossReason;
    struct Case {
        WriteObserverActivationState state;
        const char* preparation;
        const char* binding;
        const char* loss;
    };
    const std::vector<Case> cases {
        { WriteObserverActivationState::notRequested(), "not_requested", "not_requested", nullptr },
        { WriteObserverActivationState::prepared(), "prepared", "not_bound", nullptr },
        { WriteObserverActivationState::bound(), "prepared", "bound", nullptr },
        { WriteObserverActivationState::unavailable(R::notAuthorized), "not_authorized", "not_requested", "not_authorized" },
        { WriteObserverActivationState::unavailable(R::preparationUnavailable), "unavailable", "not_requested", "preparation_unavailable" },
        { WriteObserverActivationState::unavailable(R::inputFenceBindingFailed), "prepared", "failed", "input_fence_binding_failed" },
        { WriteObserverActivationState::unavailable(R::revoked), "prepared", "unavailable", "revoked" },
        { WriteObserverActivationState::unavailable(R::expired), "prepared", "unavailable", "expired" },
        { WriteObserverActivationState::unavailable(R::targetInvalidated), "prepared", "unavailable", "target_invalidated" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state.preparationText(), QLatin1String(c.preparation));
        EXPECT_EQ(c.state.bindingText(), QLatin1String(c.binding));
        if (c.loss)
            EXPECT_EQ(c.state.lossReasonText(), QString::fromLatin1(c.loss));
        else
            EXPECT_FALSE(c.state.lossReasonText());
    }
}
