#include "app/permissions/permissions_manager.h"
#include "platform/fake/recording_settings_pane_opener.h"
#include "platform/fake/scripted_accessibility_switch.h"
#include "platform/fake/scripted_permission_probe.h"
#include "platform/linux/atspi/atspi_accessibility_switch.h"
#include "platform/linux/atspi_accessibility_probe.h"
#include "tests/support/services/private_dbus_bus.h"
#include "platform/system/process/info_dictionary.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/runner/warning_log.h"

#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using MicStatus = PermissionsManager::MicrophoneAuthorizationStatus;

class PermissionsManagerTest : public ::testing::Test {
protected:
    PermissionsManagerTest()
    {
        PermissionsManager::Dependencies dependencies;
        dependencies.microphone = microphone;
        dependencies.accessibility = accessibility;
        dependencies.accessibilitySwitch = accessibilitySwitch;
        dependencies.settingsPanes = panes;
        dependencies.now = [this] { return clock; };
        manager = std::make_unique<PermissionsManager>(std::move(dependencies));
    }

    std::shared_ptr<ScriptedPermissionProbe> microphone = std::make_shared<ScriptedPermissionProbe>();
    std::shared_ptr<ScriptedPermissionProbe> accessibility = std::make_shared<ScriptedPermissionProbe>();
    std::shared_ptr<ScriptedAccessibilitySwitch> accessibilitySwitch = std::make_shared<ScriptedAccessibilitySwitch>();
    std::shared_ptr<RecordingSettingsPaneOpener> panes = std::make_shared<RecordingSettingsPaneOpener>();
    QDateTime clock = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
    std::unique_ptr<PermissionsManager> manager;
};

TEST_F(PermissionsManagerTest, MicrophoneIsAuthorizedOnlyWithAnInputDeviceAndARequestReadsAgain)
{
    EXPECT_EQ(testing::resultOf(manager->microphoneAuthorizationStatus()), MicStatus::notDetermined);
    EXPECT_FALSE(testing::resultOf(manager->requestMicrophoneAccessIfNeeded()));
    // Status, then the request's two reads.
    EXPECT_EQ(microphone->askCount(), 3);

    microphone->setGranted(true);
    const int asked = microphone->askCount();
    EXPECT_EQ(testing::resultOf(manager->microphoneAuthorizationStatus()), MicStatus::authorized);
    EXPECT_TRUE(testing::resultOf(manager->requestMicrophoneAccessIfNeeded()));
    // Authorized: no second read.
    EXPECT_EQ(microphone->askCount(), asked + 2);
}

TEST_F(PermissionsManagerTest, MicrophoneIsNeverAskedWithoutAUsageDescription)
{
    microphone->setGranted(true);
    // Missing, blank, or not a text: a fault of the build, said at error level; nothing is read.
    for (const std::optional<QVariant>& description :
        { std::optional<QVariant>(), std::optional<QVariant>(QStringLiteral(" \n\t ")), std::optional<QVariant>(42) }) {
        QVariantMap values = InfoDictionary::main().values();
        values.remove(PermissionsManager::microphoneUsageDescriptionKey);
        if (description)
            values.insert(PermissionsManager::microphoneUsageDescriptionKey, *description);
        InfoDictionary::setMainForTesting(values);
        const int asked = microphone->askCount();
        venkal::test::WarningLog log(QStringLiteral("venkal.permissions"));
        EXPECT_FALSE(testing::resultOf(manager->requestMicrophoneAccessIfNeeded()));
        EXPECT_EQ(microphone->askCount(), asked);
        ASSERT_EQ(venkal::test::WarningLog::lines().size(), 1);
        EXPECT_TRUE(venkal::test::WarningLog::lines().first().contains(QStringLiteral("usage description is missing")));
    }
    InfoDictionary::setMainForTesting(std::nullopt);
    EXPECT_TRUE(testing::resultOf(manager->requestMicrophoneAccessIfNeeded())) << "the build's own dictionary has one";
}

