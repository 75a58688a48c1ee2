#include "voice-commands/models/preview/voice_command_field_value.h"

#include "tests/voice-commands/models/voice_command_test_json.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using voice_command_test::failure;
using voice_command_test::jsonValue;

TEST(VoiceCommandFieldValue, EachTaggedPayloadDecodesToItsCaseAndEncodesToTheSameTwoKeys)
{
    const struct {
        QByteArray json;
        VoiceCommandFieldValue expected;
    } cases[] = {
        { R"({"type":"text","text":"Buy milk"})", { VoiceCommandFieldValue::Text { "Buy milk" } } },
        { R"({"type":"text_list","items":[]})", { VoiceCommandFieldValue::TextList { {} } } },
        { R"({"type":"text_list","items":["a","b"]})", { VoiceCommandFieldValue::TextList { { "a", "b" } } } },
        { R"({"type":"instant","iso8601":"not a date"})", { VoiceCommandFieldValue::Instant { "not a date" } } },
        { R"({"type":"duration_seconds","seconds":3600})", { VoiceCommandFieldValue::DurationSeconds { 3600 } } },
        { R"({"type":"duration_seconds","seconds":1})", { VoiceCommandFieldValue::DurationSeconds { 1 } } },
        { R"({"type":"priority","value":"high"})", { VoiceCommandFieldValue::Priority { "high" } } },
        { R"({"type":"text","text":"x","unknown":1})", { VoiceCommandFieldValue::Text { "x" } } },
    };
    for (const auto& c : cases) {
        const auto decoded = decodeVoiceCommandFieldValue(jsonValue(c.json), QStringLiteral("value"));
        ASSERT_TRUE(decoded) << c.json.constData() << " " << failure(decoded).toStdString();
        EXPECT_EQ(*decoded, c.expected) << c.json.constData();
        const QByteArray encoded = encodeVoiceCommandFieldValue(*decoded).toJson();
        EXPECT_EQ(encodeVoiceCommandFieldValue(c.expected).keys().size(), 2);
        const auto again = decodeVoiceCommandFieldValue(jsonValue(encoded), {});
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, c.expected);
    }
    EXPECT_EQ(encodeVoiceCommandFieldValue({ VoiceCommandFieldValue::DurationSeconds { 3600 } }).toJson(),
        QByteArray(R"({"type":"duration_seconds","seconds":3600})"));
}

