#include "account/signin/firebase_authenticated_user.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/recording/recording_session.h"
#include "app/settings/app_settings.h"
#include "tests/support/fakes/recording_analytics_service.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::RecordingAnalyticsService;

AnalyticsValue text(const char* value)
{
    return AnalyticsValue(QString::fromUtf8(value));
}

// What one event of the caller reaches the client as.
struct EventCase {
    const char* name;
    QString event;
    AnalyticsParameters parameters;
    QString sentName;
    AnalyticsEventParameters sent;
};

TEST(AnalyticsService, FiltersAndNormalizesEveryEventTheSameWay)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    const std::vector<EventCase> cases = {
        { "an allow-listed event keeps its listed keys, matched as the caller wrote them",
            QStringLiteral("voice_delivery"),
            { { QStringLiteral("error_code"), text("x") }, { QStringLiteral("Error_Code"), text("y") },
                { QStringLiteral("delivery_success"), AnalyticsValue(true) }, { QStringLiteral("other"), text("z") } },
            QStringLiteral("voice_delivery"),
            { { QStringLiteral("error_code"), text("x") }, { QStringLiteral("delivery_success"), AnalyticsValue(true) } } },
        { "capitals alone normalize to the listed event and get its allow-list", QStringLiteral("VOICE_DELIVERY"),
            { { QStringLiteral("other"), text("z") }, { QStringLiteral("agent_kind"), text("custom") } },
            QStringLiteral("voice_delivery"), { { QStringLiteral("agent_kind"), text("custom") } } },
        { "a space and an exclamation mark make another event that keeps everything but agent_name",
            QStringLiteral("Voice Delivery!"),
            { { QStringLiteral("other"), text("z") }, { QStringLiteral("agent_name"), text("Mine") } },
            QStringLiteral("voice_delivery_"), { { QStringLiteral("other"), text("z") } } },
        { "names are cut to 40 characters", QString(45, QLatin1Char('e')),
            { { QString(45, QLatin1Char('k')), text("v") } }, QString(40, QLatin1Char('e')),
            { { QString(40, QLatin1Char('k')), text("v") } } },
        { "texts are trimmed and cut to 100 characters; blanks and absent values drop",
            QStringLiteral("free_event"),
            { { QStringLiteral("long"), AnalyticsValue(QString(150, QLatin1Char('v'))) },
                { QStringLiteral("padded"), AnalyticsValue(QStringLiteral("  a \n")) },
                { QStringLiteral("blank"), AnalyticsValue(QStringLiteral(" \n\t")) },
                { QStringLiteral("absent"), std::nullopt } },
            QStringLiteral("free_event"),
            { { QStringLiteral("long"), AnalyticsValue(QString(100, QLatin1Char('v'))) },
                { QStringLiteral("padded"), text("a") } } },
        { "numbers stay numbers", QStringLiteral("free_event"),
            { { QStringLiteral("count"), AnalyticsValue(qint64(7)) },
                { QStringLiteral("half"), AnalyticsValue::decimal(0.5) } },
            QStringLiteral("free_event"),
            { { QStringLiteral("count"), AnalyticsValue(qint64(7)) },
                { QStringLiteral("half"), AnalyticsValue::decimal(0.5) } } },
        { "an event whose parameters all drop is still sent", QStringLiteral("app_main_thread_stall"),
            { { QStringLiteral("agent_name"), text("x") }, { QStringLiteral("uid"), text("u") } },
            QStringLiteral("app_main_thread_stall"), {} },
        { "a stall event keeps exactly its three names", QStringLiteral("app_main_thread_stall"),
            { { QStringLiteral("stage"), text("recording") }, { QStringLiteral("duration_bucket"), text("250_500") },
                { QStringLiteral("status"), text("recovered") }, { QStringLiteral("duration_ms"), AnalyticsValue(qint64(400)) } },
            QStringLiteral("app_main_thread_stall"),
            { { QStringLiteral("stage"), text("recording") }, { QStringLiteral("duration_bucket"), text("250_500") },
                { QStringLiteral("status"), text("recovered") } } },
        { "a voice-command event keeps its token", QStringLiteral("vc_preview_cancelled"),
            { { QStringLiteral("analytics_run_token"), AnalyticsValue(id.toString(QUuid::WithoutBraces).toLower()) },
                { QStringLiteral("transcript"), text("words") } },
            QStringLiteral("vc_preview_cancelled"),
            { { QStringLiteral("analytics_run_token"), AnalyticsValue(id.toString(QUuid::WithoutBraces).toLower()) } } },
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAnalyticsService analytics;
        analytics.logEvent(c.event, c.parameters);
        ASSERT_EQ(analytics.events.size(), 1);
        EXPECT_EQ(analytics.events[0].name, c.sentName);
        EXPECT_EQ(analytics.events[0].parameters, c.sent);
    }
}

