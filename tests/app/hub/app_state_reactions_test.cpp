#include "app/hub/app_state.h"
#include "tests/app/hub_test_environment.h"

#include "app/lifecycle/app_responsiveness_monitor.h"
#include "app/storage/background_file_store.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/assistants/workspace/expression_workspace_store.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/venkal_localization_catalog.h"
#include "app/shell/runtime_status_model.h"
#include "app/settings/settings_model.h"
#include "app/settings/settings_store.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/support/fakes/fake_hotkey_center.h"
#include "tests/support/fakes/scripted_hub_services.h"
#include "tests/support/runner/test_wait.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::FakeHotkeyCenter;

class CountingDiagnostics final : public testing::QuietDiagnostics {
public:
    explicit CountingDiagnostics(int& telemetryRefreshes)
        : m_telemetryRefreshes(telemetryRefreshes)
    {
    }
    void syncUserProperties(const AppSettings&, const ExpressionWorkspace&, const PermissionSnapshot&,
        const std::optional<FirebaseAuthenticatedUser>&) override
    {
        ++m_telemetryRefreshes;
    }

private:
    int& m_telemetryRefreshes;
};

class LoggingLearning final : public LearningHubService {
public:
    explicit LoggingLearning(QStringList& log)
        : m_log(log)
    {
    }
    void loadAtStartup(const QDateTime&) override { }
    void reloadScopedUserData(const QDateTime&) override { }
    void cancelCorrectionLearningRuntime() override { }
    void stopLearningCardSpeech() override { m_log << QStringLiteral("stopLearningCardSpeech"); }
    void invalidateLearningCardRequests() override { m_log << QStringLiteral("invalidateLearningCardRequests"); }

private:
    QStringList& m_log;
};

class StageRecorder final : public AppResponsivenessMonitor {
public:
    void setStage(AppResponsivenessStage stage) override { stages.push_back(stage); }
    std::vector<AppResponsivenessStage> stages;
};

class AppStateReactionsTest : public ::testing::Test {
protected:
    std::unique_ptr<AppState> makeHub()
    {
        AppState::Environment env = testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle, secrets);
        HubServices services;
        auto center = std::make_unique<FakeHotkeyCenter>();
        hotkeys = center.get();
        services.hotkeys = std::move(center);
        services.diagnostics = std::make_unique<CountingDiagnostics>(telemetryRefreshes);
        services.learning = std::make_unique<LoggingLearning>(learningLog);
        return std::make_unique<AppState>(std::move(env), std::move(services));
    }

    AppSettings storedSettings() const
    {
        SettingsStore store(defaults, secrets, [] { return QStringList { QStringLiteral("en-US") }; });
        return testing::resultOf(store.loadWithCredentials());
    }

    int registrationPasses() const { return int(hotkeys->calls.count(QStringLiteral("clearAll(true)")) + hotkeys->calls.count(QStringLiteral("clearAll(false)"))); }

    QTemporaryDir storeDir;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    LifecycleNotices lifecycle;
    FakeHotkeyCenter* hotkeys = nullptr;
    int telemetryRefreshes = 0;
    QStringList learningLog;
};

TEST_F(AppStateReactionsTest, StartupRegistersTheShortcutsAndNamesTheDictationAssistant)
{
    auto hub = makeHub();
    EXPECT_EQ(registrationPasses(), 1);
    EXPECT_TRUE(hotkeys->registeredHotkeys().contains(Hotkey::doubleTapCommand()));
    EXPECT_EQ(hub->runtimeStatus().statusMessage(), QStringLiteral("Press Ctrl Ctrl to run AI Dictation."));
}

TEST_F(AppStateReactionsTest, AnUnchangedSettingsRecordIsSavedAndOnlyRefreshesTelemetry)
{
    auto hub = makeHub();
    const int passes = registrationPasses();
    const int refreshes = telemetryRefreshes;
    hub->runtimeStatus().setStatusMessage(QStringLiteral("kept"));

    hub->writeSettings(hub->settingsModel().value());

    EXPECT_TRUE(defaults->contains(QStringLiteral("venkal.settings.v1")));
    EXPECT_EQ(registrationPasses(), passes);
    EXPECT_EQ(telemetryRefreshes, refreshes + 1);
    EXPECT_EQ(hub->runtimeStatus().statusMessage(), QStringLiteral("kept"));
    EXPECT_TRUE(learningLog.isEmpty());
}

