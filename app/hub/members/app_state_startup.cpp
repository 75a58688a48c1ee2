// The hub's start-up sequence. Steps whose feature is not part of this build are skipped
// through their empty service slot (see HubServices); docs/architecture.md keeps the table
// of steps and their owners.

#include "app/hub/app_state.h"

#include "account/signin/firebase_auth_service.h"
#include "app/account/hub_account_state.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/assistants/workspace/expression_workspace_store.h"
#include "app/errors/error_center_log.h"
#include "app/home/home_scoped_data.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/lifecycle/hub_lifecycle_observers.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/settings/settings_store.h"
#include "app/shell/runtime_status_model.h"
#include "app/shell/tarvo_palette.h"
#include "app/shortcuts/hotkey.h"
#include "app/storage/firebase_local_data_scope.h"
#include "audio/recording/recording_temp_files.h"
#include "insertion/selection/selected_text_reader.h"

#include <QLoggingCategory>
#include <QPointer>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(lcAppStartup, "venkal.startup")

const QString kRestartedBeforeWrite = QStringLiteral("app_restarted_before_write");
const QString kRestartedWithPartialResult = QStringLiteral("app_restarted_with_partial_result");
const QString kRestartedAfterRequest = QStringLiteral("app_restarted_after_request");

}  // namespace

void AppState::runStartupSequence()
{
    const QDateTime now = m_environment.now();
    m_runningStartupSequence = true;

    // Loading and repair, while every scoped store still uses its bare keys.
    loadSettingsAtStartup();                                                     // 1
    // A first start makes its built-ins in the interface's language: refreshing them is then a
    // comparison, not a search through every text they were ever shipped with.
    const InterfaceLanguage language = m_settingsModel->value().interfaceLanguage;
    const ExpressionWorkspace loadedWorkspace                                    // 2
        = m_workspaceStore->loadRaw(language).value_or(ExpressionWorkspace::defaultWorkspace(language));
    m_userData->setWorkspace(refreshedBuiltInWorkspace(loadedWorkspace, language));
    presentOfficialAgentMigrationNoticeIfNeeded(loadedWorkspace);
    if (m_services.diagnostics) {                                                // 3, 4
        m_services.diagnostics->loadUsageStats();
        m_services.diagnostics->reloadPipelineDiagnostics();
    }
    if (m_services.learning)                                                     // 5-7, 18
        m_services.learning->loadAtStartup(now);
    // A History at its bound decodes on a worker; what needs it (9, 17) runs once it is in.
    m_historyStore->loadInBackground([this](const QList<ExpressionHistoryEntry>& history) {
        setRecentExpressions(history);                                           // 8
        if (m_services.home) {                                                   // 9
            const HomeScopedData home = m_services.home->loadAtStartup(recentExpressions());
            m_userData->setExpressionAnalytics(home.expressionAnalytics);
            m_userData->setHomeWorkflowActivitySnapshot(home.workflowActivity);
        }
        if (!recentExpressions().isEmpty())                                      // 17
            m_historyStore->save(recentExpressions());
    });
    m_errorCenter->loadAtStartup();                                              // 10
    errorLogLoaded();
    if (m_services.voiceWorkflows) {                                             // 11-14
        m_services.voiceWorkflows->loadConnectorsAndPreferences();
        m_services.voiceWorkflows->reconcileInterruptedRuns(now, kRestartedBeforeWrite, kRestartedWithPartialResult,
                                                            kRestartedAfterRequest);
        m_services.voiceWorkflows->seedDefaultIntentPreferencesIfNeeded();
    }

    // Re-saving what loading repaired.
    if (m_settingsWereRepaired)                                                  // 15
        saveSettings(m_settingsModel->value());
    m_workspaceStore->save(m_userData->workspace());                            // 16

    // Account and data scope. The stored session may still be on its way from the secret
    // service (the GUI thread never waits for it): what belongs to the account then waits for it.
    m_startupTime = now;
    bindAccountDataScope();                                                      // 19-21
    const bool accountPending = awaitStoredAccountAtStartup();
    if (!accountPending)
        recoverAccountWorkAtStartup();                                           // 21a, 23, 24
    if (m_services.voiceWorkflows)                                               // 22
        m_services.voiceWorkflows->exportVoiceCommandAcceptanceCatalogIfRequested();

    refreshTelemetryContext();                                                   // 25

    // Monitoring, listeners and recovery.
    if (m_services.diagnostics)                                                  // 26
        m_services.diagnostics->configureResponsivenessMonitoring();
    if (!accountPending && m_services.diagnostics)                               // 27
        m_services.diagnostics->trackAppOpened(QStringLiteral("launch"));
    startInputDeviceRepair();                                                    // 28
    configureHotkeys(false);                                                     // 29
    if (m_services.recording)                                                    // 30
        m_services.recording->installInteractionAnchorMonitors(*this);
    if (!accountPending)
        presentAccountWorkAtStartup();                                           // 31-33

    // First texts and background work.
    setFirstTexts();                                                             // 34, 37
    startBackgroundWork();                                                       // 35, 38-43

    m_runningStartupSequence = false;
    if (const std::optional<QString> failure = std::exchange(m_startupSettingsSaveFailure, std::nullopt))
        reportSettingsSaveFailure(*failure);
}