TEST_F(PermissionsManagerTest, TrustFoundByAnyCheckForgetsTheLastPrompt)
{
    // The prompt leaves the process untrusted: the time stays, and the check without a prompt
    // keeps it while still untrusted.
    EXPECT_FALSE(testing::resultOf(manager->promptAccessibilityIfNeeded()));
    EXPECT_EQ(manager->lastAccessibilityPromptAt(), clock);
    EXPECT_FALSE(testing::resultOf(manager->isAccessibilityTrusted()));
    EXPECT_EQ(manager->lastAccessibilityPromptAt(), clock);
    EXPECT_EQ(accessibilitySwitch->requests, 1) << "the plain check never prompts";

    accessibility->setGranted(true);
    EXPECT_TRUE(testing::resultOf(manager->isAccessibilityTrusted()));
    EXPECT_EQ(manager->lastAccessibilityPromptAt(), std::nullopt);

    // A prompt that grants trust forgets its own time too: a later loss prompts at once.
    accessibility->setGranted(false);
    clock = clock.addSecs(60);
    accessibilitySwitch->onSwitchOn = [this] { accessibility->setGranted(true); };
    EXPECT_TRUE(testing::resultOf(manager->promptAccessibilityIfNeeded()));
    EXPECT_EQ(accessibilitySwitch->requests, 2);
    EXPECT_EQ(manager->lastAccessibilityPromptAt(), std::nullopt);
    accessibility->setGranted(false);
    accessibilitySwitch->onSwitchOn = nullptr;
    clock = clock.addSecs(1);
    EXPECT_FALSE(testing::resultOf(manager->promptAccessibilityIfNeeded()));
    EXPECT_EQ(accessibilitySwitch->requests, 3);
}

TEST_F(PermissionsManagerTest, AccessibilityTrustPromptsOnlyWhenAskedAndUntrusted)
{
    EXPECT_FALSE(testing::resultOf(manager->accessibilityTrust(false)));
    EXPECT_EQ(accessibilitySwitch->requests, 0);

    accessibilitySwitch->onSwitchOn = [this] { accessibility->setGranted(true); };
    EXPECT_TRUE(testing::resultOf(manager->accessibilityTrust(true)));
    EXPECT_EQ(accessibilitySwitch->requests, 1);
    // Trusted: asking with a prompt shows none.
    EXPECT_TRUE(testing::resultOf(manager->accessibilityTrust(true)));
    EXPECT_EQ(accessibilitySwitch->requests, 1);
}