TEST(VoiceCommandFieldValue, BrokenTagsAndPayloadsAreRefusedWithTheirMessage)
{
    const struct {
        QByteArray json;
        QString failure;
    } cases[] = {
        { R"({"type":"text","text":"x","value":"y"})", "v.type: Field values require exactly one tagged payload." },
        { R"({"type":"text"})", "v.type: Field values require exactly one tagged payload." },
        { R"({"type":"text","text":"x","items":null})", "v.type: Field values require exactly one tagged payload." },
        { R"({"type":"text","items":["a"]})", "v.type: Unknown field value tag." },
        { R"({"type":"Text","text":"x"})", "v.type: Unknown field value tag." },
        { R"({"type":"duration_seconds","seconds":0})", "v.seconds: Duration must be positive." },
        { R"({"type":"duration_seconds","seconds":-5})", "v.seconds: Duration must be positive." },
        { R"({"type":"duration_seconds","seconds":1.5})", "v.seconds: Number does not fit in Int64" },
        { R"({"type":"duration_seconds","seconds":1e300})", "v.seconds: Number does not fit in Int64" },
        { R"({"type":"duration_seconds","seconds":true})", "v.seconds: Expected to decode Int64 but found another type" },
        { R"({"type":"text","text":null})", "v.text: Expected to decode String but found another type" },
        { R"({"text":"x"})", "v.type: No value associated with this key" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(decodeVoiceCommandFieldValue(jsonValue(c.json), QStringLiteral("v"))), c.failure) << c.json.constData();
}

TEST(VoiceCommandOutcomeValidation, IssuesMustExplainExactlyTheInvalidFields)
{
    const QString ownership = QStringLiteral("v.issues: Invalid validation issue ownership");
    const QString name128(128, QLatin1Char('n'));
    const QString name129(129, QLatin1Char('n'));
    QByteArray sixtyFive = R"({"state":"needs_input","missing_fields":[],"invalid_fields":[)";
    QByteArray issues;
    for (int i = 0; i < 65; ++i) {
        sixtyFive += (i ? ",\"f" : "\"f") + QByteArray::number(i) + "\"";
        issues += (i ? ",{\"field\":\"f" : "{\"field\":\"f") + QByteArray::number(i) + "\",\"source\":\"upstream\"}";
    }
    sixtyFive += "],\"issues\":[" + issues + "]}";
    const struct {
        QByteArray json;
        QString failure;
    } cases[] = {
        { R"({"state":"ready","missing_fields":[],"invalid_fields":["end"],"issues":[{"field":"end","source":"calendar_interval"},{"field":"end","source":"field_value"}]})", "ok" },
        { R"({"state":"ready","missing_fields":[],"invalid_fields":["end","end"],"issues":[{"field":"end","source":"upstream"}]})", "ok" },
        { R"({"state":"ready","missing_fields":[],"invalid_fields":[],"issues":[]})", "ok" },
        { R"({"state":"ready","missing_fields":[],"invalid_fields":["title"],"issues":[]})", ownership },
        { R"({"state":"ready","missing_fields":[],"invalid_fields":["start"],"issues":[{"field":"start","source":"calendar_interval"}]})", ownership },
        { R"({"state":"ready","missing_fields":[],"invalid_fields":["end"],"issues":[{"field":"end","source":"upstream"},{"field":"end","source":"upstream"}]})", ownership },
        { R"({"state":"ready","missing_fields":[],"invalid_fields":["a"],"issues":[{"field":"b","source":"upstream"}]})", ownership },
        { R"({"state":"ready","missing_fields":[],"invalid_fields":[""],"issues":[{"field":"","source":"upstream"}]})", ownership },
        { "{\"state\":\"ready\",\"missing_fields\":[],\"invalid_fields\":[\"" + name128.toUtf8() + "\"],\"issues\":[{\"field\":\"" + name128.toUtf8() + "\",\"source\":\"upstream\"}]}", "ok" },
        { "{\"state\":\"ready\",\"missing_fields\":[],\"invalid_fields\":[\"" + name129.toUtf8() + "\"],\"issues\":[{\"field\":\"" + name129.toUtf8() + "\",\"source\":\"upstream\"}]}", ownership },
        { sixtyFive, ownership },
        { R"({"state":"ready","missing_fields":[],"invalid_fields":[],"issues":null})", "v.issues: Expected to decode Array but found another type" },
        { R"({"state":"done","missing_fields":[],"invalid_fields":[]})", "v.state: Cannot initialize from invalid String value" },
        { R"({"state":"ready","missing_fields":[],"invalid_fields":["x"],"issues":[{"field":"x","source":"elsewhere"}]})", "v.issues[0].source: Cannot initialize from invalid String value" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(VoiceCommandOutcomeValidation::decode(jsonValue(c.json), QStringLiteral("v"))), c.failure)
            << c.json.left(160).constData();
}

TEST(VoiceCommandOutcomeValidation, EffectiveIssuesFallBackToUpstreamAndIssuesSurviveTheRoundTrip)
{
    const auto withoutIssues = VoiceCommandOutcomeValidation::decode(
        jsonValue(R"({"state":"needs_input","missing_fields":["due"],"invalid_fields":["title"]})"), {});
    ASSERT_TRUE(withoutIssues);
    EXPECT_FALSE(withoutIssues->issues);
    EXPECT_EQ(withoutIssues->effectiveIssues(),
        (QList<VoiceCommandValidationIssue> { { "title", VoiceCommandValidationIssue::Source::upstream } }));
    EXPECT_FALSE(withoutIssues->encode().keys().contains("issues"));
    // Absent and empty read differently through effectiveIssues, so both come back as they were.
    for (const QByteArray& json : { QByteArray(R"({"state":"ready","missing_fields":[],"invalid_fields":[]})"),
             QByteArray(R"({"state":"ready","missing_fields":[],"invalid_fields":[],"issues":[]})"),
             QByteArray(R"({"state":"cancelled","missing_fields":["a"],"invalid_fields":["end"],"issues":[{"field":"end","source":"calendar_interval"}]})") }) {
        const auto decoded = VoiceCommandOutcomeValidation::decode(jsonValue(json), {});
        ASSERT_TRUE(decoded) << json.constData();
        const auto again = VoiceCommandOutcomeValidation::decode(jsonValue(decoded->encode().toJson()), {});
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *decoded) << json.constData();
    }
}

TEST(VoiceCommandCanonicalField, DecodesValueOriginAndReferencesAndRefusesAnUnknownOrigin)
{
    const QByteArray json
        = R"({"value":{"type":"text","text":"Rent"},"origin":"user_edit","source_refs":[{"segment_ids":["s1","s2"],"quote":"pay rent","role":"title"}]})";
    const auto field = decodeVoiceCommandCanonicalField(jsonValue(json), {});
    ASSERT_TRUE(field);
    EXPECT_EQ(field->origin, VoiceCommandFieldOrigin::userEdit);
    EXPECT_EQ(field->sourceRefs, (QList<VoiceCommandSourceReference> { { { "s1", "s2" }, "pay rent", "title" } }));
    EXPECT_EQ(encodeVoiceCommandCanonicalField(*field).toJson(), json);
    EXPECT_EQ(failure(decodeVoiceCommandCanonicalField(
                  jsonValue(R"({"value":{"type":"text","text":"x"},"origin":"User_edit","source_refs":[]})"), QStringLiteral("f"))),
        "f.origin: Cannot initialize from invalid String value");
    EXPECT_EQ(rawValue(VoiceCommandOutcomeKind::calendarEvent), "calendar_event");
    EXPECT_EQ(allCases<VoiceCommandOutcomeKind>().size(), 5u);
}

} // namespace
} // namespace venkal
