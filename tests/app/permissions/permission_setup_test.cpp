#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/lifecycle/permission_refresher.h"
#include "app/permissions/permissions_manager.h"
#include "app/shell/runtime_status_model.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/recording_settings_pane_opener.h"
#include "platform/fake/scripted_accessibility_switch.h"
#include "platform/fake/scripted_permission_probe.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/fakes/recording_analytics_service.h"
#include "tests/support/runner/test_wait.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Pane = SettingsPaneOpener::Pane;

// The microphone row's trace, the debug lines of "venkal.permissions", collected for the life
// of the object (and kept off standard output, which belongs to --help and --version).
class PermissionTraceCapture {
public:
    PermissionTraceCapture()
    {
        capturedLines().clear();
        m_previous = qInstallMessageHandler(&PermissionTraceCapture::collect);
    }
    ~PermissionTraceCapture() { qInstallMessageHandler(m_previous); }
    PermissionTraceCapture(const PermissionTraceCapture&) = delete;
    PermissionTraceCapture& operator=(const PermissionTraceCapture&) = delete;

    QStringList lines() const { return capturedLines(); }

private:
    static QStringList& capturedLines()
    {
        static QStringList lines;
        return lines;
    }

    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtDebugMsg && context.category && QLatin1String(context.category) == QLatin1String("venkal.permissions")
            && message.startsWith(QLatin1String("[Permissions]")))
            capturedLines().append(message);
    }

    QtMessageHandler m_previous = nullptr;
};

class PermissionSetupTest : public ::testing::Test {
protected:
    PermissionSetupTest()
    {
        AppState::Environment env = testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle);
        env.isApplicationActive = [] { return true; };
        env.microphonePermission = microphone;
        env.accessibilityPermission = accessibility;
        env.accessibilitySwitch = accessibilitySwitch;
        env.settingsPanes = panes;
        env.analytics = analytics;
        state = std::make_unique<AppState>(std::move(env), HubServices {});
        state->permissionRefresher()->setAccessibilityPollingIntervalForTesting(std::chrono::milliseconds(40));
        // The start-up refresh first, so that the flows below begin from a known snapshot.
        settle();
    }

    void settle()
    {
        testing::resultOf(state->refreshPermissions(false, QStringLiteral("test"), false), "a refresh");
        analytics->events.clear();
        state->runtimeStatus().setStatusMessage(QString());
    }

    QString waitForStatus(venkal::testing::CallerLocation caller = venkal::testing::CallerLocation::current())
    {
        EXPECT_TRUE(testing::waitUntil(
            [&] { return !state->runtimeStatus().statusMessage().isEmpty(); }, "the status message", caller));
        return state->runtimeStatus().statusMessage();
    }

    bool polling() const { return state->permissionRefresher()->accessibilityPollingTask().has_value(); }

    // "name source mic ax" of the setup check events.
    QStringList checkEvents() const
    {
        QStringList described;
        for (const auto& event : analytics->events) {
            if (!event.name.startsWith(QLatin1String("perm_check")))
                continue;
            QStringList parts { event.name };
            for (const char* key : { "source", "mic_perm", "ax_perm" }) {
                const auto found = event.parameters.find(QString::fromLatin1(key));
                if (found != event.parameters.end())
                    parts.append(found->second.text);
            }
            described.append(parts.join(QLatin1Char(' ')));
        }
        return described;
    }

    QStringList stateChangeSources() const
    {
        QStringList sources;
        for (const auto& event : analytics->events) {
            if (event.name == QLatin1String("permission_status_changed"))
                sources.append(event.parameters.at(QStringLiteral("source")).text);
        }
        return sources;
    }

    QTemporaryDir storeDir;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    std::shared_ptr<ScriptedPermissionProbe> microphone = std::make_shared<ScriptedPermissionProbe>();
    std::shared_ptr<ScriptedPermissionProbe> accessibility = std::make_shared<ScriptedPermissionProbe>();
    std::shared_ptr<ScriptedAccessibilitySwitch> accessibilitySwitch = std::make_shared<ScriptedAccessibilitySwitch>();
    std::shared_ptr<RecordingSettingsPaneOpener> panes = std::make_shared<RecordingSettingsPaneOpener>();
    std::shared_ptr<testing::RecordingAnalyticsService> analytics = std::make_shared<testing::RecordingAnalyticsService>();
    std::unique_ptr<AppState> state;
};

