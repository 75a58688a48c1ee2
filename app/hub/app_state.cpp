#include "app/hub/app_state.h"
#include "app/hub/desktop_paste_receiver.h"
#include "insertion/hud/status_hud_controller.h"

#include "account/signin/firebase_auth_service.h"
#include "app/storage/background_file_store.h"
#include "app/errors/error_center_log.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/assistants/workspace/expression_workspace_store.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "app/account/hub_account_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/storage/firebase_local_data_scope.h"
#include "app/shell/runtime_status_model.h"
#include "app/storage/scoped_defaults_data_store.h"
#include "app/storage/scoped_file_data_store.h"
#include "app/settings/settings_model.h"
#include "app/settings/settings_store.h"
#include "app/workflows/connected_app_transport_preference_store.h"
#include "app/account/hub_account_change.h"
#include "app/account/hub_id_token_front.h"
#include "app/account/hub_sign_in_flows.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/lifecycle/hub_lifecycle_observers.h"
#include "app/analytics/analytics_log_sink.h"
#include "app/analytics/logging_analytics_service.h"
#include "app/lifecycle/permission_refresher.h"
#include "app/permissions/permissions_manager.h"
#include "app/lifecycle/pipeline_prewarm_scheduler.h"
#include "app/learning/learning_card_requests.h"
#include "app/account/runtime_admission_preparer.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "account/signin/installation_identity_store.h"
#include "audio/devices/input_device_permission_probe.h"
#include "platform/session/lifecycle_notices.h"
#include "platform/session/screen_environment.h"
#include "platform/linux/atspi_accessibility_probe.h"
#include "platform/linux/atspi/atspi_accessibility_switch.h"
#include "platform/linux/atspi/lazy_desktop_accessibility_client.h"
#include "insertion/focus/focus_workspace.h"
#include "platform/linux/desktop_settings_pane_opener.h"
#include "platform/linux/x11/windows/x11_desktop_session.h"
#include "platform/session/url_opener.h"
#include "platform/system/tasks/helper_process.h"
#include "platform/system/files/secret_store.h"
#include "platform/system/files/user_defaults.h"
#include "app/hub/observed.h"
#include "app/learning/personal_dictionary_store.h"
#include "insertion/writeback/coordinator/expression_writeback_finalization_registry.h"
#include "insertion/writeback/outcome/delivery_receipt.h"

#include <QDir>
#include <QMetaObject>
#include <QNetworkAccessManager>

#include <mutex>

namespace venkal {

struct AppState::StorageProblemRelay {
    std::mutex lock;
    AppState* hub = nullptr;

