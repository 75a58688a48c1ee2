#include "voice-commands/models/confirmation/voice_command_preview_mutation.h"

#include "tests/voice-commands/models/voice_command_plan_fixture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_test;

TEST(VoiceCommandPreviewMutation, FourKeysAreWrittenNullAndTheInstanceIsLeftOut)
{
    const VoiceCommandPreviewMutation remove { VoiceCommandPreviewOperation::removeOutcome, "o1", {}, {}, {}, {}, {} };
    const QByteArray written = remove.encode().toJson();
    EXPECT_EQ(written, R"({"operation":"remove_outcome","outcome_id":"o1","field_name":null,"value":null,"connector_id":null,"target_token":null})");
    EXPECT_EQ(VoiceCommandPreviewMutation::decode(jsonValue(written), {}).value(), remove);

    const VoiceCommandPreviewMutation select { VoiceCommandPreviewOperation::selectApp, "o1", {}, {}, "notion", "db-1", "inst" };
    EXPECT_EQ(VoiceCommandPreviewMutation::decode(jsonValue(select.encode().toJson()), {}).value(), select);
    EXPECT_TRUE(select.encode().toJson().endsWith(R"("connector_instance_id":"inst"})"));

    const auto bare = VoiceCommandPreviewMutation::decode(jsonValue(R"({"operation":"set_field","outcome_id":"o1"})"), {});
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->fieldName);
    EXPECT_FALSE(bare->value);
    for (const char* operation : { "rename", "SET_FIELD" })
        EXPECT_EQ(failure(VoiceCommandPreviewMutation::decode(
                      QJsonObject { { "operation", operation }, { "outcome_id", "o" } }, QStringLiteral("m"))),
            "m.operation: Cannot initialize from invalid String value")
            << operation;
}

TEST(VoiceCommandPreviewPatch, WritesOnlyThePresentKeysAndNeverNull)
{
    VoiceCommandPreviewPatch patch;
    patch.planID = "plan-1";
    patch.baseVersion = 3;
    patch.operation = VoiceCommandPreviewOperation::setField;
    patch.outcomeID = "o1";
    patch.fieldName = "title";
    patch.value = VoiceCommandFieldValue { VoiceCommandFieldValue::Text { "Rent" } };
    patch.clientMutationID = "m-1";
    EXPECT_EQ(patch.encode().toJson(),
        R"({"plan_id":"plan-1","base_version":3,"operation":"set_field","outcome_id":"o1","field_name":"title","value":{"type":"text","text":"Rent"},"client_mutation_id":"m-1"})");
}

TEST(VoiceCommandConfirmPreviewRequest, KeepsItsCamelCaseKeysAndTheOrderOfItsEdits)
{
    const auto plan = VoiceCommandPreviewPlan::decode(QJsonDocument(planJson()).toJson());
    ASSERT_TRUE(plan);
    const VoiceCommandPreviewMutation first { VoiceCommandPreviewOperation::removeOutcome, "o1", {}, {}, {}, {}, {} };
    const VoiceCommandPreviewMutation second { VoiceCommandPreviewOperation::removeAttention, "a1", {}, {}, {}, {}, {} };
    const VoiceCommandConfirmPreviewRequest empty { *plan, 3, "c-1", {} };
    const QByteArray written = empty.encode().toJson();
    EXPECT_TRUE(written.startsWith(R"({"basePlan":{"contract":)"));
    EXPECT_TRUE(written.endsWith(R"(,"baseVersion":3,"clientMutationID":"c-1","mutations":[]})"));
    EXPECT_EQ(VoiceCommandConfirmPreviewRequest::decode(jsonValue(written)).value(), empty);

    const VoiceCommandConfirmPreviewRequest ordered { *plan, 3, "c-1", { first, second } };
    EXPECT_EQ(VoiceCommandConfirmPreviewRequest::decode(jsonValue(ordered.encode().toJson())).value(), ordered);
    EXPECT_NE(ordered, (VoiceCommandConfirmPreviewRequest { *plan, 3, "c-1", { second, first } }));

    QJsonObject json = jsonObject(written);
    json.remove("mutations");
    EXPECT_EQ(failure(VoiceCommandConfirmPreviewRequest::decode(json)), "mutations: No value associated with this key");
    json = jsonObject(written);
    json.insert("base_plan", json.take("basePlan"));
    EXPECT_EQ(failure(VoiceCommandConfirmPreviewRequest::decode(json)), "basePlan: No value associated with this key");
    json = jsonObject(written);
    QJsonObject base = json.value("basePlan").toObject();
    base.insert("version", 0);
    json.insert("basePlan", base);
    EXPECT_EQ(failure(VoiceCommandConfirmPreviewRequest::decode(json)), "basePlan.version: Version must be positive.");
}

} // namespace
} // namespace venkal
