#include "voice-commands/models/v2/voice_command_v2_clarification.h"
#include "voice-commands/models/v2/voice_command_v2_scope_tree.h"

#include "tests/voice-commands/models/voice_command_test_json.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using voice_command_test::failure;
using voice_command_test::jsonObject;
using voice_command_test::jsonValue;

const QByteArray bundleJson = R"({"bundle_id":"b","run_id":"r","plan_revision":2,"items":[{"item_id":"i","outcome_ids":["o1"],"field_name":"due","reason_code":"ambiguous","observed_value_count":2,"candidate_count":0,"rejected_resolution_rules":[],"prompt_key":"p","answer_mode":"single"}],"expires_at":""})";

TEST(VoiceCommandV2ClarificationBundle, MissingOptionsReadAsNoneAndAreWrittenAsAnEmptyList)
{
    const auto bundle = VoiceCommandV2ClarificationBundle::decode(jsonValue(bundleJson));
    ASSERT_TRUE(bundle) << failure(bundle).toStdString();
    EXPECT_TRUE(bundle->items.at(0).options.isEmpty());
    const OrderedJsonObject written = bundle->encode();
    EXPECT_EQ(written.keys(), (QStringList { "bundle_id", "run_id", "plan_revision", "items", "expires_at" }));
    EXPECT_TRUE(written.toJson().contains(R"("answer_mode":"single","options":[]})"));
    EXPECT_EQ(VoiceCommandV2ClarificationBundle::decode(jsonValue(written.toJson())).value(), *bundle);
    EXPECT_EQ(bundle->items.at(0).encode().keys().size(), 10);

    QJsonObject json = jsonObject(bundleJson);
    json.remove("expires_at");
    EXPECT_EQ(failure(VoiceCommandV2ClarificationBundle::decode(json)), "expires_at: No value associated with this key");
    json = jsonObject(bundleJson);
    json.insert("plan_revision", 2.5);
    EXPECT_EQ(failure(VoiceCommandV2ClarificationBundle::decode(json)), "plan_revision: Number does not fit in Int64");

    VoiceCommandV2ClarificationItem one = bundle->items.at(0);
    one.options = { { "a", "1", "A" }, { "b", "2", "B" } };
    VoiceCommandV2ClarificationItem swapped = one;
    std::swap(swapped.options[0], swapped.options[1]);
    EXPECT_NE(one, swapped);
    EXPECT_NE(qHash(one), qHash(swapped));
    EXPECT_EQ(qHash(one), qHash(VoiceCommandV2ClarificationItem(one)));
}

TEST(VoiceCommandV2OverflowSummary, GroupsAreWholeNumbers)
{
    const QByteArray json = R"({"error_code":"too_many","detected_outcome_count":3,"actions":[{"ordinal":1,"action_family":"create","target_kind":"task"}],"suggested_groups":[[1,2],[3]]})";
    const auto summary = VoiceCommandV2OverflowSummary::decode(jsonValue(json));
    ASSERT_TRUE(summary) << failure(summary).toStdString();
    EXPECT_EQ(summary->suggestedGroups, (QList<QList<qint64>> { { 1, 2 }, { 3 } }));
    EXPECT_EQ(summary->encode().toJson(), json);
    QJsonObject broken = jsonObject(json);
    broken.insert("suggested_groups", jsonValue("[[1.5]]"));
    EXPECT_EQ(failure(VoiceCommandV2OverflowSummary::decode(broken)), "suggested_groups[0][0]: Number does not fit in Int64");
}

TEST(VoiceCommandV2ScopeTree, EveryKeyIsRequiredAndClauseOrderCounts)
{
    const auto empty = VoiceCommandV2ScopeTree::decode(jsonValue(R"({"shared_modifiers":[],"outcome_clauses":[]})"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->encode().toJson(), R"({"shared_modifiers":[],"outcome_clauses":[]})");

    const QByteArray json = R"({"shared_modifiers":[{"scope_id":"s","field_name":"due","outcome_ids":["o1","o2"]}],"outcome_clauses":[{"outcome_id":"o1","field_scopes":[{"field_name":"due","source":"shared","scope":"s"}]},{"outcome_id":"o2","field_scopes":[]}]})";
    const auto tree = VoiceCommandV2ScopeTree::decode(jsonValue(json));
    ASSERT_TRUE(tree) << failure(tree).toStdString();
    EXPECT_EQ(tree->encode().toJson(), json);
    VoiceCommandV2ScopeTree reordered = *tree;
    std::swap(reordered.outcomeClauses[0], reordered.outcomeClauses[1]);
    EXPECT_NE(reordered, *tree);
    EXPECT_EQ(qHash(*tree), qHash(VoiceCommandV2ScopeTree(*tree)));

    EXPECT_EQ(failure(VoiceCommandV2ScopeTree::decode(jsonValue(
                  R"({"shared_modifiers":[],"outcome_clauses":[{"outcome_id":"o","field_scopes":[{"field_name":"f","source":"x"}]}]})"))),
        "outcome_clauses[0].field_scopes[0].scope: No value associated with this key");
}

} // namespace
} // namespace venkal
