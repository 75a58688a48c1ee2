#include "smart-actions/official/official_action_analytics.h"

#include "catalog/discover_analytics.h"
#include "content-actions/content_action_definition.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Event = OfficialActionAnalytics::Event;

AnalyticsParameters row(std::initializer_list<std::pair<const char*, AnalyticsValue>> entries)
{
    AnalyticsParameters parameters;
    for (const auto& [key, value] : entries)
        parameters[QLatin1String(key)] = value;
    return parameters;
}

AnalyticsValue text(const char* value)
{
    return AnalyticsValue(QLatin1String(value));
}

TEST(OfficialActionAnalytics, EveryOutcomeLogsItsRowsCompletedFirst)
{
    ContentActionDefinition definition;
    definition.id = QStringLiteral("official.writing_check");
    definition.kind = ContentActionKind::official;
    definition.origin = ContentActionOrigin::official;
    const QUuid delivery = QUuid::fromString(QStringLiteral("{6C1F5F8E-3B1D-4A55-9A57-1D2F3C4B5A69}"));
    const QString deliveryText = QStringLiteral("6c1f5f8e-3b1d-4a55-9a57-1d2f3c4b5a69");
    const AnalyticsParameters cached = OfficialActionAnalytics::actionParameters(definition, 6);
    const auto common = row({ { "action_origin", text("official") }, { "official_action_id", text("official.writing_check") },
        { "catalog_version", AnalyticsValue(qint64(6)) } });
    EXPECT_EQ(cached, common);

    const AnalyticsParameters uncached = OfficialActionAnalytics::actionParameters(definition, std::nullopt);
    EXPECT_FALSE(uncached.contains(QStringLiteral("catalog_version"))) << "no catalog cached, no version";
    EXPECT_TRUE(uncached.contains(QStringLiteral("official_action_id")));
    ContentActionDefinition notOfficial = definition;
    notOfficial.origin = ContentActionOrigin::custom;
    EXPECT_TRUE(OfficialActionAnalytics::actionParameters(notOfficial, 6).empty());

    const auto with = [&common](std::initializer_list<std::pair<const char*, AnalyticsValue>> own) {
        AnalyticsParameters expected = common;
        for (const auto& [key, value] : own)
            expected[QLatin1String(key)] = value;
        return expected;
    };
    const AnalyticsValue kind = text("official");
    EXPECT_EQ(OfficialActionAnalytics::textResult(cached, ContentActionKind::official, 12, 340, delivery),
        (QList<Event> { Event { "content_action_completed",
                            with({ { "action_kind", kind }, { "output_mode", text("text") }, { "status", text("succeeded") },
                                { "output_length", AnalyticsValue(qint64(12)) }, { "duration_ms", AnalyticsValue(qint64(340)) },
                                { "value_delivery_id", AnalyticsValue(deliveryText) } }) },
            Event { "content_action_resolved",
                with({ { "action_kind", kind }, { "route", text("text_result") }, { "status", text("succeeded") },
                    { "output_length", AnalyticsValue(qint64(12)) }, { "duration_ms", AnalyticsValue(qint64(340)) } }) } }));

    const auto checked = OfficialActionAnalytics::writingCheck(cached, ContentActionKind::official, 3, 90, delivery);
    ASSERT_EQ(checked.size(), 2);
    for (const Event& event : checked) {
        EXPECT_EQ(event.parameters.at(QStringLiteral("suggestion_count")), AnalyticsValue(qint64(3))) << event.name.toStdString();
        EXPECT_EQ(event.parameters.at(QStringLiteral("duration_ms")), AnalyticsValue(qint64(90)));
        EXPECT_FALSE(event.parameters.contains(QStringLiteral("output_length")));
    }
    EXPECT_EQ(checked[1].parameters.at(QStringLiteral("route")), text("review"));

    const auto structured = OfficialActionAnalytics::structuredResult(cached, ContentActionKind::official, 20, -5, delivery);
    EXPECT_EQ(structured[0].parameters.at(QStringLiteral("duration_ms")), AnalyticsValue(qint64(0)));
    EXPECT_EQ(structured[1].parameters.at(QStringLiteral("duration_ms")), AnalyticsValue(qint64(0)));

    const DiscoverAnalytics::Event clarification = DiscoverAnalytics::intentClarificationShown(
        OfficialActionAnalytics::actionKindCode(ContentActionKind::official), definition.id, 6);
    EXPECT_EQ((Event { clarification.name, clarification.parameters }),
        (Event { "content_action_resolved",
            with({ { "action_kind", kind }, { "route", text("clarification") }, { "status", text("needs_input") } }) }));

    const auto failed = OfficialActionAnalytics::failure(cached, ContentActionKind::customText, "http_500", 77);
    EXPECT_EQ(failed[0].name, QStringLiteral("content_action_completed"));
    EXPECT_EQ(failed[0].parameters.at(QStringLiteral("status")), text("failed"));
    EXPECT_EQ(failed[1].parameters.at(QStringLiteral("error_code")), text("http_500"));
    EXPECT_EQ(failed[1].parameters.at(QStringLiteral("action_kind")), text("custom_text"));
}

} // namespace
} // namespace venkal