TEST_F(AppStateReactionsTest, RepairedShortcutsAreStoredAnnouncedAndRegistered)
{
    // A smart-reply shortcut the desktop reserves (Command-V) and a base shortcut other than
    // double-tap Command are both repaired, never refused.
    const std::vector<std::pair<const char*, std::function<void(AppSettings&)>>> cases {
        { "command-v smart reply", [](AppSettings& s) { s.smartReplyModule.shortcut = Hotkey { 9, Hotkey::command }; } },
        { "single-key base", [](AppSettings& s) { s.baseHotkey = Hotkey { 0, Hotkey::control }; } },
    };
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        defaults = std::make_shared<InMemoryUserDefaults>();
        auto hub = makeHub();
        const int passes = registrationPasses();
        const int refreshes = telemetryRefreshes;
        AppSettings broken = hub->settingsModel().value();
        edit(broken);

        hub->writeSettings(broken);

        const AppSettings repaired = AppSettings {}.sanitizedHotkeys();
        EXPECT_EQ(hub->settingsModel().value().baseHotkey, Hotkey::doubleTapCommand());
        EXPECT_EQ(hub->settingsModel().value().smartReplyModule.shortcut, repaired.smartReplyModule.shortcut);
        EXPECT_EQ(storedSettings().smartReplyModule.shortcut, repaired.smartReplyModule.shortcut);
        EXPECT_EQ(storedSettings().baseHotkey, Hotkey::doubleTapCommand());
        EXPECT_EQ(hub->runtimeStatus().statusMessage(), QStringLiteral("Some shortcuts were reset."));
        // Repaired back to what was registered: nothing to register anew, no telemetry on
        // this path.
        EXPECT_EQ(registrationPasses(), passes);
        EXPECT_EQ(telemetryRefreshes, refreshes);
    }
}

TEST_F(AppStateReactionsTest, AFoldedAppearanceIsStoredWithoutTouchingTheStatusLine)
{
    auto hub = makeHub();
    hub->runtimeStatus().setStatusMessage(QStringLiteral("kept"));
    AppSettings settings = hub->settingsModel().value();
    settings.appearanceMode = TarvoAppearanceMode::peach;

    hub->writeSettings(settings);

    EXPECT_EQ(hub->settingsModel().value().appearanceMode, TarvoAppearanceMode::light);
    EXPECT_EQ(storedSettings().appearanceMode, TarvoAppearanceMode::light);
    EXPECT_EQ(hub->runtimeStatus().statusMessage(), QStringLiteral("kept"));
}

TEST_F(AppStateReactionsTest, ALanguageSwitchRelabelsWhatWasNotTestedAndTheReadySentence)
{
    auto hub = makeHub();
    hub->setRewriteConnectionStatus(QStringLiteral("Connected in 120 ms"));
    AppSettings chinese = hub->settingsModel().value();
    chinese.interfaceLanguage = InterfaceLanguage::chinese;

    hub->writeSettings(chinese);

    EXPECT_EQ(learningLog,
        (QStringList { QStringLiteral("stopLearningCardSpeech"), QStringLiteral("invalidateLearningCardRequests") }));
    EXPECT_EQ(hub->aiConnectionStatus(), QStringLiteral("未测试"));
    EXPECT_EQ(hub->rewriteConnectionStatus(), QStringLiteral("Connected in 120 ms"));
    EXPECT_EQ(hub->runtimeStatus().statusMessage(), QStringLiteral("按下 Ctrl Ctrl 运行 语音输入。"));
    // The built-in assistant took its Chinese name.
    const auto& agents = hub->userData().workspace().agents;
    EXPECT_TRUE(std::any_of(
        agents.begin(), agents.end(), [](const ExpressionAgent& agent) { return agent.name == QStringLiteral("语音输入"); }));
}

TEST_F(AppStateReactionsTest, ALanguageSwitchShowsTheNewLanguageAtOnceAndKeepsOnlyItsTranslations)
{
    auto hub = makeHub();
    // As two seconds after an English start: the catalog holds no translation.
    VenkalLocalizationCatalog::shared().keepOnlyLanguage(InterfaceLanguage::english);
    ASSERT_TRUE(VenkalLocalizationCatalog::shared().heldLanguages().isEmpty());
    const struct {
        InterfaceLanguage language;
        const char* dictationName;
        const char* readySentence;
    } switches[] = {
        { InterfaceLanguage::german, "KI-Diktat", "Drücke Ctrl Ctrl, um KI-Diktat auszuführen." },
        { InterfaceLanguage::french, "Dictée IA", "Appuyez sur Ctrl Ctrl pour lancer Dictée IA." },
    };
    for (const auto& to : switches) {
        AppSettings settings = hub->settingsModel().value();
        settings.interfaceLanguage = to.language;
        hub->writeSettings(settings);
        const auto& agents = hub->userData().workspace().agents;
        EXPECT_TRUE(std::any_of(agents.begin(), agents.end(),
            [&](const ExpressionAgent& agent) { return agent.name == QString::fromUtf8(to.dictationName); }))
            << to.dictationName;
        EXPECT_EQ(hub->runtimeStatus().statusMessage(), QString::fromUtf8(to.readySentence));
        EXPECT_EQ(VenkalLocalizationCatalog::shared().heldLanguages(), QList<InterfaceLanguage> { to.language });
    }
}

