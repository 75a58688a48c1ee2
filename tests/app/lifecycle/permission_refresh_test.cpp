#include "app/lifecycle/accessibility_prompter.h"
#include "app/lifecycle/permission_refresher.h"
#include "audio/devices/input_device_permission_probe.h"
#include "platform/fake/scripted_permission_probe.h"
#include "platform/linux/atspi_accessibility_probe.h"
#include "tests/support/services/private_dbus_bus.h"
#include "tests/support/fakes/recording_analytics_service.h"
#include "tests/support/runner/test_wait.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::RecordingAnalyticsService;

// An event as "name source old->new [status]" for comparisons that read like the rules.
QString describe(const RecordingAnalyticsService::Event& event)
{
    const auto text = [&](const char* key) {
        const auto found = event.parameters.find(QString::fromLatin1(key));
        return found == event.parameters.end() ? QStringLiteral("-") : found->second.text;
    };
    if (event.name == QLatin1String("perm_state_changed")) {
        EXPECT_EQ(text("perm_type"), text("permission_type"));
        return QStringLiteral("state %1 %2 %3->%4")
            .arg(text("perm_type"), text("source"), text("old_state"), text("new_state"));
    }
    if (event.name == QLatin1String("permission_status_changed"))
        return QStringLiteral("status %1 %2 %3->%4")
            .arg(text("permission_kind"), text("source"), text("previous_status"), text("status"));
    return event.name;
}

class FakePrompter final : public AccessibilityPrompter {
public:
    bool answer = false;
    int prompts = 0;
    int clears = 0;
    QCoro::Task<bool> promptAccessibilityIfNeeded() override
    {
        ++prompts;
        co_return answer;
    }
    void clearLastAccessibilityPromptAt() override { ++clears; }
};

void finish(QCoro::Task<void>& task, venkal::testing::CallerLocation caller = venkal::testing::CallerLocation::current())
{
    testing::resultOf(task, "the permission refresh", caller);
}

class PermissionRefreshTest : public ::testing::Test {
protected:
    PermissionRefreshTest()
    {
        PermissionRefresher::Dependencies dependencies;
        dependencies.microphone = microphone;
        dependencies.accessibility = accessibility;
        dependencies.prompter = &prompter;
        dependencies.analytics = analytics;
        // The hub's property, as a plain slot that counts its writes.
        dependencies.hooks.permissions = [this] { return stored; };
        dependencies.hooks.setPermissions = [this](const PermissionSnapshot& value) {
            stored = value;
            ++writes;
        };
        dependencies.hooks.refreshTelemetryContext = [this] { trail.append(QStringLiteral("telemetry")); };
        dependencies.hooks.configureHotkeys = [this] {
            // Registration follows the events of the same refresh.
            trail.append(QStringLiteral("hotkeys after %1 events").arg(analytics->events.size()));
        };
        dependencies.hooks.accessibilityEnabledByPolling = [this] { trail.append(QStringLiteral("enabled notice")); };
        refresher = std::make_unique<PermissionRefresher>(std::move(dependencies));
    }

    void refresh(const QString& source = PermissionRefresher::statusRefreshSource, bool emitsStatusChanged = false)
    {
        auto task = refresher->refreshPermissions(false, source, emitsStatusChanged);
        finish(task);
    }

    QStringList events() const
    {
        QStringList described;
        for (const auto& event : analytics->events)
            described.append(describe(event));
        return described;
    }

    std::shared_ptr<ScriptedPermissionProbe> microphone = std::make_shared<ScriptedPermissionProbe>();
    std::shared_ptr<ScriptedPermissionProbe> accessibility = std::make_shared<ScriptedPermissionProbe>();
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
    FakePrompter prompter;
    PermissionSnapshot stored;
    int writes = 0;
    QStringList trail;
    std::unique_ptr<PermissionRefresher> refresher;
};

