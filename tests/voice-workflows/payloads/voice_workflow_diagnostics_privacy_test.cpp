#include "voice-workflows/payloads/voice_workflow_diagnostics_privacy.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using P = VoiceWorkflowDiagnosticsPrivacy;

QVariantMap filtered(const QVariantMap& map)
{
    const auto kept = P::sanitizedValue(map, "details");
    EXPECT_TRUE(kept);
    return kept ? kept->toMap() : QVariantMap {};
}

TEST(VoiceWorkflowDiagnosticsPrivacy, OnlyListedKeysOfTheRightTypeSurvive)
{
    const QVariantMap kept = filtered({
        { "run_id", "run-1" },
        { "title", "Dinner with Anna" },
        { "step_count", 3 },
        { "is_enabled", true },
        { "favourite_colour", "blue" },
    });
    EXPECT_EQ(kept, (QVariantMap { { "run_id", "run-1" }, { "step_count", 3 }, { "is_enabled", true } }));
}

TEST(VoiceWorkflowDiagnosticsPrivacy, EachRuleInItsOrder)
{
    struct Case {
        const char* key;
        QVariant value;
        bool kept;
    };
    const Case cases[] = {
        { "LATENCY_MS", 12, true },
        { "upload_bytes", 4096.0, true },
        { "route_margin", 0.3, true },
        { "rank", 2, false },
        { "step_count", "3", false },
        // The numeric rule comes before the forbidden keys.
        { "secret_count", 2, true },
        { "secret_count", "2", false },
        { "secret_count", true, false },
        { "has_validation_error", true, true },
        { "error_code", true, false },
        { "has_validation_error", "yes", false },
        { "error_code", "E_TIMEOUT", true },
        { "Plan_ID", "p", true },
        { "raw_transcript_text", "hello", false },
        { "webhook_endpoint", QVariantMap { { "run_id", "r" } }, false },
        { "refresh_token", QVariantList { "a" }, false },
        { "connector_server_name", "Notion", false },
        { "fields", QVariantMap { { "run_id", "r" } }, false },
        { "arguments", QVariantMap {}, false },
        { "recorded_at", QDateTime::currentDateTimeUtc(), false },
        { "run_id", QByteArray("r"), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(P::sanitizedValue(c.value, c.key).has_value(), c.kept) << c.key << " " << c.value.typeName();
}

TEST(VoiceWorkflowDiagnosticsPrivacy, ContainersAreFilteredUnderTheirOwnKeys)
{
    const QVariantMap kept = filtered({
        { "ready_step_ids", QVariantList { "s1", "s2" } },
        { "labels", QVariantList { "s1", "s2" } },
        { "steps", QVariantList { QVariantMap { { "step_id", "s1" }, { "title", "t" } }, QVariantMap { { "Step_Index", 1 } } } },
        { "nested", QVariantMap { { "Transport", "mcp" }, { "summary", "x" } } },
        { "empty", QVariantMap { { "prompt", "What time?" } } },
    });
    EXPECT_EQ(kept.value("ready_step_ids").toList(), (QVariantList { "s1", "s2" }));
    EXPECT_EQ(kept.value("labels").toList(), QVariantList {});
    EXPECT_EQ(kept.value("steps").toList(),
        (QVariantList { QVariantMap { { "step_id", "s1" } }, QVariantMap { { "Step_Index", 1 } } }));
    EXPECT_EQ(kept.value("nested").toMap(), (QVariantMap { { "Transport", "mcp" } }));
    EXPECT_TRUE(kept.contains("empty"));
    EXPECT_TRUE(kept.value("empty").toMap().isEmpty());
}

} // namespace
} // namespace venkal