    void relay(const QString& key, const StorageProblem& problem)
    {
        std::lock_guard guard(lock);
        if (hub)
            QMetaObject::invokeMethod(
                hub, [hub = hub, key, problem] { hub->reportStorageProblem(key, problem); }, Qt::QueuedConnection);
    }
};

AppState::AppState(Environment environment, HubServices services, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_services(std::move(services))
    , m_runtimeStatus(std::make_unique<RuntimeStatusModel>())
    , m_settingsStore(std::make_unique<SettingsStore>(m_environment.defaults, m_environment.secrets,
                                                      m_environment.preferredLanguages
                                                          ? m_environment.preferredLanguages
                                                          : SettingsStore::PreferredLanguagesProvider(
                                                              SettingsStore::systemPreferredLanguages)))
    , m_recording(std::make_unique<HubRecordingState>())
    , m_account(std::make_unique<HubAccountState>())
    , m_userData(std::make_unique<HubUserDataState>())
    , m_panels(std::make_unique<HubPanelState>())
    , m_errorLogStore(std::make_unique<ScopedFileDataStore>(m_environment.defaults, m_environment.files))
    , m_diagnosticsDocumentStore(std::make_unique<ScopedFileDataStore>(m_environment.defaults, m_environment.files))
    , m_workspaceStore(std::make_unique<ExpressionWorkspaceStore>(m_environment.defaults, m_environment.files))
    , m_historyStore(std::make_unique<ExpressionHistoryStore>(m_environment.defaults, m_environment.files))
    , m_connectedAppTransportPreferences(std::make_unique<ConnectedAppTransportPreferenceStore>(
          *m_environment.defaults, ConnectedAppTransportPreferenceStore::standardStorageKey()))
    , m_historyModel(std::make_unique<HistoryModel>())
{
    if (!m_environment.now)
        m_environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    m_errorCenter = std::make_unique<ErrorCenterLog>(ErrorCenterLog::Environment { m_errorLogStore.get(),
        m_diagnosticsDocumentStore.get(), m_environment.now, [this] { return appRuntimeDiagnosticContext(); } });
    registerScopedStore(&m_workspaceStore->storage());
    registerScopedStore(&m_historyStore->storage());
    makeVoiceRecordStores();
    if (m_services.makeVoiceCommandPreviewRecoveryStore)
        m_voiceCommandPreviewRecoveryStore = m_services.makeVoiceCommandPreviewRecoveryStore(m_environment.secrets);
    if (m_services.learning)
        m_services.learning->attach(*this);
    if (m_services.diagnostics)
        m_services.diagnostics->attach(*this);
    m_expressionWritebackFinalizationRegistry
        = std::make_unique<BasicExpressionWritebackFinalizationRegistry<DeliveryReceipt>>();
    wireStorageProblemReports();
    makeExpressionWritebackEffectLedger();
    makeTextInjectors();
    watchTypingProgress();
    makeHotkeyRegistrar();
    makeSignInServices();
    makeAccountServices();
    makeAdmissionPreparer();
    makeLifecycleServices();
    // The dictation polish clients are made at launch, so the first dictation and the first
    // prewarm find them ready.
    firebaseExpressionPolishV2Service();
    expressionPolishAudioService();
    runStartupSequence();
    connectSections();
}

AppState::~AppState()
{
    // The defaults and the file store may outlive the hub, and tell their problems from
    // their own threads: from now on nobody hears them here.
    if (m_storageProblemRelay) {
        std::lock_guard guard(m_storageProblemRelay->lock);
        m_storageProblemRelay->hub = nullptr;
    }
    // The registrar's registrations must not outlive the host they call.
    m_hotkeyRegistrar.reset();
    m_hotkeyHost.reset();
    // Teardown: the watchdogs stop with the hub. The hub's own recording and processing
    // tasks belong to recording control, which cancels them with its service.
    if (m_services.diagnostics)
        m_services.diagnostics->stopResponsivenessMonitoring();
}

void AppState::wireStorageProblemReports()
{
    const auto report = [this](const QString& key, const StorageProblem& problem) { reportStorageProblem(key, problem); };
    m_errorLogStore->setProblemReporter(report);
    m_diagnosticsDocumentStore->setProblemReporter(report);
    // The workspace, the history and every feature's scoped documents.
    for (ScopedFileDataStore* store : m_scopedFileStores)
        store->setProblemReporter(report);

    // Found on the defaults' and the file store's own threads (the defaults' reading, before
    // the hub existed, is told now): they reach the hub as queued calls.
    m_storageProblemRelay = std::make_shared<StorageProblemRelay>();
    m_storageProblemRelay->hub = this;
    const std::weak_ptr<StorageProblemRelay> relay = m_storageProblemRelay;
    m_environment.defaults->setProblemObserver([relay](const StorageProblem& problem) {
        if (const auto living = relay.lock())
            living->relay(QString(), problem);
    });
    m_workspaceStore->storage().files().setWriteProblemObserver(
        [relay](const QString& storageKey, const StorageProblem& problem) {
            if (const auto living = relay.lock())
                living->relay(storageKey, problem);
        });
}

void AppState::reportStorageProblem(const QString& key, const StorageProblem& problem)
{
    QString title;
    switch (problem.kind) {
    case StorageProblem::Kind::movedAside:
        title = QStringLiteral("A stored document was moved aside");
        break;
    case StorageProblem::Kind::unreadable:
        title = QStringLiteral("A stored document cannot be read");
        break;
    case StorageProblem::Kind::keptAside:
        title = QStringLiteral("A stored document could be read only in part");
        break;
    case StorageProblem::Kind::keptAsideUnread:
        title = QStringLiteral("A stored document could not be read and was kept aside");
        break;
    case StorageProblem::Kind::notWritten:
        title = QStringLiteral("A stored document could not be written");
        break;
    }
    // Named by the file that holds the document, an account's own file for an account's
    // document, so the entry leads to the very file (and to the copy kept aside beside it);
    // names only, never content.
    StorageProblem shown = problem;
    if (shown.fileName.isEmpty() && !key.isEmpty())
        shown.fileName = BackgroundFileStore::fileName(key);
    const QString detail = shown.description();
    auto record = [this, title, detail] {
        m_errorCenter->recordAppError(title, detail, QStringLiteral("storage"), std::nullopt, {});
    };
    if (m_errorLogLoaded)
        record();
    else
        m_errorReportsBeforeErrorLog.push_back(std::move(record));
}

void AppState::errorLogLoaded()
{
    m_errorLogLoaded = true;
    std::vector<std::function<void()>> waiting;
    waiting.swap(m_errorReportsBeforeErrorLog);
    for (const std::function<void()>& record : waiting)
        record();
}

AppState::Environment AppState::systemEnvironment(
    LifecycleNotices* lifecycle, MachineSleepNotices* sleep, FirebaseAuthService* auth)
{
    Environment environment;
    // The text injector's reads of this desktop; the application gives the workspace its
    // password-field test (DesktopPasteReceiver::focusWorkspace) once it follows the bus's
    // focus notices.
    const DesktopPasteReceiver receiver = DesktopPasteReceiver::make({});
    environment.accessibilityClient = receiver.accessibility;
    environment.focusWorkspace = receiver.workspace;
    environment.sleep = sleep;
    environment.auth = auth;
    // Nothing is uploaded: the analytics client is the local log.
    environment.analytics
        = std::make_shared<LoggingAnalyticsService>(std::make_shared<AnalyticsLogSink>(AnalyticsLogSink::standardFilePath()));
    // The start's checks ask the device-list helper beside the program until something loads
    // the sound server's client here (the first recording): loaded by a check, it and its
    // codecs would stay in every start that records nothing.
    environment.microphonePermission = std::make_shared<InputDevicePermissionProbe>(
        nullptr, HelperProcess::besideProgram(InputDeviceListReply::executableName));
    environment.accessibilityPermission = std::make_shared<AtspiAccessibilityProbe>();
    environment.accessibilitySwitch = std::make_shared<AtspiAccessibilitySwitch>();
    environment.settingsPanes = std::make_shared<DesktopSettingsPaneOpener>();
    environment.desktopSession = std::make_shared<X11DesktopSession>();
    environment.urlOpener = UrlOpener::system();
    environment.showsHUDPanels = true;
    environment.defaults = UserDefaults::standard();
    environment.secrets = SecretStore::system();
    environment.files = BackgroundFileStore::shared();
    environment.lifecycle = lifecycle;
    environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    environment.temporaryDirectory = QDir::tempPath();
    return environment;
}

void AppState::setIsRecording(bool value)
{
    if (storeObserved(m_isRecording, value))
        emit isRecordingChanged();
}

void AppState::beginHUDOperation()
{
    // The HUD controllers of the recording take this context when they exist; until then the
    // hub keeps it for them.
    m_hudPlacementContext = VenkalHUDScreenContext::pinned(
        m_environment.screens ? m_environment.screens : ScreenEnvironment::system());
    statusHUD().setPlacementContext(m_hudPlacementContext);
}

void AppState::setShouldShowOfficialAgentMigrationNotice(bool value)
{
    if (storeObserved(m_shouldShowOfficialAgentMigrationNotice, value))
        emit shouldShowOfficialAgentMigrationNoticeChanged();
}

void AppState::setAiConnectionStatus(const QString& value)
{
    if (storeObserved(m_aiConnectionStatus, value))
        emit aiConnectionStatusChanged();
}

void AppState::setRewriteConnectionStatus(const QString& value)
{
    if (storeObserved(m_rewriteConnectionStatus, value))
        emit rewriteConnectionStatusChanged();
}

void AppState::setFirebaseDataNamespace(const std::optional<QString>& value)
{
    if (storeObserved(m_firebaseDataNamespace, value))
        emit firebaseDataNamespaceChanged();
}

void AppState::setVoiceWorkflowStatusMessage(const QString& value)
{
    if (storeObserved(m_voiceWorkflowStatusMessage, value))
        emit voiceWorkflowStatusMessageChanged();
    // Reaction after every store, also an unchanged one: a new message ends the old kind.
    if (m_voiceWorkflowStatusKind)
        setVoiceWorkflowStatusKind(std::nullopt);
}

void AppState::setVoiceWorkflowStatusKind(std::optional<ToastKind> value)
{
    if (storeObserved(m_voiceWorkflowStatusKind, value))
        emit voiceWorkflowStatusKindChanged();
}

void AppState::setVoiceWorkflowStatus(const QString& message, ToastKind kind)
{
    setVoiceWorkflowStatusMessage(message);
    setVoiceWorkflowStatusKind(kind);
}

void AppState::noteVoiceCommandPreviewStoreWillChange()
{
    ++m_vozudiRidiStoreRevision;
    emit vozudiRidiStoreRevisionChanged();
}

void AppState::noteCastChanged()
{
    ++m_castRevision;
    emit castRevisionChanged();
}

void AppState::noteHomeSavingsChanged()
{
    ++m_homeSavingsRevision;
    emit homeSavingsRevisionChanged();
}

void AppState::registerScopedStore(ScopedDefaultsDataStore* store)
{
    m_scopedDefaultsStores.push_back(store);
}

void AppState::registerScopedStore(ScopedFileDataStore* store)
{
    m_scopedFileStores.push_back(store);
}

void AppState::applyScopedFirebaseDataScope(const FirebaseLocalDataScope& scope)
{
    for (ScopedDefaultsDataStore* store : m_scopedDefaultsStores)
        store->setNamespace(scope.currentNamespace, scope.migrationSourceNamespace, scope.migratesUnscopedLegacyData);
    for (ScopedFileDataStore* store : m_scopedFileStores)
        store->setNamespace(scope.currentNamespace, scope.migrationSourceNamespace, scope.migratesUnscopedLegacyData);
    if (m_services.recordingControl)
        m_services.recordingControl->takeOverKeptRecordings(scope);
    if (m_services.home)
        m_services.home->setStatisticsAndSavingsScope(scope);
    // The time-savings work prepared for the old account's data is dropped with it.
    m_userData->dropHomeSavingsPreparations();
    noteHomeSavingsChanged();
    if (m_services.home)
        m_services.home->setWorkflowActivityScope(scope);
}

void AppState::scheduleRemoteAgentSync()
{
    if (!m_services.assistants)
        return;
    if (m_remoteAgentSyncTask) {
        m_remoteAgentSyncTask->cancel();
        m_services.assistants->cancelRemoteCustomAgentSync();
    }
    const HubTaskHandle handle = HubTaskHandle::start();
    m_remoteAgentSyncTask = handle;
    emit remoteAgentSyncTaskChanged();
    // Started on a later turn of the event loop, like every task the hub starts; the handle
    // stays after the sync ends, until the next call replaces it.
    QPointer<AppState> weakSelf(this);
    QMetaObject::invokeMethod(
        this,
        [weakSelf, handle] {
            if (!weakSelf || handle.isCancelled() || !weakSelf->m_services.assistants)
                return;
            weakSelf->m_services.assistants->synchronizeRemoteCustomAgents([] {});
        },
        Qt::QueuedConnection);
}

void AppState::installTerminationObserver()
{
    if (!m_environment.lifecycle)
        return;
    // The flush runs even when the hub is already gone; the other steps need the hub.
    QPointer<AppState> weakSelf(this);
    std::shared_ptr<BackgroundFileStore> files = m_environment.files;
    QPointer<FirebaseAuthService> auth(m_environment.auth);
    connect(m_environment.lifecycle, &LifecycleNotices::willTerminate, m_environment.lifecycle, [weakSelf, files, auth] {
        // Changes waiting for a History still decoding are made and saved before the flush.
        if (weakSelf)
            weakSelf->historyStore().finishLoading();
        if (files)
            files->flushAll();
        // The signed-in session's tokens go to the secret service in the background; a guest
        // signed up just before the quit would otherwise start signed out next time, its data
        // out of reach.
        if (auth)
            auth->finishPendingSessionWrites(std::chrono::seconds(3));
        if (weakSelf)
            weakSelf->runTerminationSequenceAfterFlush();
    });
}

void AppState::runTerminationSequence()
{
    m_historyStore->finishLoading();
    if (m_environment.files)
        m_environment.files->flushAll();
    runTerminationSequenceAfterFlush();
}

void AppState::runTerminationSequenceAfterFlush()
{
    claimDeliveredHistoryOnTheWayOut();
    if (m_services.recordingControl)
        m_services.recordingControl->endRecordingForTermination();
    if (m_services.diagnostics)
        m_services.diagnostics->stopResponsivenessMonitoring();
    if (m_account->hasAgentRuntimeAdmission())
        m_account->agentRuntimeAdmission().suspendAuthorityLifecycle();
    if (m_services.learning)
        m_services.learning->cancelCorrectionLearningRuntime();
}

}  // namespace venkal

#include "moc_app_state.cpp"
