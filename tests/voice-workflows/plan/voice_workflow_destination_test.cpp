#include "voice-workflows/plan/voice_workflow_destination.h"

#include "tests/voice-workflows/plan/plan_test_json.h"

namespace venkal {
namespace {

using plan_test::object;
using K = JsonDecodingError::Kind;

QJsonObject bindingObject()
{
    return object("{'state':'bound','authority':'user_selection','candidate_id':'c1','server_id':'notion',"
                  "'tool_name':'notion.create_page','operation_kind':'','evidence_ids':[],'catalog_fingerprint':'fp',"
                  "'plan_version':2,'binding_token':'tok','locked':true,'reason_code':'chosen'}");
}

QJsonObject evidenceObject()
{
    return object("{'id':'e1','source':'cloud_transcript','explicitness':'explicit','polarity':'requested',"
                  "'match_kind':'canonical_exact','provider_id':'notion','operation_kind':'create_page',"
                  "'agreement':'single_source','binding_eligible':true,'reason_code':'named'}");
}

TEST(VoiceWorkflowDestinationBinding, LockedExactRouteNeedsEveryPartNonBlank)
{
    ASSERT_TRUE(VoiceWorkflowDestinationBinding::decode(bindingObject())->hasLockedExactRoute());
    struct Case {
        const char* key;
        QJsonValue value; // Undefined: the key removed
    };
    const Case failing[] = {
        { "authority", "none" }, { "authority", "unknown" }, { "authority", "voice" }, { "state", "ambiguous" },
        { "locked", false }, { "binding_token", QJsonValue::Undefined }, { "binding_token", "" },
        { "binding_token", "   " }, { "candidate_id", "\n" }, { "server_id", QJsonValue::Null }, { "tool_name", " " },
        { "catalog_fingerprint", "  " },
    };
    for (const Case& c : failing) {
        QJsonObject source = bindingObject();
        if (c.value.isUndefined())
            source.remove(c.key);
        else
            source.insert(c.key, c.value);
        const auto binding = VoiceWorkflowDestinationBinding::decode(source);
        ASSERT_TRUE(binding) << c.key;
        EXPECT_FALSE(binding->hasLockedExactRoute()) << c.key;
    }
}

TEST(VoiceWorkflowDestinationBinding, DecodingKindsAndAbsentOptionalsOnEncoding)
{
    QJsonObject source = bindingObject();
    source.insert("locked", "true");
    EXPECT_EQ(VoiceWorkflowDestinationBinding::decode(source, "b").error().kind, K::typeMismatch);
    source = bindingObject();
    source.insert("request_id", QJsonValue::Null);
    EXPECT_FALSE(VoiceWorkflowDestinationBinding::decode(source)->requestID.has_value());
    source.remove("plan_version");
    EXPECT_EQ(VoiceWorkflowDestinationBinding::decode(source).error().kind, K::keyNotFound);
    source.insert("plan_version", 2.5);
    EXPECT_FALSE(VoiceWorkflowDestinationBinding::decode(source));
    source.insert("plan_version", 2.0);
    EXPECT_EQ(VoiceWorkflowDestinationBinding::decode(source)->planVersion, 2);

    source = bindingObject();
    for (const char* key : { "candidate_id", "server_id", "tool_name", "binding_token" })
        source.remove(key);
    const auto sparse = VoiceWorkflowDestinationBinding::decode(source);
    ASSERT_TRUE(sparse);
    const OrderedJsonObject encoded = sparse->encode();
    EXPECT_EQ(encoded.keys(), (QStringList { "state", "authority", "operation_kind", "evidence_ids", "catalog_fingerprint",
                                  "plan_version", "locked", "reason_code" }));
    EXPECT_EQ(*VoiceWorkflowDestinationBinding::decode(plan_test::reread(encoded)), *sparse);
}

TEST(VoiceWorkflowDestinationEvidence, UnknownWordsAreUnknownButOtherTypesFail)
{
    QJsonObject source = evidenceObject();
    source.insert("source", "voice");
    const auto lenient = VoiceWorkflowDestinationEvidence::decode(source);
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->source, VoiceWorkflowDestinationEvidenceSource::unknown);
    EXPECT_EQ(plan_test::reread(lenient->encode()).toObject().value("source"), "unknown");

    struct Case {
        const char* key;
        QJsonValue value;
        K kind;
    };
    const Case failing[] = {
        { "source", 3, K::typeMismatch },
        { "agreement", true, K::typeMismatch },
        { "polarity", QJsonValue::Null, K::valueNotFound },
        { "reason_code", QJsonValue::Undefined, K::keyNotFound },
        { "asr_confidence", "high", K::typeMismatch },
    };
    for (const Case& c : failing) {
        QJsonObject broken = evidenceObject();
        if (c.value.isUndefined())
            broken.remove(c.key);
        else
            broken.insert(c.key, c.value);
        const auto decoded = VoiceWorkflowDestinationEvidence::decode(broken, "e");
        ASSERT_FALSE(decoded) << c.key;
        EXPECT_EQ(decoded.error().kind, c.kind) << c.key;
        EXPECT_EQ(decoded.error().codingPath, QStringLiteral("e.") + c.key);
    }
}

TEST(VoiceWorkflowDestinationEvidence, RoundTripsAndComparesEveryField)
{
    QJsonObject source = evidenceObject();
    source.insert("semantic_confidence", 0.5);
    const auto evidence = VoiceWorkflowDestinationEvidence::decode(source);
    ASSERT_TRUE(evidence);
    EXPECT_EQ(*VoiceWorkflowDestinationEvidence::decode(plan_test::reread(evidence->encode())), *evidence);
    VoiceWorkflowDestinationEvidence other = *evidence;
    other.semanticConfidence.reset();
    EXPECT_NE(other, *evidence);
}

} // namespace
} // namespace venkal
