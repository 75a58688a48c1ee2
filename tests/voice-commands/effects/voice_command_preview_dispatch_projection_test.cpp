#include "voice-commands/effects/voice_command_preview_dispatch_projection.h"

#include "tests/voice-commands/preview/voice_command_field_value_makers.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_test;

using ConnectorKind = VoiceWorkflowConnectorKind;
namespace projection = VoiceCommandPreviewDispatchProjection;


const std::optional<ConnectorKind> everyKind[] = { std::nullopt, ConnectorKind::flomoMCP, ConnectorKind::obsidianVault,
    ConnectorKind::appleReminders, ConnectorKind::notionAPI, ConnectorKind::todoistAPI };

std::optional<QString> capabilityRefused(const Result<QMap<QString, QString>, projection::ArgumentsError>& result)
{
    if (result)
        return std::nullopt;
    const auto* error = std::get_if<MCPClientManagerError>(&result.error());
    if (!error || error->errorCase() != MCPClientManagerError::Case::unsupportedWorkflowCapability)
        return std::nullopt;
    return error->text();
}

bool invalidValue(const Result<QMap<QString, QString>, projection::ArgumentsError>& result)
{
    return !result && std::holds_alternative<projection::Error>(result.error());
}

TEST(VoiceCommandPreviewDispatchProjection, ValuesProjectToTheirTextUnderTheSameNames)
{
    const QMap<QString, VoiceCommandFieldValue> fields {
        { "title", textValue(" Pay rent ") },
        { "tags", listValue({ "a", "b c" }) },
        { "start", instantValue("2026-03-14T09:00:00.123-05:30") },
        { "length", durationValue(1) },
        { "priority", priorityValue("High") },
        { "empty", listValue({}) },
    };
    const auto result = projection::arguments(fields, std::nullopt);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (QMap<QString, QString> { { "title", " Pay rent " }, { "tags", "a, b c" },
                           { "start", "2026-03-14T09:00:00.123-05:30" }, { "length", "1" }, { "priority", "High" },
                           { "empty", "" } }));
    for (const auto& kind : everyKind) {
        const auto none = projection::arguments({}, kind);
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->isEmpty());
    }
}

TEST(VoiceCommandPreviewDispatchProjection, ConnectorsWithoutIndependentTagsRefuseAnyTagsField)
{
    for (ConnectorKind kind : { ConnectorKind::flomoMCP, ConnectorKind::notionAPI }) {
        for (const auto& tags : { listValue({}), textValue("work"), listValue({ "work" }) })
            EXPECT_EQ(capabilityRefused(projection::arguments({ { "tags", tags } }, kind)), "independent_tags");
        const auto plain = projection::arguments({ { "body", textValue("x") } }, kind);
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->value("body"), "x");
        // The tag rule comes before the values are read.
        EXPECT_EQ(capabilityRefused(projection::arguments({ { "tags", listValue({}) }, { "d", durationValue(0) } }, kind)),
            "independent_tags");
    }
}

TEST(VoiceCommandPreviewDispatchProjection, ObsidianTakesOnlyTagListsItAccepts)
{
    const struct {
        const char* what;
        VoiceCommandFieldValue tags;
        bool accepted;
    } cases[] = {
        { "empty list", listValue({}), true },
        { "path and umlaut", listValue({ "work/42", QString::fromUtf8("\xC3\xBC" "ber-tag") }), true },
        { "symbol and underscore", listValue({ QString::fromUtf8("\xE2\x9C\x93_done") }), true },
        { "combining mark", listValue({ QString::fromUtf8("e\xCC\x81t\xC3\xA9") }), true },
        { "digits only", listValue({ "42" }), false },
        { "arabic-indic digits only", listValue({ QString::fromUtf8("\xD9\xA4\xD9\xA2") }), false },
        { "leading number sign", listValue({ "#work" }), false },
        { "blank inside", listValue({ "a b" }), false },
        { "trailing newline", listValue({ "a\n" }), false },
        { "empty tag", listValue({ "" }), false },
        { "plain text", textValue("work"), false },
        { "priority", priorityValue("work"), false },
        { "instant", instantValue("work"), false },
        { "duration", durationValue(5), false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(projection::supportsObsidianTags(c.tags), c.accepted) << c.what;
        const auto result = projection::arguments({ { "tags", c.tags } }, ConnectorKind::obsidianVault);
        if (c.accepted) {
            ASSERT_TRUE(result) << c.what;
            EXPECT_EQ(result->value("tags"), std::get<VoiceCommandFieldValue::TextList>(c.tags.value).values.join(", "));
        } else {
            EXPECT_EQ(capabilityRefused(result), "independent_tags") << c.what;
        }
    }
}

TEST(VoiceCommandPreviewDispatchProjection, RemindersMapPriorityWordsAndRefuseOthers)
{
    const auto mapped = projection::arguments({ { "priority", priorityValue("medium") }, { "item", textValue("x") } },
        ConnectorKind::appleReminders);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(*mapped, (QMap<QString, QString> { { "priority", "5" }, { "item", "x" } }));
    EXPECT_EQ(projection::arguments({ { "priority", priorityValue("high") } }, ConnectorKind::appleReminders)->value("priority"), "1");
    EXPECT_EQ(projection::arguments({ { "priority", priorityValue("low") } }, ConnectorKind::appleReminders)->value("priority"), "9");
    for (const auto& refused : { priorityValue("High"), priorityValue("urgent"), textValue("high") }) {
        EXPECT_EQ(capabilityRefused(projection::arguments({ { "priority", refused } }, ConnectorKind::appleReminders)),
            "reminder_priority");
    }
    EXPECT_TRUE(projection::arguments({ { "item", textValue("x") } }, ConnectorKind::appleReminders));
    EXPECT_EQ(projection::arguments({ { "priority", priorityValue("low") } }, ConnectorKind::todoistAPI)->value("priority"), "low");
    // The values are converted before the priority is checked.
    EXPECT_TRUE(invalidValue(projection::arguments({ { "d", durationValue(0) }, { "priority", priorityValue("urgent") } },
        ConnectorKind::appleReminders)));
}

TEST(VoiceCommandPreviewDispatchProjection, OnlyPositiveDurationsProject)
{
    for (const auto& kind : everyKind) {
        EXPECT_EQ(projection::arguments({ { "d", durationValue(1) } }, kind)->value("d"), "1");
        EXPECT_EQ(projection::arguments({ { "d", durationValue(3600) } }, kind)->value("d"), "3600");
        EXPECT_TRUE(invalidValue(projection::arguments({ { "d", durationValue(0) } }, kind)));
        EXPECT_TRUE(invalidValue(projection::arguments({ { "d", durationValue(-5) }, { "t", textValue("x") } }, kind)));
    }
}

} // namespace
} // namespace venkal