TEST_F(PermissionRefreshTest, TransitionsAreReportedAndAccessibilityChangesReRegisterTheShortcuts)
{
    const struct {
        const char* name;
        bool microphone;
        bool accessibility;
        bool emitsStatusChanged;
        QStringList events;
        QStringList trail;
    } steps[] = {
        // Both granted at launch: the first refresh compares with "both missing".
        { "first refresh, both granted", true, true, false,
            { "state microphone status_refresh missing->granted",
                "state accessibility status_refresh missing->granted" },
            { "telemetry", "hotkeys after 2 events" } },
        { "nothing changed", true, true, false, {}, { "telemetry" } },
        { "Accessibility revoked, with status events", true, false, true,
            { "state accessibility manual granted->missing", "status accessibility manual granted->missing" },
            { "telemetry", "hotkeys after 2 events" } },
        { "microphone lost", false, false, true,
            { "state microphone manual granted->missing", "status microphone manual granted->missing" },
            { "telemetry" } },
    };
    int expectedWrites = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        analytics->events.clear();
        trail.clear();
        microphone->setGranted(step.microphone);
        accessibility->setGranted(step.accessibility);
        refresh(step.emitsStatusChanged ? QStringLiteral("manual") : PermissionRefresher::statusRefreshSource,
            step.emitsStatusChanged);
        // Written at every refresh, changed or not.
        EXPECT_EQ(stored, (PermissionSnapshot { step.microphone, step.accessibility }));
        EXPECT_EQ(writes, ++expectedWrites);
        EXPECT_EQ(trail, step.trail);
        EXPECT_EQ(events(), step.events);
    }
}

TEST_F(PermissionRefreshTest, AccessibilityTrustAndThePrompt)
{
    // Trusted without a prompt: the prompt's cool-down is forgotten.
    accessibility->setGranted(true);
    refresh();
    EXPECT_EQ(prompter.clears, 1);
    EXPECT_EQ(prompter.prompts, 0);

    accessibility->setGranted(false);
    refresh();
    EXPECT_EQ(prompter.clears, 1);
    EXPECT_FALSE(refresher->permissions().accessibility);

    // Prompting: the permission manager's answer decides, not the probe.
    prompter.answer = true;
    const int asked = accessibility->askCount();
    auto task = refresher->refreshPermissions(true, PermissionRefresher::accessibilityRequestSource, true);
    finish(task);
    EXPECT_EQ(prompter.prompts, 1);
    EXPECT_EQ(accessibility->askCount(), asked);
    EXPECT_TRUE(refresher->permissions().accessibility);
    EXPECT_EQ(events().mid(events().size() - 2),
        (QStringList { "state accessibility accessibility_request missing->granted",
            "status accessibility accessibility_request missing->granted" }));
}

TEST_F(PermissionRefreshTest, WithoutAnalyticsTheRefreshStillRuns)
{
    analytics->configured = false;
    microphone->setGranted(true);
    accessibility->setGranted(true);
    refresh();
    EXPECT_TRUE(analytics->events.isEmpty());
    EXPECT_EQ(trail, (QStringList { "telemetry", "hotkeys after 0 events" }));
}

// Without the hub's property the refresher keeps the snapshot itself.
TEST(PermissionRefresher, KeepsItsOwnSnapshotWithoutTheHubsProperty)
{
    auto microphone = std::make_shared<ScriptedPermissionProbe>(true);
    PermissionRefresher::Dependencies dependencies;
    dependencies.microphone = microphone;
    PermissionRefresher refresher(std::move(dependencies));
    EXPECT_EQ(refresher.permissions(), (PermissionSnapshot { false, false }));
    auto task = refresher.refreshPermissions(false, PermissionRefresher::statusRefreshSource, false);
    finish(task);
    EXPECT_EQ(refresher.permissions(), (PermissionSnapshot { true, false }));
}