bool AppState::awaitStoredAccountAtStartup()
{
    FirebaseAuthService* auth = m_environment.auth;
    if (!auth || !auth->isRestoringPersistedSession())
        return false;
    m_awaitingStartupAccount = true;
    // The person's account is on its way from the keyring, whose unlock prompt may be up: the
    // window says the account waits for it, not "Guest" over the defaults, until it is read.
    const bool readingStoredAccount = auth->isReadingStoredSession();
    if (readingStoredAccount)
        account().setIsWaitingForKeyring(true);
    // Connected before anyone else can wait for the restore, so that the recovery runs before
    // any work of this run that waited for the account.
    QPointer<AppState> weakSelf(this);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(auth, &FirebaseAuthService::persistedSessionRestored, this,
        [weakSelf, connection, readingStoredAccount, service = QPointer(auth)] {
        QObject::disconnect(*connection);
        if (!weakSelf)
            return;
        if (readingStoredAccount)
            weakSelf->account().setIsWaitingForKeyring(false);
        // The stored account's data was worked on meanwhile; a read that found no session (its
        // secret gone from the keyring) leaves no account, whose own data the start goes on with.
        if (service && !service->currentUser() && weakSelf->m_firebaseDataNamespace)
            weakSelf->handleFirebaseSessionChange(std::nullopt);
        weakSelf->runAccountStartupSteps();
    });
    qCInfo(lcAppStartup) << "the stored session is still being read; the account's start-up steps wait for it";
    return true;
}

void AppState::runAccountStartupSteps()
{
    if (!std::exchange(m_awaitingStartupAccount, false))
        return;
    qCInfo(lcAppStartup).noquote() << "the stored session was read; the account's start-up steps run now"
                                   << (m_firebaseDataNamespace ? "(with an account)" : "(without an account)");
    recoverAccountWorkAtStartup();
    if (m_services.diagnostics)
        m_services.diagnostics->trackAppOpened(QStringLiteral("launch"));
    presentAccountWorkAtStartup();
    for (std::function<void()>& listed : std::exchange(m_startupParkedWorkWaiters, {}))
        whenStartupParkedWorkListed(std::move(listed));
}

void AppState::whenStartupParkedWorkListed(std::function<void()> listed)
{
    if (m_awaitingStartupAccount) {
        m_startupParkedWorkWaiters.append(std::move(listed));
        return;
    }
    if (m_services.contentActions)
        m_services.contentActions->whenPendingTasksListed(std::move(listed));
    else
        listed();
}

void AppState::recoverAccountWorkAtStartup()
{
    recoverDeliveredHistory(m_startupTime);
    if (m_services.contentActions) {
        m_services.contentActions->migrateLegacyUnknownOutcomesForCurrentScope();
        m_services.contentActions->reconcileInterrupted(m_firebaseDataNamespace, kRestartedAfterRequest);
    }
}

void AppState::presentAccountWorkAtStartup()
{
    if (m_services.recordingControl)
        m_services.recordingControl->offerKeptRecordingsAtStartup();
    if (!m_services.contentActions)
        return;
    m_services.contentActions->restoreRestartedUnknownOutcomeIfNeeded();
    m_services.contentActions->refreshPendingVoiceCommandTasks();
    m_services.contentActions->refreshPendingCastTasks();
}