TEST_F(PermissionsManagerTest, PromptIsRateLimitedToOncePerFifteenSeconds)
{
    // The desktop takes the request but trust does not follow (the bus stays off).
    EXPECT_FALSE(testing::resultOf(manager->promptAccessibilityIfNeeded()));
    EXPECT_EQ(accessibilitySwitch->requests, 1);
    EXPECT_EQ(manager->lastAccessibilityPromptAt(), clock);
    const QDateTime firstPrompt = clock;

    clock = clock.addMSecs(14'999);
    EXPECT_FALSE(testing::resultOf(manager->promptAccessibilityIfNeeded()));
    EXPECT_EQ(accessibilitySwitch->requests, 1);
    EXPECT_EQ(manager->lastAccessibilityPromptAt(), firstPrompt) << "a skipped prompt keeps the first time";

    clock = firstPrompt.addSecs(15);
    accessibilitySwitch->onSwitchOn = [this] { accessibility->setGranted(true); };
    EXPECT_TRUE(testing::resultOf(manager->promptAccessibilityIfNeeded()));
    EXPECT_EQ(accessibilitySwitch->requests, 2);

    // Trusted: the date is cleared, so a later loss of trust may prompt at once.
    EXPECT_TRUE(testing::resultOf(manager->promptAccessibilityIfNeeded()));
    EXPECT_EQ(manager->lastAccessibilityPromptAt(), std::nullopt);
    EXPECT_EQ(accessibilitySwitch->requests, 2);
}

TEST_F(PermissionsManagerTest, TwoPromptsWhileTheBusIsAskedPromptOnce)
{
    accessibility->hold();
    auto first = manager->promptAccessibilityIfNeeded();
    auto second = manager->promptAccessibilityIfNeeded();
    ASSERT_EQ(accessibility->openQuestionCount(), 2);
    accessibility->release();
    EXPECT_FALSE(testing::resultOf(std::move(first)));
    EXPECT_FALSE(testing::resultOf(std::move(second)));
    EXPECT_EQ(accessibilitySwitch->requests, 1);
}

TEST_F(PermissionsManagerTest, PrivacySettingsAnchorsOpenTheirPages)
{
    EXPECT_TRUE(manager->openPrivacySettings(QStringLiteral("Privacy_Microphone")));
    EXPECT_TRUE(manager->openPrivacySettings(QStringLiteral("Privacy_Accessibility")));
    EXPECT_FALSE(manager->openPrivacySettings(QStringLiteral("Privacy_Camera")));
    EXPECT_EQ(panes->opened,
        (QList<SettingsPaneOpener::Pane> { SettingsPaneOpener::Pane::sound, SettingsPaneOpener::Pane::accessibility }));
    panes->opens = false;
    EXPECT_FALSE(manager->openPrivacySettings(QStringLiteral("Privacy_Accessibility")));

    panes->opens = true;
    panes->opened.clear();
    EXPECT_TRUE(manager->openPrivacySettings(QStringLiteral("Privacy_Calendars")));
    EXPECT_TRUE(manager->openPrivacySettings(QStringLiteral("Privacy_Reminders")));
    EXPECT_FALSE(manager->openPrivacySettings(QStringLiteral("Privacy_Automation")));
    EXPECT_EQ(panes->opened,
        (QList<SettingsPaneOpener::Pane> { SettingsPaneOpener::Pane::calendar, SettingsPaneOpener::Pane::calendar }));

    PermissionsManager bare({});
    EXPECT_FALSE(bare.openPrivacySettings(QStringLiteral("Privacy_Accessibility")));
    EXPECT_FALSE(testing::resultOf(bare.promptAccessibilityIfNeeded()));
    EXPECT_FALSE(testing::resultOf(bare.requestMicrophoneAccessIfNeeded()));
}

// The real accessibility bus launcher on a private session bus, started switched off: the
// prompt switches it on and the probe then reads it as trusted.
TEST(PermissionsManagerOnTheAccessibilityBus, PromptSwitchesTheLauncherOn)
{
    const QString launcherPath = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    ASSERT_TRUE(QFile::exists(launcherPath)) << "at-spi-bus-launcher is missing (Debian package at-spi2-core)";
    testing::PrivateDbusBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorText().toStdString();

    QProcess launcher;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    environment.remove(QStringLiteral("DISPLAY"));
    launcher.setProcessEnvironment(environment);
    launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launcher.start(launcherPath, { QStringLiteral("--a11y=0") });
    ASSERT_TRUE(launcher.waitForStarted());
    auto stopLauncher = qScopeGuard([&] {
        launcher.terminate();
        if (!launcher.waitForFinished(3000))
            launcher.kill();
        launcher.waitForFinished(3000);
    });

    QDBusConnection application = bus.connect(QStringLiteral("application"));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return application.interface()->isServiceRegistered(AtspiAccessibilityProbe::busService).value(); },
        "the launcher on the bus"));

    PermissionsManager::Dependencies dependencies;
    dependencies.accessibility = std::make_shared<AtspiAccessibilityProbe>(application);
    dependencies.accessibilitySwitch = std::make_shared<AtspiAccessibilitySwitch>(application);
    PermissionsManager manager(std::move(dependencies));

    EXPECT_FALSE(testing::resultOf(manager.accessibilityTrust(false)));
    EXPECT_TRUE(testing::resultOf(manager.promptAccessibilityIfNeeded()));
    EXPECT_EQ(manager.lastAccessibilityPromptAt(), std::nullopt) << "trusted after the prompt";
    EXPECT_TRUE(testing::resultOf(AtspiAccessibilityProbe(application).isGranted()));
    // Trusted now: asking again clears the prompt time and shows none.
    EXPECT_TRUE(testing::resultOf(manager.promptAccessibilityIfNeeded()));
    EXPECT_EQ(manager.lastAccessibilityPromptAt(), std::nullopt);
}

} // namespace
} // namespace venkal