TEST(AnalyticsService, ScreenViewsCarryTheirEntrySourceOnlyWhenGiven)
{
    RecordingAnalyticsService analytics;
    analytics.logScreenView(QStringLiteral("onboarding_welcome"), QStringLiteral("onboarding"), std::nullopt);
    analytics.logScreenView(QStringLiteral("home"), QStringLiteral("home"), QStringLiteral("navigation"));
    ASSERT_EQ(analytics.events.size(), 2);
    EXPECT_EQ(analytics.events[0].name, QStringLiteral("screen_view"));
    EXPECT_EQ(analytics.events[0].parameters,
        (AnalyticsEventParameters { { QStringLiteral("screen_name"), text("onboarding_welcome") },
            { QStringLiteral("surface"), text("onboarding") } }));
    EXPECT_EQ(analytics.events[1].parameters.at(QStringLiteral("entry_source")), text("navigation"));
}

TEST(AnalyticsService, UserPropertiesAreCutAndBlankValuesClear)
{
    RecordingAnalyticsService analytics;
    analytics.setUserProperty(QStringLiteral(" "), QStringLiteral("theme"));
    analytics.setUserProperty(std::nullopt, QStringLiteral("theme"));
    analytics.setUserProperty(QString(40, QLatin1Char('v')), QStringLiteral("theme"));
    analytics.setUserProperty(QStringLiteral("x"), QStringLiteral("ABCDE FGHIJ KLMNO PQRST UV"));
    using P = RecordingAnalyticsService::UserProperty;
    EXPECT_EQ(analytics.userProperties,
        (QList<P> { { QStringLiteral("theme"), std::nullopt }, { QStringLiteral("theme"), std::nullopt },
            { QStringLiteral("theme"), QString(36, QLatin1Char('v')) },
            { QStringLiteral("abcde_fghij_klmno_pqrst_"), QStringLiteral("x") } }));
}

ExpressionAgent customAgent()
{
    ExpressionAgent agent;
    agent.id = QUuid::createUuid();
    agent.origin = ExpressionAgentOrigin::custom;
    agent.isBuiltIn = false;
    return agent;
}

TEST(AnalyticsService, SyncedPropertiesDescribeTheCurrentState)
{
    struct Case {
        const char* name;
        std::optional<FirebaseAuthenticatedUser> user;
        int customAgents;
        bool completed;
        bool dismissed;
        TarvoAppearanceMode mode;
        QStringList expected; // ui_lang ... custom_bucket, in order
    };
    const FirebaseAuthenticatedUser guest { QStringLiteral("guest-uid"), std::nullopt, std::nullopt, true };
    const FirebaseAuthenticatedUser member { QStringLiteral("member-uid"), std::nullopt, std::nullopt, false };
    const std::vector<Case> cases = {
        { "signed out, nothing of one's own", std::nullopt, 0, false, false, TarvoAppearanceMode::light,
            { "english", "daybreak", "pending", "signed_out", "granted", "missing", "false", "0" } },
        { "a guest with one assistant who skipped the setup", guest, 1, false, true, TarvoAppearanceMode::sunset,
            { "english", "nocturne", "skipped", "guest", "granted", "missing", "true", "1" } },
        { "signed in with three", member, 3, true, true, TarvoAppearanceMode::creative,
            { "english", "letterpress", "done", "signed_in", "granted", "missing", "true", "2_3" } },
        { "four or more", member, 5, true, false, TarvoAppearanceMode::dark,
            { "english", "nocturne", "done", "signed_in", "granted", "missing", "true", "4_plus" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAnalyticsService analytics;
        AppSettings settings;
        settings.appearanceMode = c.mode;
        ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace();
        for (int i = 0; i < c.customAgents; ++i)
            workspace.agents.append(customAgent());
        workspace.hasCompletedOnboarding = c.completed;
        workspace.hasDismissedOnboarding = c.dismissed;
        analytics.syncUserProperties(settings, workspace, PermissionSnapshot { true, false }, c.user);
        ASSERT_EQ(analytics.userIDs.size(), 1);
        EXPECT_EQ(analytics.userIDs[0], c.user ? std::optional<QString>(c.user->uid) : std::nullopt);
        QStringList names;
        QStringList values;
        for (const auto& property : analytics.userProperties) {
            names.append(property.name);
            values.append(property.value.value_or(QStringLiteral("<cleared>")));
        }
        EXPECT_EQ(names,
            (QStringList { "ui_lang", "theme", "onboarding", "auth_state", "mic_perm", "ax_perm", "has_custom",
                "custom_bucket" }));
        EXPECT_EQ(values, c.expected);
        EXPECT_EQ(analytics.calls.first(), QStringLiteral("user_id")) << "the identifier is set before the properties";
    }
}

TEST(AnalyticsService, AnUnconfiguredClientReceivesNothing)
{
    RecordingAnalyticsService analytics;
    analytics.configured = false;
    analytics.logEvent(QStringLiteral("app_open"), { { QStringLiteral("platform"), text("linux") } });
    analytics.logScreenView(QStringLiteral("home"), QStringLiteral("home"), std::nullopt);
    analytics.setUserProperty(QStringLiteral("x"), QStringLiteral("theme"));
    analytics.syncUserProperties(AppSettings {}, ExpressionWorkspace::defaultWorkspace(), PermissionSnapshot {}, std::nullopt);
    EXPECT_TRUE(analytics.calls.isEmpty());
}

} // namespace
} // namespace venkal
