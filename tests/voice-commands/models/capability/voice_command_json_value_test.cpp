#include "voice-commands/models/capability/voice_command_json_value.h"
#include "voice-commands/models/capability/voice_command_outcome_availability.h"

#include "tests/voice-commands/models/voice_command_test_json.h"

#include <QDateTime>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace venkal {
namespace {

using Value = VoiceCommandJSONValue;
using voice_command_test::failure;
using voice_command_test::jsonValue;

TEST(VoiceCommandJSONValue, NumbersStayDoublesAndBooleansStayBooleans)
{
    const struct {
        QByteArray json;
        Value expected;
    } cases[] = {
        { "1", Value::number(1.0) },
        { "1.5", Value::number(1.5) },
        { "true", Value::boolean(true) },
        { "\"1\"", Value::string("1") },
        { "null", Value() },
        { "[]", Value::array({}) },
        { "{}", Value::object({}) },
        { "9007199254740993", Value::number(9007199254740992.0) },
        { R"({"a":[1,true,null]})", Value::object({ { "a", Value::array({ Value::number(1), Value::boolean(true), Value() }) } }) },
    };
    for (const auto& c : cases) {
        const auto decoded = Value::decode(jsonValue(c.json), {});
        ASSERT_TRUE(decoded) << c.json.constData();
        EXPECT_EQ(*decoded, c.expected) << c.json.constData();
        const auto again = Value::decode(QJsonDocument::fromJson("[" + QJsonDocument(QJsonArray { decoded->encode() }).toJson() + "]").array().at(0).toArray().at(0), {});
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, c.expected) << c.json.constData();
    }
    EXPECT_NE(Value::number(1), Value::boolean(true));
    EXPECT_NE(Value::number(NAN), Value::number(NAN));
    EXPECT_EQ(Value::number(3.0).encode(), QJsonValue(3.0));
}

TEST(VoiceCommandJSONValue, AnUntypedTreeConvertsWholeOrNotAtAll)
{
    const QVariant parsed = QJsonDocument::fromJson(R"({"only":[1,true,null]})").toVariant();
    const auto converted = Value::fromJsonObject(parsed);
    ASSERT_TRUE(converted);
    EXPECT_EQ(*converted, Value::object({ { "only", Value::array({ Value::number(1.0), Value::boolean(true), Value() }) } }));
    EXPECT_EQ(converted->objectValue().value("only").arrayValue().at(1).kind(), Value::Kind::boolean);

    const QVariantList withDate { 1, QStringLiteral("x"), QDateTime::currentDateTimeUtc() };
    EXPECT_FALSE(Value::fromJsonObject(withDate));
    EXPECT_FALSE(Value::fromJsonObject(QVariantMap { { "a", QVariantMap { { "b", QByteArray("raw") } } } }));
    // Same entries made in other orders are one object.
    EXPECT_EQ(Value::fromJsonObject(QJsonDocument::fromJson(R"({"a":1,"b":2})").toVariant()),
        Value::fromJsonObject(QJsonDocument::fromJson(R"({"b":2,"a":1})").toVariant()));
}

TEST(VoiceCommandOutcomeAvailability, ActionAndReasonAreAlwaysWrittenAndOptionsOnlyWhenThereAreSome)
{
    const VoiceCommandOutcomeAvailability ready;
    EXPECT_EQ(ready.encode().toJson(), R"({"state":"ready","action":null,"reason":null})");
    const auto stale = VoiceCommandOutcomeAvailability::decode(jsonValue(R"({"state":"stale"})"), {});
    ASSERT_TRUE(stale);
    EXPECT_EQ(*stale, (VoiceCommandOutcomeAvailability { VoiceCommandCapabilityAvailability::stale, {}, {}, {} }));

    const QByteArray withOption
        = R"({"state":"connect_required","recovery_options":[{"connector_id":"notion","connector_instance_id":null,"action":"connect_app"}],"action":"open_settings","reason":"Not connected"})";
    const auto decoded = VoiceCommandOutcomeAvailability::decode(jsonValue(withOption), {});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->action, QStringLiteral("open_settings"));
    EXPECT_FALSE(fromRawValue<VoiceCommandRecoveryAction>(*decoded->action));
    EXPECT_EQ(decoded->encode().toJson(), withOption);

    EXPECT_EQ(failure(VoiceCommandOutcomeAvailability::decode(jsonValue(R"({"state":"offline"})"), QStringLiteral("a"))),
        "a.state: Cannot initialize from invalid String value");
    EXPECT_EQ(failure(VoiceCommandOutcomeAvailability::decode(jsonValue(R"({"state":"ready","action":3})"), QStringLiteral("a"))),
        "a.action: Expected to decode String but found another type");
    EXPECT_FALSE(fromRawValue<VoiceCommandCapabilityAvailability>(u"Ready"));
    EXPECT_FALSE(fromRawValue<VoiceCommandRecoveryAction>(u" reconnect"));
    EXPECT_EQ(allCases<VoiceCommandRecoveryAction>().size(), 8u);
}

} // namespace
} // namespace venkal
