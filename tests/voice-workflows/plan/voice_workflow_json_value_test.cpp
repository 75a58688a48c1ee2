#include "voice-workflows/plan/voice_workflow_json_value.h"

#include "tests/voice-workflows/plan/plan_test_json.h"

#include <QJsonArray>

namespace venkal {
namespace {

using plan_test::json;
using ValueKind = VoiceWorkflowJSONValue::Kind;

TEST(VoiceWorkflowJSONValue, EachJSONKindBecomesItsCase)
{
    struct Case {
        const char* text;
        ValueKind kind;
    };
    // An integral number is an integer however it is written; 2^63 does not fit and stays a double.
    const Case cases[] = {
        { "true", ValueKind::boolean }, { "7", ValueKind::integer }, { "7.5", ValueKind::number }, { "'7'", ValueKind::string },
        { "{}", ValueKind::object }, { "[]", ValueKind::array }, { "null", ValueKind::null }, { "2.0", ValueKind::integer },
        { "2e0", ValueKind::integer }, { "-9223372036854775808", ValueKind::integer }, { "9223372036854775808", ValueKind::number },
        { "1e300", ValueKind::number },
    };
    for (const Case& c : cases) {
        const auto value = VoiceWorkflowJSONValue::decode(json(c.text));
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(value->kind(), c.kind) << c.text;
    }
    EXPECT_EQ(VoiceWorkflowJSONValue::decode(json("true"))->integer(), std::nullopt);
    EXPECT_EQ(VoiceWorkflowJSONValue::decode(json("2.0"))->integer(), 2);
}

TEST(VoiceWorkflowJSONValue, EncodesBackToTheSameValueWithIntegersExact)
{
    const QJsonValue source = json("{'a':[1,2.5,'x',null,true,{}],'big':9007199254740993,'min':-9223372036854775808,"
                                   "'nested':{'k':{'deeper':[[]]}},'unknown_member':'kept'}");
    const auto value = VoiceWorkflowJSONValue::decode(source);
    ASSERT_TRUE(value);
    const QJsonValue encoded = value->encode();
    EXPECT_EQ(encoded, source);
    EXPECT_EQ(encoded.toObject().value("big").toInteger(), 9007199254740993LL);
    EXPECT_EQ(value->object()->value("big").integer(), 9007199254740993LL);
}

TEST(VoiceWorkflowJSONValue, UndefinedIsRefusedWithItsPlace)
{
    const auto value = VoiceWorkflowJSONValue::decode(QJsonValue(QJsonValue::Undefined), "workflow");
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().kind, JsonDecodingError::Kind::dataCorrupted);
    EXPECT_EQ(value.error().codingPath, "workflow");
    EXPECT_EQ(value.error().message, "Unsupported JSON value in Daved Irodedo base plan.");
}

TEST(UnicodeObjectDocument, HostileTextIsADecodingErrorWithItsPlace)
{
    struct Case {
        QByteArray document;
        std::optional<QString> path; // none: the parser's own refusal, at the document
    };
    const Case cases[] = {
        { R"({"a":{"b":["ok","\ud800"]}})", "a.b[1]" },
        { R"({"a":"\udc00x"})", "a" },
        { R"({"k":{"\ud83d":1}})", "k." + QString(QChar(0xd83d)) },
        { "{\"a\":\"\xff\"}", std::nullopt },
        { QByteArray(2000, '[').prepend("{\"a\":") + QByteArray(2000, ']') + "}", std::nullopt },
    };
    for (const Case& c : cases) {
        const auto object = json::readUnicodeObjectDocument(c.document);
        ASSERT_FALSE(object) << c.document.left(40).constData();
        EXPECT_EQ(object.error().kind, JsonDecodingError::Kind::dataCorrupted);
        EXPECT_EQ(object.error().codingPath, c.path.value_or(QString()));
    }
    const auto paired = json::readUnicodeObjectDocument(R"({"a":"\ud83d\ude00"})");
    ASSERT_TRUE(paired);
    EXPECT_EQ(paired->value("a").toString(), QString::fromUtf8("😀"));
}

TEST(JsonDecodingErrorKinds, NullOfARequiredKeyIsValueNotFoundAndNamesItsKind)
{
    const QJsonObject object = plan_test::object("{'present':null}");
    const auto absent = json::readRequiredNonNull(object, "missing", "root", json::readString);
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().kind, JsonDecodingError::Kind::keyNotFound);
    EXPECT_EQ(absent.error().codingPath, "root.missing");
    const auto null = json::readRequiredNonNull(object, "present", "root", json::readString);
    ASSERT_FALSE(null);
    EXPECT_EQ(null.error().kind, JsonDecodingError::Kind::valueNotFound);
    EXPECT_TRUE(null.error().description().startsWith("value not found at root.present"));
}

} // namespace
} // namespace venkal
