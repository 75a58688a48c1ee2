#include "app/hub/app_state.h"
#include "tests/app/hub_test_environment.h"

#include "app/storage/background_file_store.h"
#include "app/storage/firebase_local_data_scope.h"
#include "app/shell/runtime_status_model.h"
#include "app/storage/scoped_defaults_data_store.h"
#include "app/settings/settings_model.h"
#include "app/settings/settings_store.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// Records the order in which the hub reaches its feature seams.
struct CallLog {
    QStringList calls;
};

class RecordingAssistants final : public AssistantHubService {
public:
    explicit RecordingAssistants(CallLog& log) : m_log(log) {}
    void synchronizeRemoteCustomAgents(std::function<void()> finished) override
    {
        m_log.calls << QStringLiteral("sync");
        finished();
    }
    void cancelRemoteCustomAgentSync() override { m_log.calls << QStringLiteral("cancelSync"); }

private:
    CallLog& m_log;
};

class RecordingLearning final : public LearningHubService {
public:
    explicit RecordingLearning(CallLog& log) : m_log(log) {}
    void loadAtStartup(const QDateTime&) override { m_log.calls << QStringLiteral("loadLearning"); }
    void reloadScopedUserData(const QDateTime&) override { m_log.calls << QStringLiteral("reloadLearning"); }
    void cancelCorrectionLearningRuntime() override { m_log.calls << QStringLiteral("cancelCorrectionLearning"); }
    void stopLearningCardSpeech() override { m_log.calls << QStringLiteral("stopLearningCardSpeech"); }
    void invalidateLearningCardRequests() override { m_log.calls << QStringLiteral("invalidateLearningCardRequests"); }

private:
    CallLog& m_log;
};

class AppStateTest : public ::testing::Test {
protected:
    AppState::Environment environment()
    {
        return testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle);
    }

    QTemporaryDir storeDir;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    CallLog log;
};

TEST_F(AppStateTest, FirstLaunchWritesNoSettingsAndShowsTheReadyMessage)
{
    AppState state(environment(), HubServices {});
    EXPECT_FALSE(defaults->contains(QStringLiteral("venkal.settings.v1")));
    EXPECT_FALSE(state.shortcutsWereResetAtLaunch());
    // The default workspace holds the built-in AI dictation assistant; the sentence names it.
    EXPECT_EQ(state.runtimeStatus().statusMessage(), QStringLiteral("Press Ctrl Ctrl to run AI Dictation."));
    EXPECT_EQ(state.aiConnectionStatus(), QStringLiteral("Not tested"));
    EXPECT_EQ(state.rewriteConnectionStatus(), QStringLiteral("Not tested"));
    EXPECT_EQ(state.firebaseDataNamespace(), std::nullopt);
    EXPECT_FALSE(state.shouldShowOfficialAgentMigrationNotice());
    EXPECT_EQ(state.remoteAgentSyncTask(), std::nullopt);
}

TEST_F(AppStateTest, RepairedSettingsAreSavedAtOnce)
{
    // A stored record with a legacy light theme and a base shortcut that is not double-tap
    // Command: both are repaired at launch and the repaired record is saved.
    SettingsStore seed(defaults, std::make_shared<InMemorySecretStore>(), [] { return QStringList {QStringLiteral("en-US")}; });
    AppSettings stored = seed.load();
    stored.appearanceMode = TarvoAppearanceMode::atelier;
    stored.interfaceLanguage = InterfaceLanguage::chinese;
    testing::resultOf(seed.save(stored));

    AppState state(environment(), HubServices {});
    const AppSettings saved =
        SettingsStore(defaults, std::make_shared<InMemorySecretStore>(), [] { return QStringList {QStringLiteral("en-US")}; })
            .load();
    EXPECT_EQ(saved.appearanceMode, TarvoAppearanceMode::light);
    EXPECT_EQ(state.settingsModel().value().appearanceMode, TarvoAppearanceMode::light);
    EXPECT_EQ(state.aiConnectionStatus(), QStringLiteral("未测试"));
    EXPECT_EQ(state.runtimeStatus().statusMessage(), QStringLiteral("按下 Ctrl Ctrl 运行 语音输入。"));
}

TEST_F(AppStateTest, StartupReachesFeatureSeamsInOrder)
{
    HubServices services;
    services.assistants = std::make_unique<RecordingAssistants>(log);
    services.learning = std::make_unique<RecordingLearning>(log);

    AppState state(environment(), std::move(services));
    EXPECT_EQ(log.calls, (QStringList {QStringLiteral("loadLearning"), QStringLiteral("reloadLearning")}));
    // Signed out: no custom-assistant sync is started, now or later.
    QCoreApplication::processEvents();
    EXPECT_FALSE(log.calls.contains(QStringLiteral("sync")));
}