TEST_F(PermissionSetupTest, MicrophoneRow)
{
    {
        SCOPED_TRACE("no input device: asked, read again, still not determined");
        PermissionTraceCapture console;
        state->setMicrophonePermission(true);
        EXPECT_EQ(waitForStatus(),
            QStringLiteral("Still no microphone. Connect one, or check that the sound server is running."));
        EXPECT_EQ(console.lines(),
            (QStringList { QStringLiteral("[Permissions] Microphone button tapped. Initial status: 0"),
                QStringLiteral("[Permissions] Microphone request finished. Granted: false. Refreshed status: 0"),
                QStringLiteral("[Permissions] Microphone request ended with status: 0") }));
        EXPECT_TRUE(panes->opened.isEmpty());
    }
    settle();
    {
        SCOPED_TRACE("a device plugged in: already authorized, no request, a quiet refresh");
        microphone->setGranted(true);
        PermissionTraceCapture console;
        const int asked = microphone->askCount();
        state->setMicrophonePermission(false);
        EXPECT_EQ(waitForStatus(), QStringLiteral("A microphone is available."));
        EXPECT_EQ(console.lines(),
            (QStringList { QStringLiteral("[Permissions] Microphone button tapped. Initial status: 3"),
                QStringLiteral("[Permissions] Microphone already authorized.") }));
        // The row's read and the refresh's: nothing asked beyond.
        EXPECT_EQ(microphone->askCount(), asked + 2);
        EXPECT_TRUE(state->userData().permissions().microphone);
        EXPECT_TRUE(stateChangeSources().isEmpty()) << "the status refresh sends no change events";
    }
}

TEST_F(PermissionSetupTest, AccessibilityRowPromptsOnceForTwoQuickTapsThenPollsUntilGranted)
{
    state->setAccessibilityPermission(true);
    EXPECT_EQ(waitForStatus(),
        QStringLiteral(
            "Opened the accessibility settings. Turn on assistive technologies, then return and the status will "
            "refresh."));
    EXPECT_EQ(accessibilitySwitch->requests, 1);
    EXPECT_EQ(panes->opened, QList<Pane> { Pane::accessibility });
    EXPECT_TRUE(polling());

    state->runtimeStatus().setStatusMessage(QString());
    state->setAccessibilityPermission(true);
    ASSERT_TRUE(testing::waitUntil([&] { return panes->opened.size() == 2; }, "the second tap"));
    EXPECT_EQ(accessibilitySwitch->requests, 1) << "the second tap inside 15 s shows no prompt";
    EXPECT_TRUE(polling());

    accessibility->setGranted(true);
    ASSERT_TRUE(testing::waitUntil([&] { return !polling(); }, "the poll to end"));
    EXPECT_EQ(state->runtimeStatus().statusMessage(), QStringLiteral("Assistive technologies are on."));
    EXPECT_TRUE(state->userData().permissions().accessibility);
}

TEST_F(PermissionSetupTest, AccessibilityRowWhenTrustedOrGrantedByThePrompt)
{
    accessibilitySwitch->onSwitchOn = [this] { accessibility->setGranted(true); };
    state->setAccessibilityPermission(true);
    EXPECT_EQ(waitForStatus(), QStringLiteral("Assistive technologies are on."));
    EXPECT_EQ(accessibilitySwitch->requests, 1);
    EXPECT_EQ(stateChangeSources(), QStringList { QStringLiteral("accessibility_request") });
    EXPECT_TRUE(panes->opened.isEmpty());
    EXPECT_FALSE(polling());

    settle();
    state->setAccessibilityPermission(false);
    EXPECT_EQ(waitForStatus(), QStringLiteral("Assistive technologies are on."));
    EXPECT_EQ(accessibilitySwitch->requests, 1) << "trusted: no prompt";
    EXPECT_EQ(state->permissionsManager()->lastAccessibilityPromptAt(), std::nullopt);
    EXPECT_TRUE(panes->opened.isEmpty());
}

