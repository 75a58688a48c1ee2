#include "voice-commands/models/preview/voice_command_app_candidate.h"

#include "tests/voice-commands/models/voice_command_test_json.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using voice_command_test::failure;
using voice_command_test::jsonObject;
using voice_command_test::jsonValue;

const QByteArray candidateJson = R"({"profile_id":"notes-default","connector_id":"apple_notes","display_name_key":"apple_notes","connector_kind":"apple_notes","schema_fingerprint":"f","tool_name":"notes.create","capability_revision":"r7","destination_revision":"d1","execution_location":"macos","read_tool_name":"notes.read","object_id_path":"id","read_object_id_argument":"id","verified_fields":["title"],"success_evidence":"readback","routing_source":"default"})";

TEST(VoiceCommandAppCandidate, IdentityJoinsItsPartsUnescaped)
{
    auto decoded = VoiceCommandAppCandidate::decode(jsonValue(candidateJson), {});
    ASSERT_TRUE(decoded) << failure(decoded).toStdString();
    EXPECT_EQ(decoded->id(), "notes-default:::r7");
    EXPECT_EQ(decoded->encode().toJson(), candidateJson);

    VoiceCommandAppCandidate other = *decoded;
    other.connectorInstanceID = "i";
    other.targetToken = "t";
    EXPECT_EQ(other.id(), "notes-default:i:t:r7");
    VoiceCommandAppCandidate tool = *decoded;
    tool.toolName = "notes.append";
    EXPECT_EQ(tool.id(), decoded->id());
    EXPECT_NE(tool, *decoded);
    // A colon inside a part is not escaped, so these two collide.
    VoiceCommandAppCandidate a = *decoded, b = *decoded;
    a.profileID = "a:b";
    a.connectorInstanceID = "c";
    b.profileID = "a";
    b.connectorInstanceID = "b:c";
    EXPECT_EQ(a.id(), b.id());
}

TEST(VoiceCommandAppCandidate, OptionalKeysMayBeNullAndConnectorKindsKeepTheirLegacyName)
{
    QJsonObject object = jsonObject(candidateJson);
    object.insert("target_token", QJsonValue::Null);
    object.insert("unknown", 5);
    object.insert("connector_kind", "flomo_webhook");
    const auto decoded = VoiceCommandAppCandidate::decode(object, {});
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->targetToken);
    EXPECT_EQ(decoded->connectorKind, VoiceWorkflowConnectorKind::flomoMCP);
    EXPECT_FALSE(decoded->encode().keys().contains("target_token"));
    EXPECT_TRUE(decoded->encode().toJson().contains(R"("connector_kind":"flomo_mcp")"));

    object.insert("connector_kind", "carrier_pigeon");
    EXPECT_EQ(failure(VoiceCommandAppCandidate::decode(object, QStringLiteral("c"))), "c.connector_kind: Unsupported connector kind: carrier_pigeon");
    object = jsonObject(candidateJson);
    object.remove("routing_source");
    EXPECT_EQ(failure(VoiceCommandAppCandidate::decode(object, QStringLiteral("c"))), "c.routing_source: No value associated with this key");
}

TEST(VoiceCommandRequestedSelection, ExactlyFourKeysWithinTheirBounds)
{
    const QString unexpected = "s: Unexpected requested selection fields.";
    const QString identity = "s: Invalid requested selection identity.";
    const auto selection = [](const QString& profile, const QString& instance, const QString& token, const QString& extra = {}) {
        return ("{\"profile_id\":\"" + profile + "\",\"connector_id\":\"c\"," + instance + "\"target_token\":\"" + token + "\"" + extra + "}").toUtf8();
    };
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5"); // two scalars
    const struct {
        QByteArray json;
        QString failure;
    } cases[] = {
        { selection("p", "\"connector_instance_id\":null,", "t"), "ok" },
        { selection("p", "\"connector_instance_id\":\"i\",", "t"), "ok" },
        { selection("p", "", "t"), unexpected },
        { selection("p", "\"connector_instance_id\":null,", "t", ",\"extra\":null"), unexpected },
        { selection("p", "\"connector_instance_id\":null,", QString(256, 't')), "ok" },
        { selection("p", "\"connector_instance_id\":null,", QString(257, 't')), identity },
        { selection("p", "\"connector_instance_id\":null,", flag.repeated(128)), "ok" },
        { selection("p", "\"connector_instance_id\":null,", flag.repeated(128) + "x"), identity },
        { selection(QString(128, 'p'), "\"connector_instance_id\":null,", "t"), "ok" },
        { selection(QString(129, 'p'), "\"connector_instance_id\":null,", "t"), identity },
        { selection("p", "\"connector_instance_id\":null,", ""), identity },
        { selection("p", "\"connector_instance_id\":\"\",", "t"), identity },
        { selection("p", "\"connector_instance_id\":5,", "t"), "s.connector_instance_id: Expected to decode String but found another type" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(VoiceCommandRequestedSelection::decode(jsonValue(c.json), QStringLiteral("s"))), c.failure) << c.json.left(120).constData();

    const QByteArray withNull = selection("p", "\"connector_instance_id\":null,", "t");
    EXPECT_EQ(VoiceCommandRequestedSelection::decode(jsonValue(withNull), {})->encode().toJson(), withNull);
}

TEST(VoiceCommandFieldEditBaseline, OnlyTheSourceValueKeyAndNullMeansNoValue)
{
    EXPECT_EQ(failure(VoiceCommandFieldEditBaseline::decode(jsonValue("{}"), QStringLiteral("b"))), "b: Invalid field edit baseline.");
    EXPECT_EQ(failure(VoiceCommandFieldEditBaseline::decode(jsonValue(R"({"source_value":null,"x":1})"), QStringLiteral("b"))),
        "b: Invalid field edit baseline.");
    const auto none = VoiceCommandFieldEditBaseline::decode(jsonValue(R"({"source_value":null})"), {});
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->sourceValue);
    EXPECT_EQ(none->encode().toJson(), R"({"source_value":null})");
    const QByteArray text = R"({"source_value":{"type":"text","text":"a"}})";
    EXPECT_EQ(VoiceCommandFieldEditBaseline::decode(jsonValue(text), {})->encode().toJson(), text);
}

} // namespace
} // namespace venkal