TEST_F(AppStateTest, ObservedWritesNotifyOnlyOnChangeButReactionsAlwaysRun)
{
    AppState state(environment(), HubServices {});
    QSignalSpy recording(&state, &AppState::isRecordingChanged);
    state.setIsRecording(false);
    EXPECT_EQ(recording.count(), 0);
    state.setIsRecording(true);
    EXPECT_EQ(recording.count(), 1);

    QSignalSpy message(&state, &AppState::voiceWorkflowStatusMessageChanged);
    QSignalSpy kind(&state, &AppState::voiceWorkflowStatusKindChanged);
    state.setVoiceWorkflowStatus(QStringLiteral("Saved"), ToastKind::success);
    EXPECT_EQ(message.count(), 1);
    EXPECT_EQ(state.voiceWorkflowStatusKind(), ToastKind::success);

    // The same text again stays silent but still clears the kind.
    state.setVoiceWorkflowStatusMessage(QStringLiteral("Saved"));
    EXPECT_EQ(message.count(), 1);
    EXPECT_EQ(state.voiceWorkflowStatusKind(), std::nullopt);

    // Message and kind already shown: both end as they were, the kind passing through none.
    state.setVoiceWorkflowStatus(QStringLiteral("Saved"), ToastKind::error);
    const int kindChanges = kind.count();
    state.setVoiceWorkflowStatus(QStringLiteral("Saved"), ToastKind::error);
    EXPECT_EQ(state.voiceWorkflowStatusMessage(), QStringLiteral("Saved"));
    EXPECT_EQ(state.voiceWorkflowStatusKind(), ToastKind::error);
    EXPECT_EQ(kind.count(), kindChanges + 2);
}

TEST_F(AppStateTest, RevisionCountersCountEveryAnnouncement)
{
    AppState state(environment(), HubServices {});
    const int savingsAtStart = state.homeSavingsRevision();
    state.noteVoiceCommandPreviewStoreWillChange();
    state.noteVoiceCommandPreviewStoreWillChange();
    state.noteCastChanged();
    state.noteHomeSavingsChanged();
    EXPECT_EQ(state.vozudiRidiStoreRevision(), 2);
    EXPECT_EQ(state.castRevision(), 1);
    EXPECT_EQ(state.homeSavingsRevision(), savingsAtStart + 1);
}

TEST_F(AppStateTest, SyncScheduledTwiceRunsOnlyTheSecond)
{
    HubServices services;
    services.assistants = std::make_unique<RecordingAssistants>(log);
    AppState state(environment(), std::move(services));
    log.calls.clear();

    state.scheduleRemoteAgentSync();
    const auto first = state.remoteAgentSyncTask();
    state.scheduleRemoteAgentSync();
    ASSERT_TRUE(first && state.remoteAgentSyncTask());
    EXPECT_NE(*first, *state.remoteAgentSyncTask());
    QCoreApplication::processEvents();
    EXPECT_EQ(log.calls, (QStringList {QStringLiteral("cancelSync"), QStringLiteral("sync")}));
}

TEST_F(AppStateTest, TerminationFlushesWritesMadeJustBeforeQuitting)
{
    HubServices services;
    services.learning = std::make_unique<RecordingLearning>(log);
    auto env = environment();
    const std::shared_ptr<BackgroundFileStore> files = env.files;
    auto state = std::make_unique<AppState>(std::move(env), std::move(services));

    files->writeJSONObject(QVariantList {QVariantMap {{QStringLiteral("a"), 1}}}, QStringLiteral("venkal.late-write"));
    emit lifecycle.willTerminate();
    QFile written(storeDir.filePath(QStringLiteral("venkal.late-write.json")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray(R"([{"a":1}])"));
    EXPECT_TRUE(log.calls.contains(QStringLiteral("cancelCorrectionLearning")));

    // Once the hub is gone the flush still runs.
    state.reset();
    files->writeJSONObject(QVariantList {QVariantMap {{QStringLiteral("b"), 2}}}, QStringLiteral("venkal.after-hub"));
    emit lifecycle.willTerminate();
    EXPECT_TRUE(QFile::exists(storeDir.filePath(QStringLiteral("venkal.after-hub.json"))));
}

TEST_F(AppStateTest, ScopeReachesEveryRegisteredStore)
{
    AppState state(environment(), HubServices {});
    ScopedDefaultsDataStore store(defaults);
    state.registerScopedStore(&store);
    const FirebaseLocalDataScope scope =
        FirebaseLocalDataScope::resolve(QStringLiteral("abc"), FirebaseLocalDataEnvironment::live);
    state.applyScopedFirebaseDataScope(scope);
    EXPECT_EQ(store.currentStorageKey(QStringLiteral("k")), QStringLiteral("k.session.firebase.abc.live"));
}

}  // namespace
}  // namespace venkal