TEST_F(PermissionSetupTest, SetupRequest)
{
    const struct {
        const char* name;
        bool microphone;
        bool accessibility;
        bool switchGrants;
        QString message;
        QStringList events;
        bool opensPaneAndPolls;
    } cases[] = {
        { "both granted", true, true, false, QStringLiteral("Core permissions are ready."),
            { "perm_check_tap onboarding", "perm_check_result onboarding granted granted" }, false },
        { "the prompt grants accessibility, no microphone", false, false, true,
            QStringLiteral("Some permissions are still missing. You can finish them one by one below."),
            { "perm_check_tap onboarding", "perm_check_result onboarding missing granted" }, false },
        { "accessibility stays off", true, false, false,
            QStringLiteral(
                "Opened the accessibility settings. Turn on assistive technologies, then return and the status will "
                "refresh."),
            { "perm_check_tap onboarding", "perm_check_result onboarding granted missing" }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        microphone->setGranted(c.microphone);
        accessibility->setGranted(c.accessibility);
        accessibilitySwitch->onSwitchOn = [this, grants = c.switchGrants] {
            if (grants)
                accessibility->setGranted(true);
        };
        state->permissionsManager()->clearLastAccessibilityPromptAt();
        settle();
        panes->opened.clear();

        testing::resultOf(state->requestSetupPermissionsIfNeeded(QStringLiteral("onboarding")), "the setup request");
        EXPECT_EQ(state->runtimeStatus().statusMessage(), c.message);
        EXPECT_EQ(checkEvents(), c.events);
        EXPECT_EQ(panes->opened, c.opensPaneAndPolls ? QList<Pane> { Pane::accessibility } : QList<Pane> {});
        EXPECT_EQ(polling(), c.opensPaneAndPolls);
        // Every change the refresh saw is reported under the caller's source.
        for (const QString& source : stateChangeSources())
            EXPECT_EQ(source, QStringLiteral("onboarding"));
        state->permissionRefresher()->beginAccessibilityPolling();
        accessibility->setGranted(true);
        ASSERT_TRUE(testing::waitUntil([&] { return !polling(); }, "the poll to end"));
    }
}

TEST_F(PermissionSetupTest, OpeningSettingsAndTheStatusRefreshStartThePoll)
{
    state->openAccessibilitySettings();
    EXPECT_EQ(
        state->runtimeStatus().statusMessage(), QStringLiteral("Turn on assistive technologies, then return here."));
    EXPECT_EQ(panes->opened, QList<Pane> { Pane::accessibility });
    EXPECT_TRUE(polling());
    EXPECT_EQ(accessibilitySwitch->requests, 0) << "opening the settings is no prompt";
    ASSERT_TRUE(testing::waitUntil([&] { return !polling(); }, "the poll to run out"));
    EXPECT_TRUE(state->runtimeStatus().statusMessage().startsWith(QLatin1String("Turn on assistive")))
        << "a poll that runs out says nothing";

    state->refreshPermissionStatuses();
    ASSERT_TRUE(testing::waitUntil([&] { return polling(); }, "the refresh to start the poll"));

    accessibility->setGranted(true);
    ASSERT_TRUE(testing::waitUntil([&] { return !polling(); }, "the poll to end"));
    state->refreshPermissionStatuses();
    ASSERT_TRUE(testing::waitUntil([&] { return state->userData().permissions().accessibility; }, "the refresh"));
    EXPECT_FALSE(polling());
}

} // namespace
} // namespace venkal