// Reading the permissions takes a round trip; a refresh asked meanwhile waits its turn and
// compares with the snapshot the one before it left.
TEST_F(PermissionRefreshTest, RefreshesNeverInterleave)
{
    microphone->hold();
    microphone->setGranted(true);
    auto first = refresher->refreshPermissions(false, QStringLiteral("first"), false);
    auto second = refresher->refreshPermissions(false, QStringLiteral("second"), false);
    QCoreApplication::processEvents();
    EXPECT_EQ(microphone->askCount(), 1);

    // The first's read answers; the second is asked only from the event loop, after the first
    // has stored its snapshot, and the user revokes in between.
    microphone->release();
    EXPECT_TRUE(first.isReady());
    EXPECT_EQ(microphone->askCount(), 1);
    microphone->setGranted(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.isReady(); }, 10000));
    EXPECT_EQ(events(),
        (QStringList { "state microphone first missing->granted", "state microphone second granted->missing" }));
}

TEST_F(PermissionRefreshTest, GrantedAccessibilityEndsThePoll)
{
    refresher->setAccessibilityPollingIntervalForTesting(std::chrono::hours(1));
    refresher->beginAccessibilityPolling();
    ASSERT_TRUE(refresher->accessibilityPollingTask().has_value());
    const HubTaskHandle poll = *refresher->accessibilityPollingTask();

    // A refresh that sees nothing new leaves the poll running...
    refresh();
    EXPECT_TRUE(refresher->accessibilityPollingTask().has_value());
    // ...and the one that sees Accessibility ends it, also when it was already granted.
    accessibility->setGranted(true);
    refresh();
    EXPECT_FALSE(refresher->accessibilityPollingTask().has_value());
    EXPECT_TRUE(poll.isCancelled());
    // The cancelled poll ends now, not an hour later, and shows nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(accessibility->askCount(), 2);
    EXPECT_TRUE(trail.filter(QStringLiteral("enabled notice")).isEmpty());
}

TEST_F(PermissionRefreshTest, PollingUntilGrantedThenTheNotice)
{
    refresher->setAccessibilityPollingIntervalForTesting(std::chrono::milliseconds(0));
    refresher->beginAccessibilityPolling();
    ASSERT_TRUE(QTest::qWaitFor([&] { return accessibility->askCount() == 3; }, 10000));
    accessibility->setGranted(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refresher->accessibilityPollingTask().has_value(); }, 10000));
    EXPECT_EQ(accessibility->askCount(), 4);
    EXPECT_EQ(trail.filter(QStringLiteral("enabled notice")).size(), 1);
    EXPECT_EQ(events(),
        (QStringList { "state accessibility accessibility_polling missing->granted",
            "status accessibility accessibility_polling missing->granted" }));
}

// Fifteen passes at most; a replaced poll stops at once instead of running its remaining
// passes beside its successor.
TEST_F(PermissionRefreshTest, PollingGivesUpAfterFifteenPassesAndAReplacedPollStops)
{
    refresher->setAccessibilityPollingIntervalForTesting(std::chrono::milliseconds(0));
    refresher->beginAccessibilityPolling();
    const HubTaskHandle first = *refresher->accessibilityPollingTask();
    refresher->beginAccessibilityPolling();
    EXPECT_TRUE(first.isCancelled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refresher->accessibilityPollingTask().has_value(); }, 20000));
    // The first poll's pause ended long before the second's fifteen passes: a stray pass of
    // it would be counted here.
    EXPECT_EQ(accessibility->askCount(), PermissionRefresher::accessibilityPollingPasses);
    EXPECT_TRUE(trail.filter(QStringLiteral("enabled notice")).isEmpty());
    EXPECT_TRUE(analytics->events.isEmpty());
}

TEST(PermissionRefresher, AccessibilityEnabledMessage)
{
    EXPECT_EQ(PermissionRefresher::accessibilityEnabledMessage(InterfaceLanguage::english),
        QStringLiteral("Assistive technologies are on."));
    EXPECT_EQ(PermissionRefresher::accessibilityEnabledMessage(InterfaceLanguage::chinese),
        QStringLiteral("辅助技术已开启。"));
    // The catalog languages read the same words, not the other system's permission.
    EXPECT_EQ(PermissionRefresher::accessibilityEnabledMessage(InterfaceLanguage::japanese),
        QStringLiteral("支援技術がオンになりました。"));
}