TEST_F(AppStateReactionsTest, ALanguageSwitchDuringARecordingLeavesTheStatusLine)
{
    auto hub = makeHub();
    hub->setIsRecording(true);
    hub->runtimeStatus().setStatusMessage(QStringLiteral("Recording..."));
    AppSettings chinese = hub->settingsModel().value();
    chinese.interfaceLanguage = InterfaceLanguage::chinese;

    hub->writeSettings(chinese);

    EXPECT_EQ(hub->runtimeStatus().statusMessage(), QStringLiteral("Recording..."));
    EXPECT_EQ(hub->aiConnectionStatus(), QStringLiteral("未测试"));
}

TEST_F(AppStateReactionsTest, WorkspaceStoresAreSavedNormalizedAndRegisterShortcutsWhenNeeded)
{
    auto hub = makeHub();
    const int passes = registrationPasses();
    const int refreshes = telemetryRefreshes;

    // Unchanged: saved again, telemetry refreshed, nothing registered.
    hub->userData().setWorkspace(hub->userData().workspace());
    EXPECT_EQ(registrationPasses(), passes);
    EXPECT_EQ(telemetryRefreshes, refreshes + 1);

    // A workspace that normalizing repairs (a built-in dropped) is stored once more in its
    // repaired form, and the shortcuts are registered anew whatever changed.
    ExpressionWorkspace broken = hub->userData().workspace();
    ASSERT_FALSE(broken.agents.isEmpty());
    broken.agents.removeFirst();
    hub->userData().setWorkspace(broken);
    EXPECT_EQ(hub->userData().workspace(), broken.normalized());
    EXPECT_FALSE(hub->userData().isNormalizingWorkspace());
    EXPECT_EQ(registrationPasses(), passes + 1);
    EXPECT_EQ(telemetryRefreshes, refreshes + 1);
}

TEST_F(AppStateReactionsTest, SelectingAnotherAssistantWhileIdleShowsTheReadySentence)
{
    auto hub = makeHub();
    hub->runtimeStatus().setStatusMessage(QStringLiteral("something else"));
    ExpressionWorkspace workspace = hub->userData().workspace();
    ASSERT_GE(workspace.agents.size(), 2);
    workspace.selectedAgentID = workspace.agents.at(1).id;
    if (workspace.selectedAgentID == hub->userData().workspace().selectedAgentID)
        workspace.selectedAgentID = workspace.agents.at(0).id;

    hub->userData().setWorkspace(workspace);

    EXPECT_EQ(hub->runtimeStatus().statusMessage(), QStringLiteral("Press Ctrl Ctrl to run AI Dictation."));
}

TEST_F(AppStateReactionsTest, TheResponsivenessStageFollowsTheFlagsOnlyWithAMonitor)
{
    auto hub = makeHub();
    hub->recording().setIsBusy(true);
    EXPECT_EQ(hub->userData().responsivenessStage(), AppResponsivenessStage::idle);

    auto monitor = std::make_shared<StageRecorder>();
    hub->userData().setResponsivenessMonitor(monitor);
    EXPECT_EQ(hub->userData().responsivenessStage(), AppResponsivenessStage::processing);

    hub->recording().setRecordingStartupID(QUuid::createUuid());
    EXPECT_EQ(hub->userData().responsivenessStage(), AppResponsivenessStage::recordingStartup);
    hub->recording().setRecordingStartupID(std::nullopt);
    hub->setIsRecording(true);
    EXPECT_EQ(hub->userData().responsivenessStage(), AppResponsivenessStage::recording);
    hub->setIsRecording(false);
    hub->recording().setIsBusy(false);
    EXPECT_EQ(hub->userData().responsivenessStage(), AppResponsivenessStage::idle);
    // Only changes are passed on.
    EXPECT_EQ(monitor->stages,
        (std::vector<AppResponsivenessStage> { AppResponsivenessStage::processing,
            AppResponsivenessStage::recordingStartup, AppResponsivenessStage::processing,
            AppResponsivenessStage::recording, AppResponsivenessStage::processing, AppResponsivenessStage::idle }));
}

} // namespace
} // namespace venkal
