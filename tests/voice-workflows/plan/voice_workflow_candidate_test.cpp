#include "voice-workflows/plan/voice_workflow_candidate.h"

#include "tests/voice-workflows/plan/plan_test_json.h"

namespace venkal {
namespace {

using plan_test::json;
using plan_test::object;
using K = JsonDecodingError::Kind;

QJsonObject candidateObject()
{
    return object("{'server_id':'S','server_name':'Notion','tool_name':'notion.create_page','display_name':'Notion',"
                  "'score':0.75,'reason':'named','safety_policy':'workspace_create','requires_confirmation':false,"
                  "'arguments':{'title':'Plan'}}");
}

TEST(VoiceWorkflowCandidate, OptionalKeysStayAbsentAndRoundTrip)
{
    QJsonObject source = candidateObject();
    source.insert("confirmation_reasons", QJsonValue::Null);
    source.insert("unknown_key", 3);
    const auto candidate = VoiceWorkflowCandidate::decode(source);
    ASSERT_TRUE(candidate);
    EXPECT_FALSE(candidate->confirmationReasons.has_value());
    EXPECT_FALSE(candidate->fieldSources.has_value());
    const QJsonObject encoded = plan_test::reread(candidate->encode()).toObject();
    EXPECT_FALSE(encoded.contains("confirmation_reasons"));
    EXPECT_FALSE(encoded.contains("unknown_key"));
    EXPECT_EQ(encoded.keys().size(), 9);
    EXPECT_EQ(*VoiceWorkflowCandidate::decode(encoded), *candidate);

    source.insert("confirmation_reasons", QJsonArray { "ambiguous_destination" });
    source.insert("action_mode", "clean_up");
    source.insert("canonical_text_payload", QJsonObject {});
    const auto full = VoiceWorkflowCandidate::decode(source);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->canonicalTextPayload, (QMap<QString, QString> {}));
    EXPECT_EQ(*VoiceWorkflowCandidate::decode(plan_test::reread(full->encode())), *full);
    EXPECT_NE(qHash(*full), qHash(*candidate));
}

TEST(VoiceWorkflowCandidate, RequiredKeysAndStrictVocabulariesFail)
{
    struct Case {
        const char* key;
        QJsonValue value; // Undefined: the key removed
        K kind;
    };
    const Case cases[] = {
        { "score", QJsonValue::Undefined, K::keyNotFound },
        { "score", QJsonValue::Null, K::valueNotFound },
        { "score", "0.5", K::typeMismatch },
        { "safety_policy", "unsafe", K::dataCorrupted },
        { "action_mode", "Clean_up", K::dataCorrupted },
        { "arguments", QJsonObject { { "title", 3 } }, K::typeMismatch },
    };
    for (const Case& c : cases) {
        QJsonObject source = candidateObject();
        if (c.value.isUndefined())
            source.remove(c.key);
        else
            source.insert(c.key, c.value);
        const auto decoded = VoiceWorkflowCandidate::decode(source, "steps[0].route_candidates[1]");
        ASSERT_FALSE(decoded) << c.key;
        EXPECT_EQ(decoded.error().kind, c.kind) << c.key;
        EXPECT_TRUE(decoded.error().codingPath.startsWith(QStringLiteral("steps[0].route_candidates[1].") + c.key)) << c.key;
    }
}

TEST(VoiceWorkflowCandidate, IdentityAuthoritativeTextAndTopicPreview)
{
    VoiceWorkflowCandidate c;
    c.toolName = "B";
    EXPECT_EQ(c.id(), "::B");
    c.serverID = " A";
    EXPECT_EQ(c.id(), " A::B");

    EXPECT_FALSE(c.hasAuthoritativeAIText("title"));
    c.fieldSources = QMap<QString, QString> { { "title", "ai_text_authoritative" }, { "content", "AI_TEXT_AUTHORITATIVE" } };
    EXPECT_TRUE(c.hasAuthoritativeAIText("title"));
    EXPECT_FALSE(c.hasAuthoritativeAIText("content"));
    EXPECT_FALSE(c.hasAuthoritativeAIText("body"));

    EXPECT_EQ(c.homeWorkflowTopicPreview(), std::nullopt);
    c.arguments = { { "title", "   " }, { "subject", "  Quarterly review \n" }, { "message", "hi" } };
    EXPECT_EQ(c.homeWorkflowTopicPreview(), "Quarterly review");
    c.arguments = { { "message", " hello " } };
    c.contentPreview = "  ";
    EXPECT_EQ(c.homeWorkflowTopicPreview(), "hello");
    c.contentPreview = " the preview ";
    EXPECT_EQ(c.homeWorkflowTopicPreview(), "the preview");
}

TEST(VoiceWorkflowCandidate, EqualityCoversEveryField)
{
    const VoiceWorkflowCandidate a = *VoiceWorkflowCandidate::decode(candidateObject());
    VoiceWorkflowCandidate b = a;
    EXPECT_EQ(a, b);
    b.score = 0.7501;
    EXPECT_NE(a, b);
}

} // namespace
} // namespace venkal
