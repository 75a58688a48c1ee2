#include "voice-commands/models/confirmation/voice_command_request_correction.h"

#include "tests/voice-commands/models/voice_command_plan_fixture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_test;

const QByteArray receiptJson = R"({"key_id":"k","base_digest":"b","candidate_digest":"c","client_mutation_id":"m","account_scope_digest":"a","environment":"live","issued_at":5,"expires_at":1,"signature":""})";

TEST(VoiceCommandPendingRequestCorrection, RoundTripsWithItsKeysAndValidatesItsPlans)
{
    const VoiceCommandPreviewPlan plan = VoiceCommandPreviewPlan::decode(QJsonDocument(planJson()).toJson()).value();
    // An expired receipt with an empty signature is the backend's to judge, not the client's.
    const auto receipt = VoiceCommandRequestCorrectionReceipt::decode(jsonValue(receiptJson));
    ASSERT_TRUE(receipt) << failure(receipt).toStdString();
    const VoiceCommandPendingRequestCorrection pending { plan, { plan, *receipt },
        { { VoiceCommandPreviewOperation::removeOutcome, "o2", {}, {}, {}, {}, {} } } };
    const OrderedJsonObject written = pending.encode();
    EXPECT_EQ(written.keys(), (QStringList { "basePlan", "prepared", "retainedMutations" }));
    EXPECT_EQ(pending.prepared.encode().keys(), (QStringList { "candidate", "receipt" }));
    EXPECT_EQ(pending.prepared.receipt.encode().toJson(), receiptJson);
    const auto decoded = VoiceCommandPendingRequestCorrection::decode(jsonValue(written.toJson()));
    ASSERT_TRUE(decoded) << failure(decoded).toStdString();
    EXPECT_EQ(*decoded, pending);

    VoiceCommandPendingRequestCorrection signedOtherwise = pending;
    signedOtherwise.prepared.receipt.signature = "s";
    EXPECT_NE(signedOtherwise, pending);

    QJsonObject prepared = jsonObject(pending.prepared.encode().toJson());
    QJsonObject candidate = prepared.value("candidate").toObject();
    candidate.insert("contract", "venkal.voice-command.preview.v2");
    prepared.insert("candidate", candidate);
    EXPECT_EQ(failure(VoiceCommandPreparedRequestCorrection::decode(prepared)), "candidate.contract: Wrong preview contract.");

    QJsonObject receiptObject = jsonObject(receiptJson);
    receiptObject.insert("extra", 1);
    EXPECT_TRUE(VoiceCommandRequestCorrectionReceipt::decode(receiptObject));
    receiptObject.remove("signature");
    EXPECT_EQ(failure(VoiceCommandRequestCorrectionReceipt::decode(receiptObject)), "signature: No value associated with this key");
}

} // namespace
} // namespace venkal