void AppState::loadSettingsAtStartup()
{
    // The credentials kept in the secret store follow when it answers (applyStoredCredentials):
    // a locked keyring must not hold up the start-up.
    const AppSettings loaded = m_settingsStore->load();
    AppSettings sanitized = loaded.sanitizedHotkeys();
    m_shortcutsWereReset = !(sanitized == loaded);
    sanitized.appearanceMode = TarvoPalette::folded(sanitized.appearanceMode);
    m_settingsWereRepaired = !(sanitized == loaded);
    m_settingsModel = std::make_unique<SettingsModel>(sanitized);
    TarvoPalette::shared().apply(sanitized.appearanceMode);
    applyStoredCredentials();
}

void AppState::setFirstTexts()
{
    const InterfaceLanguage language = m_settingsModel->value().interfaceLanguage;
    const QString notTested = VenkalCopy(language).text(QStringLiteral("未测试"), QStringLiteral("Not tested"));
    setAiConnectionStatus(notTested);
    setRewriteConnectionStatus(notTested);

    if (m_shortcutsWereReset) {
        m_runtimeStatus->setStatusMessage(VenkalCopy(language).text(
            QStringLiteral("部分快捷键已重置。"), QStringLiteral("Some shortcuts were reset.")));
    } else {
        m_runtimeStatus->setStatusMessage(readyStatusMessage());
    }
}

QString AppState::interfaceLanguageCode() const
{
    return rawValue(m_settingsModel->value().interfaceLanguage);
}

void AppState::startInputDeviceRepair()
{
    if (!m_services.audio)
        return;
    QPointer<AppState> weakSelf(this);
    QMetaObject::invokeMethod(
        this,
        [weakSelf] {
            if (!weakSelf || !weakSelf->m_services.audio)
                return;
            weakSelf->m_services.audio->recoverDanglingInputDeviceOverride(
                [weakSelf](AudioHubService::RestoreResult result) {
                    if (!weakSelf || result.status == QLatin1String("notNeeded"))
                        return;
                    if (!weakSelf->m_services.diagnostics)
                        return;
                    QVariantMap parameters{{QStringLiteral("status"), result.status}};
                    parameters.insert(QStringLiteral("error_code"),
                                      result.errorCode ? QVariant(*result.errorCode) : QVariant());
                    weakSelf->m_services.diagnostics->logEvent(QStringLiteral("audio_input_restore_on_launch"),
                                                               parameters);
                });
        },
        Qt::QueuedConnection);
}

void AppState::startBackgroundWork()
{
    if (m_account->hasFirebaseSession())                                         // 35
        scheduleRemoteAgentSync();
    startPermissionRefreshAtStartup();                                           // 36
    if (m_services.audio) {                                                      // 38
        // The recorder's own naming rule, so that the sweep finds what a crashed run left.
        // A take that an earlier run recorded or processed and never answered is kept for the
        // person first; only what holds no words goes.
        std::function<bool(const QString&)> keep;
        std::function<void()> afterwards;
        if (RecordingControlHubService* control = m_services.recordingControl.get()) {
            keep = [control](const QString& path) { return control->keepLeftoverRecording(path); };
            QPointer<AppState> weakSelf(this);
            afterwards = [weakSelf] {
                QMetaObject::invokeMethod(weakSelf, [weakSelf] {
                    if (weakSelf && weakSelf->m_services.recordingControl)
                        weakSelf->m_services.recordingControl->offerLeftoverRecordings();
                }, Qt::QueuedConnection);
            };
        }
        m_services.audio->removeOrphanedRecordings(m_environment.temporaryDirectory,
            RecordingTempFiles::profileIdentifier(), std::move(keep), std::move(afterwards));
    }
    // 39: the termination observer is the hub's own, so that the flush outlives the hub.
    m_lifecycleObservers->installPrewarmLifecycleObservers(m_environment.sleep, m_environment.lifecycle);
    installTerminationObserver();
    schedulePipelinePrewarmIfNeeded(QStringLiteral("startup"), true);            // 40
    if (m_services.catalog)                                                      // 41
        m_services.catalog->scheduleDiscoverStartupSyncIfNeeded();
    m_updateController->checkForUpdatesInBackground(false);                      // 42
    if (m_services.recording) {                                                  // 43
        QPointer<AppState> weakSelf(this);
        m_services.recording->setInterruptionHandler([weakSelf](std::optional<QUrl> fileURL) {
            if (weakSelf && weakSelf->m_services.recording)
                weakSelf->m_services.recording->handleRecordingInterruption(fileURL);
        });
    }
}

}  // namespace venkal