// The assistive-technology bus launcher as a test plays it.
class FakeAccessibilityBus final : public QDBusVirtualObject {
public:
    std::optional<QVariant> address; // none: the method is not answered
    std::optional<QVariant> isEnabled;
    bool silent = false;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (silent)
            return true; // never answers: the caller's time-out decides
        std::optional<QVariant> value;
        if (message.interface() == QLatin1String("org.a11y.Bus") && message.member() == QLatin1String("GetAddress"))
            value = address;
        else if (message.member() == QLatin1String("Get")
            && message.arguments().value(0) == QStringLiteral("org.a11y.Status")
            && message.arguments().value(1) == QStringLiteral("IsEnabled"))
            value = isEnabled ? std::optional<QVariant>(QVariant::fromValue(QDBusVariant(*isEnabled))) : std::nullopt;
        if (!value)
            return false;
        connection.send(message.createReply(*value));
        return true;
    }
};

TEST(AtspiAccessibilityProbe, GrantedOnlyWhenTheBusAnswersAndIsEnabled)
{
    testing::PrivateDbusBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorText().toStdString();
    QDBusConnection application = bus.connect(QStringLiteral("application"));
    AtspiAccessibilityProbe probe(application, std::chrono::milliseconds(300));

    // No launcher on the bus at all.
    EXPECT_FALSE(testing::resultOf(probe.isGranted()));

    QDBusConnection launcher = bus.connect(QStringLiteral("launcher"));
    ASSERT_TRUE(launcher.registerService(AtspiAccessibilityProbe::busService));
    FakeAccessibilityBus service;
    ASSERT_TRUE(launcher.registerVirtualObject(AtspiAccessibilityProbe::busPath, &service));

    const QVariant address = QStringLiteral("unix:path=/run/user/1000/at-spi/bus");
    const struct {
        const char* name;
        std::optional<QVariant> address;
        std::optional<QVariant> isEnabled;
        bool silent;
        bool granted;
    } cases[] = {
        { "enabled", address, true, false, true },
        { "switched off", address, false, false, false },
        { "no address", QStringLiteral("  "), true, false, false },
        { "address of the wrong type", 7, true, false, false },
        { "enabled of the wrong type", address, QStringLiteral("true"), false, false },
        { "status not answered", address, std::nullopt, false, false },
        { "no answer in time", address, true, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.address = c.address;
        service.isEnabled = c.isEnabled;
        service.silent = c.silent;
        EXPECT_EQ(testing::resultOf(probe.isGranted()), c.granted);
    }
}

class ListedDevices final : public AudioDeviceSystem {
public:
    explicit ListedDevices(std::vector<AudioInputDeviceInfo> devices) : m_devices(std::move(devices)) { }
    std::vector<AudioInputDeviceInfo> allInputDevices() override { return m_devices; }
    std::optional<AudioInputDeviceInfo> currentDefaultInputDevice() override { return std::nullopt; }
    std::int32_t setDefaultInputDevice(const AudioInputDeviceInfo&) override { return -1; }
    bool isClamshellClosed() override { return false; }
    std::unique_ptr<AudioInputEngine> makeInputEngine() override { return nullptr; }

private:
    std::vector<AudioInputDeviceInfo> m_devices;
};

TEST(InputDevicePermissionProbe, GrantedWhenAnInputDeviceExists)
{
    AudioInputDeviceInfo microphone;
    microphone.uid = QStringLiteral("alsa_input.usb-mic");
    InputDevicePermissionProbe none(std::make_shared<ListedDevices>(std::vector<AudioInputDeviceInfo> {}));
    InputDevicePermissionProbe one(std::make_shared<ListedDevices>(std::vector { microphone }));
    EXPECT_FALSE(testing::resultOf(none.isGranted()));
    EXPECT_TRUE(testing::resultOf(one.isGranted()));
}

} // namespace
} // namespace venkal
