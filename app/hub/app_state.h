#pragma once

#include "app/actions/common_text_palette_controller.h"
#include "app/actions/common_text_source_binding.h"
#include "app/analytics/analytics_service.h"
#include "app/assistants/text/common_text_snippet.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/assistants/history/expression_history_entry.h"
#include "app/home/history_model.h"
#include "app/home/home_workflow_activity_projection_scope.h"
#include "app/shell/pages/tarvo_trend_window.h"
#include "audio/analysis/audio_processing_duration.h"
#include "app/hub/hub_services.h"
#include "account/signin/firebase_authenticated_user.h"
#include "account/signin/identity_operation_error.h"
#include "account/admission/values/runtime_admission_endpoint_scope.h"
#include "app/hub/hub_task_handle.h"
#include "insertion/observation/in_memory_correction_observation_authorization_registry.h"
#include "app/shortcuts/shortcut_validation_scope.h"
#include "app/updates/venkal_update_controller.h"
#include "app/workflows/connected_app_id.h"
#include "app/workflows/connected_app_transport_kind.h"
#include "platform/system/files/durable_ledger_file.h"
#include "platform/system/tasks/result.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

class QTimer;

namespace venkal {

class AccessibilityObservers;
class AccessibilityPrompter;
class InputSourceProbe;
class AccessibilitySwitch;
class PersonalDictionaryStore;
struct AppliedDictionaryCorrection;
struct ExpressionProfile;
struct PersonalDictionaryEntry;
struct PersonalTermSelectionContext;
enum class ExpressionInputLanguage;
struct SuggestedDictionaryEntry;
struct VoiceDeliveryFeedbackPresentation;
struct SuggestedExpressionAgentBlueprint;
struct DeliveryReceipt;
template <class Receipt> class BasicExpressionWritebackFinalizationRegistry;
enum class AgentFlowKind;
enum class TranslationTargetLanguage;
enum class PrewarmRoute;
class AnalyticsService;
class CaughtError;
class BackgroundFileStore;
class ErrorCenterLog;
class FileWritebackEffectLedger;
class FirebaseAuthService;
class HubAccountChange;
class HubAnalyticsTrackers;
class HubIDTokenFront;
class HubSignInFlows;
class HubLifecycleObservers;
class InstallationIdentityStore;
class MachineSleepNotices;
class PermissionProbe;
class DesktopSession;
struct RunningApplication;
class CommonTextReader;
class SelectedTextReader;
class SystemPasteboard;
class PermissionRefresher;
class PermissionsManager;
class SettingsPaneOpener;
class PipelinePrewarmScheduler;
class LearningCardRequests;
class TranslationLearningCards;
struct ProcessedCapturedAudioResult;
struct LearningCardTicket;
class RuntimeAdmissionPreparer;
struct RecordingSession;
class UrlOpener;
class VenkalUpdateController;
class VenkalHUDScreenContext;
class VoiceASRRouteDiagnosticsStore;
struct StorageProblem;
class ExpressionHistoryStore;
class ExpressionWorkspaceStore;
class HotkeyRegistrar;
class HubAccountState;
class HubPanelState;
class HubRecordingState;
class HubUserDataState;
class LifecycleNotices;
class RuntimeStatusModel;
class ScreenEnvironment;
class SecretStore;
class FileVoiceCommandPreviewRecoveryStore;
class VoiceCommandPreviewEffectLedger;
class FileVoiceCommandEffectLedger;
class ScopedDefaultsDataStore;
class ScopedFileDataStore;
class SettingsModel;
class SettingsStore;
class StatusHUDController;
class VoiceInsertFallbackHUDController;
class ContentActionWaitRegistry;
struct SettingsStoreError;
class UserDefaults;
class ConnectedAppTransportPreferenceStore;
class MCPClientManager;
struct VoiceWorkflowOrchestrator;
class VoiceCommandPreviewStore;
class VoiceCommandTargetPreferenceStore;
struct VoiceCommandCapabilityProfileScope;
struct VoiceWorkflowConnectorSettingsMutation;
struct VoiceWorkflowConnectorSettingsMutationScope;
struct VozudiRidiConnectionRecoveryRequest;
class VoiceWorkflowConnectorPersistQueue;
struct StudioConnectionTestEvidence;
struct StudioPreferenceCatalog;
struct StudioPreferenceCatalogError;
struct StudioPreferenceOption;
enum class VoiceWorkflowIntentCategory;
enum class VoiceCommandOutcomeKind;
enum class VoiceCommandPreferenceContext;
struct VoiceWorkflowConnectorConfig;
enum class VoiceWorkflowConnectorKind;
enum class VoiceWorkflowTransport;
enum class GoogleWorkspaceConnectorProduct;
struct VoiceWorkflowNotionInbox;
struct AppSettings;
class VoiceCaptureOperation;
struct ExpressionWorkspace;
struct FirebaseLocalDataScope;
// The paste receiver: the application's text injector and its recording-start captures.
class AccessibilityClient;
class FocusWorkspace;
class TextInjector;
class SystemPasteFocusCaptureCoordinator;
class ExpressionPolishSourceContextCaptureCoordinator;
enum class InterfaceLanguage;

// The kinds of the connection settings' one-line result.
enum class ToastKind { success, error };

// The application's single state object. It lives on the GUI thread from launch to exit,
// owns the features' stores, clients and tasks, runs the start-up and termination
// sequences and holds the state that views and features observe.
//
// Observed properties follow one rule: a write always stores the value, but notifies only
// when the value changed (records without equality notify on every write); a property's
// reaction runs after every store unless its setter says otherwise.
class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording WRITE setIsRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool shouldShowOfficialAgentMigrationNotice READ shouldShowOfficialAgentMigrationNotice WRITE
                   setShouldShowOfficialAgentMigrationNotice NOTIFY shouldShowOfficialAgentMigrationNoticeChanged)
    Q_PROPERTY(QString aiConnectionStatus READ aiConnectionStatus WRITE setAiConnectionStatus NOTIFY
                   aiConnectionStatusChanged)
    Q_PROPERTY(QString rewriteConnectionStatus READ rewriteConnectionStatus WRITE setRewriteConnectionStatus NOTIFY
                   rewriteConnectionStatusChanged)
    Q_PROPERTY(QString voiceWorkflowStatusMessage READ voiceWorkflowStatusMessage WRITE setVoiceWorkflowStatusMessage
                   NOTIFY voiceWorkflowStatusMessageChanged)
    Q_PROPERTY(int vozudiRidiStoreRevision READ vozudiRidiStoreRevision NOTIFY vozudiRidiStoreRevisionChanged)
    Q_PROPERTY(int castRevision READ castRevision NOTIFY castRevisionChanged)
    Q_PROPERTY(int homeSavingsRevision READ homeSavingsRevision NOTIFY homeSavingsRevisionChanged)

public:
    // What the hub is made with. The application passes the process-wide instances; tests
    // pass isolated ones.
    struct Environment {
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<SecretStore> secrets;
        std::shared_ptr<BackgroundFileStore> files;
        // The user's preferred languages, most preferred first; empty means the desktop's.
        std::function<QStringList()> preferredLanguages;
        LifecycleNotices* lifecycle = nullptr;
        std::function<QDateTime()> now;
        // Where orphaned recordings are looked for (the temporary directory).
        QString temporaryDirectory;
        // The application's sign-in service, owned by the caller; none leaves the hub without
        // accounts (the identity service counts as not configured).
        FirebaseAuthService* auth = nullptr;
        // The machine's sleep and wake notices; none observes nothing.
        MachineSleepNotices* sleep = nullptr;
        // Where analytics events go; the local log sink when none is given.
        std::shared_ptr<AnalyticsService> analytics;
        // The two permission probes; the permission refresh runs only when both are given.
        std::shared_ptr<PermissionProbe> microphonePermission;
        std::shared_ptr<PermissionProbe> accessibilityPermission;
        // The desktop session (frontmost application, physical-input counters); the X11
        // session in the application, a scripted one in tests; none observes nothing.
        std::shared_ptr<DesktopSession> desktopSession;
        // The readers of other applications' text: the user's selection and the field a snippet
        // would go into. The application makes them over the desktop; none reads nothing.
        std::shared_ptr<SelectedTextReader> selectedTextReader;
        std::shared_ptr<CommonTextReader> commonTextReader;
        // The desktop's clipboard, written by the copy actions; none copies nothing.
        std::shared_ptr<SystemPasteboard> pasteboard;
        // The prompt the permission refresh uses; the hub's permissions manager when none is
        // given.
        AccessibilityPrompter* accessibilityPrompter = nullptr;
        // What asking for Accessibility switches on, and the desktop's settings pages; none
        // prompts nothing and opens nothing.
        std::shared_ptr<AccessibilitySwitch> accessibilitySwitch;
        std::shared_ptr<SettingsPaneOpener> settingsPanes;
        // The update feed and download page; the build's when none is given.
        std::optional<VenkalUpdateController::Configuration> updates;
        std::shared_ptr<UrlOpener> urlOpener;
        // Whether the application is the desktop's foreground application; Qt's state when
        // none is given.
        std::function<bool()> isApplicationActive;
        // The address of the backend function a recording is admitted for; the endpoint
        // catalogue's when none is given.
        std::function<QString(RuntimeAdmissionEndpointScope)> admissionFunctionURL;
        // The screens the HUDs are placed on; the desktop's when none is given.
        ScreenEnvironment* screens = nullptr;
        // What the text injector and the recording-start captures read other applications
        // through; without both the hub makes no injector.
        std::shared_ptr<AccessibilityClient> accessibilityClient;
        std::shared_ptr<FocusWorkspace> focusWorkspace;
        // What correction observation watches a written field through, and the kind of the
        // selected input source; without observers the injector lends no lease.
        std::shared_ptr<AccessibilityObservers> accessibilityObservers;
        std::shared_ptr<InputSourceProbe> inputSourceProbe;
        // Whether the HUD controllers draw real floating panels; without them they keep their
        // presentations for readers only (hub tests).
        bool showsHUDPanels = false;
    };

    AppState(Environment environment, HubServices services, QObject* parent = nullptr);
    ~AppState() override;

    // The production environment: standard defaults, the shared file store, the given
    // notices and sign-in service, the desktop's permission probes, the local analytics sink
    // and the wall clock.
    static Environment systemEnvironment(
        LifecycleNotices* lifecycle, MachineSleepNotices* sleep = nullptr, FirebaseAuthService* auth = nullptr);

    // Constants made with the hub.
    SettingsModel& settingsModel() const { return *m_settingsModel; }
    SettingsStore& settingsStore() const { return *m_settingsStore; }
    RuntimeStatusModel& runtimeStatus() const { return *m_runtimeStatus; }
    HubServices& services() { return m_services; }
    // The standard defaults domain the hub was made with (device-wide, never account-scoped).
    const std::shared_ptr<UserDefaults>& standardDefaults() const { return m_environment.defaults; }
    // The file store the hub was made with, for the features' account-scoped documents.
    const std::shared_ptr<BackgroundFileStore>& fileStore() const { return m_environment.files; }
    // The hub's clock (the wall clock, or the test's).
    QDateTime currentTime() const { return m_environment.now(); }

    // The sections of the hub's variable state (see docs/architecture.md).
    HubRecordingState& recording() const { return *m_recording; }
    HubAccountState& account() const { return *m_account; }
    HubUserDataState& userData() const { return *m_userData; }
    HubPanelState& panels() const { return *m_panels; }
    ErrorCenterLog& errorCenter() const { return *m_errorCenter; }
    // The one effect ledger of result-time writeback, made at start-up; its unavailability is
    // reported to the error center once per cause.
    const std::shared_ptr<FileWritebackEffectLedger>& expressionWritebackEffectLedger() const
    {
        return m_expressionWritebackEffectLedger;
    }
    // The application's text injector and the two recording-start capture coordinators, each
    // with an injector of its own; null when the environment gave no accessibility client.
    TextInjector* textInjector() const { return m_textInjector.get(); }
    // The per-delivery permissions to read a written field back, for the life of the hub: the
    // dictation pipeline registers, the write-back coordinator claims, correction learning
    // revokes.
    const std::shared_ptr<InMemoryCorrectionObservationAuthorizationRegistry>& correctionObservationAuthorizationRegistry() const
    {
        return m_correctionObservationAuthorizationRegistry;
    }
    // The same injector, shared with the roles of result-time writeback that keep it alive.
    const std::shared_ptr<TextInjector>& sharedTextInjector() const { return m_textInjector; }
    SystemPasteFocusCaptureCoordinator* systemPasteFocusCaptureCoordinator() const
    {
        return m_systemPasteFocusCaptureCoordinator.get();
    }
    ExpressionPolishSourceContextCaptureCoordinator* expressionPolishSourceContextCaptureCoordinator() const
    {
        return m_expressionPolishSourceContextCaptureCoordinator.get();
    }
    // Null while no shortcut service is part of this build.
    HotkeyRegistrar* hotkeyRegistrar() const { return m_hotkeyRegistrar.get(); }
    ExpressionWorkspaceStore& workspaceStore() const { return *m_workspaceStore; }
    ExpressionHistoryStore& historyStore() const { return *m_historyStore; }
    // The one history of the process, observed by every view that lists it.
    HistoryModel& historyModel() const { return *m_historyModel; }
    FirebaseAuthService* firebaseAuthService() const { return m_environment.auth; }
    // Calls `listed` once the start-up has listed the parked work of the account it started
    // with (the stored session read first), at once when that is done or there is none: the main
    // window waits for it, so that the tray and the Home page offer that work from the first look.
    void whenStartupParkedWorkListed(std::function<void()> listed);
    // The desktop session the hub was made with; null when none was given.
    DesktopSession* desktopSession() const { return m_environment.desktopSession.get(); }
    // The one selection reader and common-text reader of the process; null when none was given.
    SelectedTextReader* selectedTextReader() const { return m_environment.selectedTextReader.get(); }
    CommonTextReader* commonTextReader() const { return m_environment.commonTextReader.get(); }
    // The same, for a read that may outlive the call.
    std::shared_ptr<CommonTextReader> sharedCommonTextReader() const { return m_environment.commonTextReader; }
    const std::shared_ptr<SystemPasteboard>& pasteboard() const { return m_environment.pasteboard; }
    // Opens web pages and mail addresses: the environment's opener, else the desktop's.
    std::shared_ptr<UrlOpener> urlOpener() const;
    InstallationIdentityStore& installationIdentityStore() const { return *m_installationIdentityStore; }
    // The connected apps' explicit transport choices (Flomo over its MCP server or its webhook).
    ConnectedAppTransportPreferenceStore& connectedAppTransportPreferences() const
    {
        return *m_connectedAppTransportPreferences;
    }
    // The connected apps, defined by the connectors feature (the hub never calls them). The
    // one connector executor: made on first read, with the shared HTTP session, the shared
    // connector credential store and the desktop's automations, and kept; every read gives the
    // same one. Nothing of it exists before that read.
    MCPClientManager& mcpClientManager();
    // The planning client, the connector executor (made first when it is not yet) and the intent
    // routes together, made on first read and kept.
    const VoiceWorkflowOrchestrator& voiceWorkflowOrchestrator();
    // The voice-command preview store: one made on first read and kept for the process, whose
    // every change moves `vozudiRidiStoreRevision`; the factory makes a new one wired to the
    // hub (the snapshot store, the onboarding demo's view of its confirmation) each call.
    const std::shared_ptr<VoiceCommandPreviewStore>& voiceCommandPreviewStore();
    std::shared_ptr<VoiceCommandPreviewStore> makeVoiceCommandPreviewStore();
    // The targets voice commands learned (the container the user chose for a kind of action,
    // per account and environment), kept in the user defaults: made on first read and kept.
    VoiceCommandTargetPreferenceStore& voiceCommandTargetPreferenceStore();
    // The effective display name of the first saved connector whose identifier, as a UUID
    // string, equals `identifier` ignoring case; none for none or no such connector.
    std::optional<QString> voiceCommandPreviewLocalAppDisplayName(const std::optional<QString>& identifier) const;
    // The voice-command capability scope of the signed-in account ("test" in internal test
    // mode, else "live"); none when nobody is signed in or the user identifier is empty.
    std::optional<VoiceCommandCapabilityProfileScope> vozudiRidiCapabilityProfileScope() const;
    // The explicit transport choices of the scope's records. Main thread; never fails.
    QMap<ConnectedAppID, ConnectedAppTransportKind> connectedAppPreferredTransports(
        const VoiceCommandCapabilityProfileScope& scope) const;
    // The choice for one application in the current scope; none without a scope or a record.
    std::optional<ConnectedAppTransportKind> preferredConnectedAppTransport(ConnectedAppID app) const;
    // Recorded as of now in the current scope; nothing without a scope.
    void setPreferredConnectedAppTransport(ConnectedAppTransportKind transport, ConnectedAppID app);

    // Connector configuration, defined by the connectors feature (connectors/configuration/;
    // the hub never calls them). Every operation runs on the GUI thread and reports on the
    // connector status line.
    //
    // The one commit of connector drafts and deletions: refused when the scope and the request
    // do not pair or the drafts conflict; each draft that asks for it tested by its provider
    // and its desktop permissions obtained; then the secrets written (undone on failure), the
    // list replaced in one assignment and saved, the secrets of connectors that left deleted,
    // and the remote servers' cached listings and sessions forgotten. True when the list was
    // saved; a stale or cancelled commit is false without a message.
    QCoro::Task<bool> commitVoiceWorkflowConnectorSettings(QList<VoiceWorkflowConnectorSettingsMutation> mutations,
        QSet<QUuid> deletedConnectorIDs, VoiceWorkflowConnectorSettingsMutationScope mutationScope,
        std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest, bool showsErrorHUD);
    // Whether a connection recovery request is still the one being served.
    bool isVozudiRidiConnectionRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest& request) const;
    // One connector from a form's fields, taking the place of the saved connectors of its
    // product (and the identifier of the first of them). True when it was saved.
    QCoro::Task<bool> saveVoiceWorkflowConnector(VoiceWorkflowConnectorKind kind, QString displayName,
        QString endpointOrWebhook, QString bearerToken, VoiceWorkflowTransport transport, bool autoDispatchPersonalCapture);
    // Onboarding's connection of one of the desktop's own applications: its first saved
    // connector, else a new one, enabled and committed as the only one of its kind (tested, the
    // desktop asked for access, no error panel). False for any other kind and when the commit
    // saved nothing.
    QCoro::Task<bool> connectAppleAppForOnboarding(VoiceWorkflowConnectorKind kind);
    // A saved connector checked without writing anything, for the studio's cards: after at
    // least 1.5 s its outcome is stored on it (the validation time, or the "Check connection"
    // error) and returned as evidence; none, with nothing stored, when it was cancelled, the
    // account changed or the connector changed meanwhile.
    QCoro::Task<std::optional<StudioConnectionTestEvidence>> checkStudioConnectionReadOnly(
        VoiceWorkflowConnectorConfig connector, QString secret, CancellationToken cancellation = {});
    // A draft checked by its provider, nothing created and nothing stored; a failure's panel on
    // the screen of the preview that asked, when a recovery request is given.
    QCoro::Task<bool> testVoiceWorkflowConnectorDraft(VoiceWorkflowConnectorConfig connector, QString secret,
        std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest);
    // The full test of a saved connector (most kinds write one test entry and remove it again),
    // reported on the status line, in a panel and to analytics; its outcome is written onto that
    // connector only. False for an identifier not saved.
    QCoro::Task<bool> testVoiceWorkflowConnector(QUuid id);
    // Removes a saved connector, then its secret; a remote server's cached listing and session
    // and, with the last Google connector, the connectors' Google grant go with it.
    QCoro::Task<void> deleteVoiceWorkflowConnector(QUuid id);
    // Switches a saved connector on or off; off also ends its automatic personal capture.
    void setVoiceWorkflowConnectorEnabled(QUuid id, bool isEnabled);
    // Google mail and calendar: the draft form only signs in and hands back the product's
    // connector as a change for the settings' shared Save (none when it did not happen; the user
    // was told, on the owning preview's screen when a recovery request is given); the direct
    // form signs in, tests, keeps the account record as the secret and saves the connector in
    // the place of the product's others. True when it was saved.
    QCoro::Task<std::optional<VoiceWorkflowConnectorSettingsMutation>> authorizeGoogleWorkspaceConnectorDraft(
        GoogleWorkspaceConnectorProduct product, std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest);
    QCoro::Task<bool> connectGoogleWorkspaceConnector(GoogleWorkspaceConnectorProduct product);
    // The Notion parents the integration reaches, for a saved connector or for a draft with the
    // token typed into it (blank: the stored one); none when there is no such connector, the load
    // failed or was cancelled, or the recovery request is no longer current. Storing a choice on
    // a saved Notion connector saves the list at once; a parent of another type or without an
    // identifier is not stored.
    QCoro::Task<std::optional<QList<VoiceWorkflowNotionInbox>>> loadNotionInboxCandidates(
        QUuid connectorID, CancellationToken cancellation = {});
    QCoro::Task<std::optional<QList<VoiceWorkflowNotionInbox>>> loadNotionInboxCandidates(VoiceWorkflowConnectorConfig connector,
        std::optional<QString> secret, std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest,
        CancellationToken cancellation = {});
    void setNotionInbox(const VoiceWorkflowNotionInbox& inbox, QUuid connectorID);
    // The learned intent preferences: all forgotten, one category's, or the staged set of the
    // settings window; reported on the status line.
    void resetVoiceWorkflowPreferences();
    void clearVoiceWorkflowPreference(VoiceWorkflowIntentCategory category);
    void commitVoiceWorkflowPreferenceSettings(bool resetAll, QList<VoiceWorkflowIntentCategory> clearedCategories);
    // The studio's destination preferences of voice commands: the scope's explicit choices
    // without network, the same with the backend's offered destinations labelled, and one
    // choice set (an offered option) or cleared (none) in the caller's scope.
    Result<StudioPreferenceCatalog, StudioPreferenceCatalogError> localStudioPreferenceCatalog();
    QCoro::Task<Result<StudioPreferenceCatalog, StudioPreferenceCatalogError>> loadStudioPreferenceCatalog(
        CancellationToken cancellation = {});
    QCoro::Task<Result<StudioPreferenceCatalog, StudioPreferenceCatalogError>> setStudioPreference(
        std::optional<StudioPreferenceOption> option, VoiceCommandOutcomeKind kind, VoiceCommandPreferenceContext context,
        VoiceCommandCapabilityProfileScope scope, CancellationToken cancellation = {});
    AnalyticsService& analytics() const { return *m_analytics; }
    HubAnalyticsTrackers& analyticsTrackers() const { return *m_analyticsTrackers; }
    VenkalUpdateController& updateController() const { return *m_updateController; }
    PipelinePrewarmScheduler& prewarmScheduler() const { return *m_prewarmScheduler; }
    HubLifecycleObservers& lifecycleObservers() const { return *m_lifecycleObservers; }
    // Null while this build has no permission probes.
    PermissionRefresher* permissionRefresher() const { return m_permissionRefresher.get(); }
    // The two permissions as the desktop has them; null while this build has no permission
    // probes.
    PermissionsManager* permissionsManager() const { return m_permissionsManager.get(); }

    // The settings write: stores the record, then runs the settings reaction with the record
    // it replaced. Every writer of the settings goes through here.
    void writeSettings(const AppSettings& value);
    // Reaction to a settings write: normalizes and saves the record, re-registers the
    // shortcuts, switches the palette and applies a language change as needed.
    void settingsDidChange(const AppSettings& previous);
    // The status line's ready sentence for the current settings and workspace.
    QString readyStatusMessage() const;
    // Hands the current settings, workspace, permissions and account to analytics.
    void refreshTelemetryContext();
    // Tells the admission broker whether its authority must stay alive and passes the main
    // thread's stage to the watchdogs.
    void updateResponsivenessStage();
    // The workspace with every built-in assistant's managed texts in the given language,
    // normalized before and after.
    static ExpressionWorkspace refreshedBuiltInWorkspace(const ExpressionWorkspace& workspace, InterfaceLanguage language);
    // Registers every global shortcut anew from the current settings and workspace.
    void configureHotkeys(bool rebuildingModifierGestureMonitors = false);
    // Publishes a shortcut press for its observers (a new token each time, also when the
    // action is then blocked) and counts presses of the voice-command assistant.
    void recordHotkeyInvocation(const HotkeyInvocation::Kind& kind);
    // A double tap's modifier pressed again right after it fired, and ignored.
    void recordModifierDoubleTapPostActivationTapSuppressed(quint32 modifierMask);
    // The message beside a shortcut that failed to register for this owner; none when it
    // registered.
    std::optional<HotkeyValidationFeedback> hotkeyRegistrationFeedback(
        const Hotkey& hotkey, const ShortcutValidationScope& scope) const;
    // The one check of a shortcut an editor records or saves: none when it is off or free;
    // else its own problem, or "Already used by" the owner other than `excluding`.
    std::optional<HotkeyValidationFeedback> shortcutValidationFeedback(
        const Hotkey& hotkey, const std::optional<ShortcutValidationScope>& excluding) const;
    // The feature that already uses the shortcut, other than `excluding`'s.
    std::optional<QString> shortcutConflictDisplayName(
        const Hotkey& hotkey, const std::optional<ShortcutValidationScope>& excluding) const;
    // The application's own shortcuts that are switched on: presses of them never become
    // interaction anchors.
    QSet<Hotkey> currentVenkalHotkeys() const;

    // The ID token of the hub's account for a backend request; with no account, a guest
    // account is made (or joined) and adopted first. Fails with the cancellation error when
    // the account changed while it waited.
    QCoro::Task<Result<QString, IdentityOperationError>> currentFirebaseIDToken(bool forceRefresh);
    // A fresh token after the backend refused `rejected`.
    QCoro::Task<Result<QString, IdentityOperationError>> refreshRejectedFirebaseIDToken(QString rejected);
    // A recording starts or runs, or its processing does.
    bool isDictationUnderway() const;
    // The data namespace of the lost guest session whose data the current guest took over (see
    // GuestDataSuccession); none for every other account.
    std::optional<QString> guestPredecessorDataNamespace() const;
    // Tells the person, where they are, of a keyring that holds their session back or keeps none.
    void connectKeyringNotices(FirebaseAuthService& auth);
    // The token front, for the recording start and the recording's upload.
    HubIDTokenFront& idTokenFront() const { return *m_idTokenFront; }

    // A recording's runtime admission: the recording start begins its preparation; the
    // dictation route asks again at send time whether admission travels inline.
    void beginRuntimeAdmissionPreparation(const RecordingSession& session);
    bool usesInlineDictationAdmission(const RecordingSession& session) const;
    RuntimeAdmissionPreparer& runtimeAdmissionPreparer() const { return *m_admissionPreparer; }
    // The workspace's assistant with this identifier; none for none or an unknown one.
    std::optional<ExpressionAgent> expressionAgent(const std::optional<QUuid>& id) const;
    // The process-wide network session of the backend clients, made on first use.
    QNetworkAccessManager* sharedNetworkSession();
    // The AI features' backend clients, each made on its first read and kept; none in a build
    // without them.
    std::shared_ptr<FirebaseSmartReplyService> firebaseSmartReplyService();
    std::shared_ptr<FirebaseCrossLanguageAudioService> firebaseCrossLanguageAudioService();
    std::shared_ptr<FirebaseSmartTranslateService> firebaseSmartTranslateService();
    std::shared_ptr<FirebaseProAssistantQueryService> firebaseProAssistantQueryService();
    // The local speech-route log ("voice-asr-routes.json"), made on first use.
    VoiceASRRouteDiagnosticsStore& voiceASRRouteDiagnosticsStore();
    std::shared_ptr<FirebaseVoiceWorkflowService> firebaseVoiceWorkflowService();
    // The cast's planning client (its "content_cast" surface); none without a maker.
    std::shared_ptr<FirebaseVoiceWorkflowService> firebaseCastPlanningService();
    // The one snapshot store of the voice-command preview ("Venkal/VoiceCommandPreview"); none
    // when the hub was made without its maker.
    const std::shared_ptr<FileVoiceCommandPreviewRecoveryStore>& voiceCommandPreviewRecoveryStore() const
    {
        return m_voiceCommandPreviewRecoveryStore;
    }
    // The effect ledgers of the voice commands ("voice-command-preview-v1-effect-ledger.json"),
    // of the casts ("ContentCast/effects-v1.enc") and of the voice workflows
    // ("voice-command-effect-ledger-v2.json"), each made on first use (touching no file) and
    // kept for the process; none when the hub was made without its maker. A ledger that becomes
    // unavailable is entered in the error center once per cause, naming its file.
    std::shared_ptr<VoiceCommandPreviewEffectLedger> voiceCommandPreviewEffectLedger();
    std::shared_ptr<VoiceCommandPreviewEffectLedger> castEffectLedger();
    std::shared_ptr<FileVoiceCommandEffectLedger> voiceCommandEffectLedger();
    // The one way every effect ledger's damaged file reaches the user: kept aside and started
    // again, said once per copy in the status HUD (what happened and what to check) and in the
    // error center once it has read its log. Callable from any thread.
    enum class EffectLedgerKind { writeback, voiceCommands, voiceWorkflows, casts, contentActions };
    DurableLedgerFile::KeptAsideReport effectLedgerKeptAsideReport(EffectLedgerKind kind);
    // The dictation polish clients, made at launch.
    std::shared_ptr<FirebaseExpressionPolishV2Service> firebaseExpressionPolishV2Service();
    std::shared_ptr<ExpressionPolishAudioService> expressionPolishAudioService();

    // Learning cards of voice translations: the requests in flight, made on first use; the
    // voice translation route's view of them; and the hand-over after a result's delivery.
    LearningCardRequests& learningCardLifecycle();
    TranslationLearningCards& translationLearningCards();
    // Drops the card requests of these history entries, or every request when none is given.
    void invalidateLearningCardRequests(const std::optional<QSet<QUuid>>& entryIDs);
    // The history entries went away (none: every entry, as after an account change): their
    // card requests end, the card panel lets go of them, and their outcomes and their places
    // in the order are forgotten. Entries without an outcome still lose their requests.
    void forgetLearningCardOutcomes(const std::optional<QSet<QUuid>>& entryIDs);
    // Notes a learning card's status on its history entry and saves the history, only in
    // internal test mode, only when the entry exists and the note differs; none does nothing.
    void recordLearningCardDiagnostic(const std::optional<QString>& diagnostic, const QUuid& entryID);
    // The user cancelled the processing of a recording: the card request of the voice
    // translation on its way, if any, is dropped.
    void invalidateActiveVoiceTranslationLearningRequest();
    void consumeTranslationLearning(
        const ProcessedCapturedAudioResult& result, const RecordingSession& session, double recordingDuration);
    // The history entry of a card request may still receive its card.
    bool learningCardOriginalEntryIsEligible(const LearningCardTicket& ticket) const;

    // The account views' sign-in flows; each answers whether it ended with the account it
    // asked for and never fails.
    QCoro::Task<bool> signInToFirebaseWithGoogleInteractively(QString source);
    QCoro::Task<bool> signInToFirebaseWithAppleInteractively(QString source);
    QCoro::Task<bool> continueWithAnonymousFirebaseSession(QString source);
    // Signs out and into a fresh guest account, in the background.
    void signOutFromFirebase();
    QCoro::Task<bool> prepareOnboardingLiveDemo();
    // The sign-in dialog's cancel: a Google sign-in waiting for the browser ends as cancelled.
    void cancelFirebaseSignIn();

    // Lifecycle: the backend prewarm (dropped while one runs; `force` sets the intervals
    // aside) and the permission refresh (refreshes run one after the other).
    void schedulePipelinePrewarmIfNeeded(const QString& reason, bool force);
    QCoro::Task<void> refreshPermissions(bool promptAccessibility, QString source, bool emitsPermissionStatusChanged);

    // Permission set-up, called by the permission rows and the setup sheet: each asks the
    // desktop, refreshes `permissions` and says what happened on the status line. The row
    // members return at once; their work runs in a task of the hub.
    QCoro::Task<void> requestSetupPermissionsIfNeeded(QString source);
    void setMicrophonePermission(bool enabled);
    void setAccessibilityPermission(bool enabled);
    void openAccessibilitySettings();
    void refreshPermissionStatuses();

    // An AI rewrite that dropped the protected term the transcript began with gets it back
    // in front; any other text comes back unchanged.
    QString protectLeadingRewriteTermsIfNeeded(const QString& text, const QString& originalTranscript,
        std::optional<TranslationTargetLanguage> targetLanguage) const;

    // ---- Voice result records (app/hub/members/app_state_voice_records.cpp)

    // The account's personal dictionary, usage statistics and workflow activity stores.
    PersonalDictionaryStore& personalDictionaryStore() const { return *m_personalDictionaryStore; }
    // Credits each corrected entry with its replacements and the time of use, then
    // normalizes, sorts and saves the dictionary. An empty list changes nothing.
    void recordAppliedDictionaryCorrections(const QList<AppliedDictionaryCorrection>& corrections);
    // One finished result, as the official-action run hands it over.
    struct ExpressionHistoryRecord {
        QString transcript;
        QString insertedText;
        double recordingDuration = 0;
        std::optional<QUuid> agentID;
        std::optional<PipelineTimingSnapshot> pipelineTiming;
        std::optional<AudioProcessingDuration> audioProcessingDuration;
        std::optional<QString> agentNameOverride;
        std::optional<AgentFlowKind> flowKind;
        std::optional<QString> deliveryAppIdentifier;
        std::optional<bool> confirmedInsertion;
        std::optional<ExpressionPolishQualityAttribution> expressionPolishQualityAttribution;
        bool incrementsAgentUsageCount = false;
        QUuid completionID;
        std::optional<TranslationTargetLanguage> translationTargetLanguage;
        std::optional<HomeWorkflowActivityProjectionScope> accountingScope;
    };
    // Records it once per completion id and only for the account it belongs to: the history
    // entry, then the usage statistics (input flows) or the workflow activity and time
    // savings (workflow flows), the dictionary usage and the assistant's usage count. Never
    // fails visibly.
    void recordExpressionHistory(const ExpressionHistoryRecord& record);
    // A dictation's accounting is done: what the writeback ledger kept with its write for its
    // history entry (DeliveredHistoryRecord) is dropped once the history document is on disk,
    // so no later start makes the entry again, and a kill before that write loses nothing.
    void claimDeliveredHistory(const QUuid& completionID);
    // The dictionary entries with the usage the learning state recorded for their terms.
    QList<PersonalDictionaryEntry> applyingDictionaryUsage(const QList<PersonalDictionaryEntry>& entries) const;
    // The personal term selector of the learning feature over the hub's correction evidence;
    // none without the feature.
    QStringList selectPersonalTerms(
        const QList<PersonalDictionaryEntry>& entries, const PersonalTermSelectionContext& context, int limit) const;
    // The protected terms of an AI request or of the live preview at recording start: the
    // dictionary with its recorded usage, chosen by the selector for the language and the
    // application (none: no application bonus), the limit bounded to 0...20.
    QStringList expressionPolishV2ProtectedTerms(ExpressionInputLanguage preferredInputLanguage,
        const std::optional<QString>& currentAppIdentifier, int limit) const;
    // Starts a background count of the dictionary terms used in an output, applied to the
    // dictionary of the account that asked; returns at once.
    void recordDictionaryUsageInBackground(const QString& output, const QDateTime& at);
    // Adds 1 to the usage count of the workspace assistant with that id; none or an unknown
    // id does nothing.
    void incrementExpressionAgentUsageCount(const std::optional<QUuid>& agentID);
    // One successful AI-mode voice session in the usage statistics: the session, the size of
    // its transcript (CJK characters plus words) and its recording seconds. The diagnostics
    // feature persists them.
    void recordVoiceUsage(const QString& transcript, double recordingDuration);
    // Counts a new history entry in the Home usage statistics and saves them.
    void recordExpressionAnalytics(const ExpressionHistoryEntry& entry);
    // A finished run for the time-savings summary, recorded only while `scope` is the current
    // account's.
    void recordHomeSavings(const HomeSavingsV1::Observation& observation, const HomeWorkflowActivityProjectionScope& scope);
    // The estimate of time saved over the Home page's period that ends with the local day of
    // `now`, in the system zone of this moment.
    HomeSavingsSummary homeSavingsSummary(TarvoTrendWindow window, const QDateTime& now) const;
    // A successful workflow run in the Home workflow activity, with its time-savings record.
    // False when the run was counted before: the stored activity is then only re-read.
    bool recordWorkflowActivity(const QUuid& completionID, const std::optional<QUuid>& agentID, const QDateTime& completedAt,
        const QString& insertedText, const HomeWorkflowActivityProjectionScope& scope);

    // ---- Assistant selection and onboarding (app/hub/members/app_state_onboarding.cpp)

    void selectAgent(const QUuid& id);
    void completeOnboarding(const ExpressionProfile& profile,
        const QList<SuggestedExpressionAgentBlueprint>& starterAgentBlueprints,
        const QList<SuggestedDictionaryEntry>& dictionarySuggestions);
    // The number of entries the merge inserted or updated; 0 when nothing was selected or the
    // dictionary could not be saved.
    qint64 importPersonalDictionarySuggestions(const QList<SuggestedDictionaryEntry>& suggestions, const QString& source);
    void dismissOnboarding(
        const ExpressionProfile& profile, qint64 stepRawValue, bool shouldOpenVoiceWorkflowConnectorAfterOnboarding);
    void recordRebuiltOnboardingExit(bool completed);
    // The profile the user saved: stored normalized in the workspace, logged with `source`, and
    // said on the status line.
    void updateExpressionProfile(const ExpressionProfile& profile, const QString& source);
    void saveOnboardingProgress(
        const ExpressionProfile& profile, qint64 stepRawValue, bool shouldOpenVoiceWorkflowConnectorAfterOnboarding);
    // The first free one of the five assistant shortcuts (Control-1, -2, -3, -5, -6), else Off.
    static Hotkey nextAvailableAgentShortcut(const QSet<Hotkey>& occupied);

    // The result-time writeback's admissions: one running delivery per effect key.
    BasicExpressionWritebackFinalizationRegistry<DeliveryReceipt>& expressionWritebackFinalizationRegistry() const
    {
        return *m_expressionWritebackFinalizationRegistry;
    }

    // The history entries the hub shows. A write that drops entries forgets their
    // learning-card outcomes.
    const QList<ExpressionHistoryEntry>& recentExpressions() const { return m_historyModel->entries(); }
    void setRecentExpressions(const QList<ExpressionHistoryEntry>& entries);
    // The same, and the history document saved with them.
    void storeRecentExpressions(const QList<ExpressionHistoryEntry>& entries);
    // The Home page's clearing of its input history and of its workflow runs; whether
    // anything was cleared.
    bool clearHomeInputHistory();
    bool clearHomeWorkflowHistory();
    // The history entries the Home page counts as input activity and as workflow runs, in the
    // history's order; an entry is in at most one of them (app/home/home_history_classification.h).
    QList<ExpressionHistoryEntry> homeInputHistoryEntries() const;
    QList<ExpressionHistoryEntry> homeWorkflowHistoryEntries() const;
    // The built-in voice-command assistant's shortcut as stored; none without that assistant.
    std::optional<Hotkey> homeWorkflowShortcut() const;
    // A word fixed by hand in a history entry, checked against the stored entry and learned
    // through correction learning; `failed` without the learning feature or the entry.
    HistoryWordCorrectionResult saveHistoryWordCorrection(
        const QUuid& entryID, const QString& observed, const QString& preferred);
    // The row actions of a history list (home/history/app_state_history_actions.cpp). The copy
    // finishes later and reports on the status line; an unknown identifier does nothing. No
    // deletion touches the usage statistics, the time savings or the usage counts.
    void copyExpressionHistoryOutput(const QUuid& id);
    void deleteExpressionHistory(const QUuid& id);
    // A workflow run listed as a history entry or only as a recent activity: its activity row
    // goes (the run stays counted) and, for an entry, the entry too.
    void deleteHomeWorkflowHistory(const QUuid& id);

    // ---- Assistant save (app/home/app_state_assistant_save.cpp)

    // The one save of every assistant editor: validates the edited assistant, stores it in the
    // workspace (created or replaced), decides a custom assistant's backend state and starts
    // its synchronisation while an account is signed in, logs the save and says what happened
    // on the status line. The stored assistant's identifier; none when nothing was stored (the
    // status line then says why, except for an official agent no longer in the workspace).
    std::optional<QUuid> upsertExpressionAgent(const ExpressionAgent& agent);
    // The assistant cleaned and completed for the interface language, or none after the status
    // line was given the reason it cannot be saved.
    std::optional<ExpressionAgent> validatedExpressionAgentForSave(const ExpressionAgent& agent);
    // Writes the assistant into the workspace, over the first one with the `replacing` or its
    // own identifier (keeping that one's place), else after all the others; it becomes the
    // selected assistant when none is selected or the replaced one was. The workspace is
    // stored, which persists it. The assistant as the workspace holds it.
    ExpressionAgent persistExpressionAgentLocally(const ExpressionAgent& agent, const std::optional<QUuid>& replacing);
    // A copy of the assistant as a new custom assistant ("<name> Copy"), with the first free
    // assistant shortcut, saved through `upsertExpressionAgent` and selected; whether it was
    // saved (the save says why not).
    bool duplicateExpressionAgent(const ExpressionAgent& source);
    // Removes the assistant from the workspace; a selection of it moves to the first remaining
    // assistant in display order. The global shortcuts are registered again.
    void deleteExpressionAgentLocally(const QUuid& id);
    // Forgets owed backend removals; the workspace is written only when one was owed.
    void clearExpressionAgentPendingRemoteDelete(const QList<QUuid>& ids);
    // Starts the backend create or update of a stored custom assistant, replacing the running
    // one of the same assistant. Its outcome is the assistant service's.
    void enqueueRemoteCustomAgentSync(const ExpressionAgent& agent, const QString& saveMode);
    // The handle of the assistant's running synchronisation, until it ends or the next save of
    // the same assistant replaces it.
    std::optional<HubTaskHandle> remoteCustomAgentSyncTask(const QUuid& agentID) const;
    // Cancels the assistant's running upload and raises its revision, so that an answer still
    // on its way is dropped.
    void cancelRemoteCustomAgentSync(const QUuid& agentID);
    // Starts the backend removal of a removed custom assistant, replacing a running one.
    void enqueueRemoteCustomAgentDelete(const ExpressionAgent& agent, bool hardDelete);
    // The editor's removal of a custom assistant: gone here at once, its backend removal owed
    // in the workspace until the backend settles it (started now with an account). False for a
    // missing, built-in or official assistant.
    bool removeExpressionAgent(const QUuid& id);
    // Assistants the backend no longer has leave this computer: uploads cancelled, the
    // selection moved on, the shortcuts registered again; nothing shown, nothing owed.
    void removeRemoteUnavailableExpressionAgentsFromWorkspace(const QSet<QUuid>& ids);
    // Resumes once the workspace as it stands now is on disk, with whether it was written. A
    // backend write starts only then: a kill right after its request must not leave the
    // backend holding an assistant this computer lost, nor forget a removal still owed.
    QCoro::Task<bool> workspaceWritten();
    // The status text of a custom assistant whose synchronisation has started.
    QString customAgentPendingSyncStatusMessage(const ExpressionAgent& agent) const;
    void trackCustomAgentExtensionAdded();
    // The context of every error-center entry: "backend_environment", "internal_test_mode",
    // "internal_test_ui_visible", "auth_state", "app_version" when known, and for a signed-in
    // account "firebase_uid" and "firebase_is_anonymous" (the entry's privacy filter keeps the
    // uid out).
    QHash<QString, QString> appRuntimeDiagnosticContext() const;
    // "ai_flow_requested" of an admitted recording: "flow_kind", "input_mode" "voice", the
    // surface ("voice_capture" when none is given), the entry source and the assistant's
    // parameters when the identifier finds one. A voice workflow sends nothing.
    void trackAIFlowRequested(const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID,
        const std::optional<QString>& entrySource, const std::optional<QString>& surface);
    // The setup sheet's step shown: "onboarding_step_viewed" ("flow_version", "step_name",
    // "step_number" the index plus one, "step_index", "total_steps", "auth_state"), then the
    // screen view "onboarding_" + the step's name on the surface "onboarding".
    void trackOnboardingStepViewed(const QString& stepName, qint64 stepIndex, qint64 totalSteps, const QString& flowVersion);
    // "onboarding_guest_continue" with "auth_state".
    void trackOnboardingGuestContinue();
    // The standard analytics parameters of an assistant and the account state.
    AnalyticsParameters analyticsAgentParameters(const ExpressionAgent& agent) const;

    // ---- Escape (app/hub/members/app_state_escape.cpp)

    // Where an Escape press was read.
    enum class EscapeRoad {
        // The desktop's monitors: a press in another application, or in a window of ours that
        // leaves Escape to the hub.
        desktopMonitors,
        // A window of ours that answers Escape itself (the first run, the setup sheet) and asks
        // before it does: while it holds the keyboard, what a shortcut opened over it got none.
        windowThatClosesOnEscape,
    };
    // The hub's one Escape entry. From either road, a voice operation under way is cancelled or
    // its panel closed (the dispatcher of recording control). A window asking first gives the
    // Smart Actions panel being opened or shown its close, and after the voice operation the
    // snippets palette, the status panel a shortcut answered with, and the first Escape after a
    // shortcut the onboarding's gate held back with no other press of the person's between. True
    // when one of them took the press: the window stays.
    bool takeEscape(EscapeRoad road);

    // ---- Snippets and their palette (app/home/app_state_common_texts.cpp)

    // The common-text shortcut: closes an open palette, else opens it over the snippets and
    // reads, while it is open, which field of the frontmost application it was opened from.
    // Refused (with the reason on the status line) during a recording and without snippets.
    void toggleCommonTextPalette(const QString& entrySource);
    // The one palette of the process, made on first use.
    CommonTextPaletteController& commonTextPalette() const;
    // Whether the palette is open.
    bool isCommonTextPaletteOpen() const;
    // The snippet actions of the manager sheet and the Home page; `surface` labels analytics.
    // Add and update return whether the snippet was saved.
    bool addCommonTextSnippet(const QString& title, const QString& body, const QString& surface);
    bool updateCommonTextSnippet(const QUuid& id, const QString& title, const QString& body, const QString& surface);
    void deleteCommonTextSnippet(const QUuid& id, const QString& surface);
    // Takes back a deletion: the snippet as it was, at `position` of the listed order (held to
    // the list). Nothing when a snippet of its identifier is there already; true when restored.
    bool restoreCommonTextSnippet(const CommonTextSnippet& snippet, qsizetype position, const QString& surface);
    void copyCommonTextSnippet(const QUuid& id, const QString& surface);
    // The palette's entry chosen: inserted into the field the palette was opened from while
    // that field is known and belongs to another application, else copied.
    void handleCommonTextSelection(const CommonTextPaletteController::Entry& entry);
    // The palette's copy button of an entry.
    void handleCommonTextCopy(const CommonTextPaletteController::Entry& entry);
    // The largest sort order of the snippets plus 1; 0 for none.
    static qint64 nextCommonTextSortOrder(const QList<CommonTextSnippet>& snippets);
    // Writes the trimmed text as plain text onto the clipboard, replacing what was there;
    // false, writing nothing, for a blank text or when the clipboard could not be taken.
    bool copyTextToPasteboard(const QString& text);

    // The blocking update overlay. `source` names the surface that asked. The download opens
    // the verdict's https address, else the product's download page; the view event is
    // logged once per source, versions and address.
    void openRequiredUpdateFallback(const QString& source);
    // The user's own update check, asked for by `source`: logged, said on the status line, and
    // its outcome said there when it comes.
    void checkForUpdates(const QString& source);
    void recordRequiredUpdateViewedIfNeeded(const QString& source);
    void trackRequiredUpdateAction(const QString& action, const QString& source);

    // Onboarding answers for the main window and the onboarding sheet.
    bool shouldShowOnboarding() const;
    bool shouldDismissAutomaticOnboarding() const;
    // Forgets the saved onboarding progress; stores and saves only when there was some.
    void clearOnboardingProgress();
    std::optional<QString> onboardingLiveDemoBlockingMessage() const;

    // The user's text of a caught error in the interface language. An error that carries the
    // backend's unsupported-version verdict records the required update on the way.
    QString localizedErrorMessage(const CaughtError& error);
    // In internal test mode, the report of a failed assistant backend request (a custom
    // assistant's synchronisation or an assistant's run) for the editor's debug log, replacing
    // the previous one: the message, the error's type, platform form, HTTP status and server
    // detail where it has them, then the context sorted by key. Nothing outside internal test
    // mode. The operation names the request and is not part of the report.
    void recordFirebaseAgentDebugMessage(
        const CaughtError& error, const QString& operation, const QHash<QString, QString>& context);
    // What the assistant sync changed that the person did not ask for here (texts cut on import,
    // a shortcut gone with its assistant, an assistant kept after another device deleted it),
    // for the main window to say where the person is: at once when it is open, else when it
    // next shows (a desktop may have no tray, and the status line is only in its menu).
    void presentAssistantSyncNotice(const QString& message);
    // The notices not shown yet, oldest first; taking them marks them shown.
    QStringList takeAssistantSyncNotices();
    // Records the verdict an error carries when it asks for an update and it is new: stores it
    // (the blocking overlay follows), logs it and starts a background update check. Whether
    // the error carried an update-required verdict.
    bool applyRequiredUpdateIfNeeded(const CaughtError& error);
    // Records an error in the error center and shows it in the status HUD for 2.6 s.
    void presentErrorHUD(const QString& title, const QString& detail, const QString& area,
        const std::optional<CaughtError>& error, const QHash<QString, QString>& context,
        std::shared_ptr<VenkalHUDScreenContext> placementContext = nullptr);

    // A new recording's HUD operation: a fresh placement context, pinned now to the screen
    // under the pointer, so that every HUD of the recording appears on that screen.
    void beginHUDOperation();
    // The floating status HUD of dictation, made on first use and registered with the HUD
    // arbiter.
    StatusHUDController& statusHUD() const;
    // The insertion-fallback panel and the content-action waits, made on first use.
    VoiceInsertFallbackHUDController& voiceInsertFallbackHUD() const;
    ContentActionWaitRegistry& contentActionWaits();
    // The context of the HUD operation begun last; none before the first.
    const std::shared_ptr<VenkalHUDScreenContext>& hudPlacementContext() const { return m_hudPlacementContext; }

    // The account the hub works for and its data.
    void handleFirebaseSessionChange(const std::optional<FirebaseAuthenticatedUser>& user);

    // Observed state.
    bool isRecording() const { return m_isRecording; }
    void setIsRecording(bool value);
    bool shouldShowOfficialAgentMigrationNotice() const { return m_shouldShowOfficialAgentMigrationNotice; }
    void setShouldShowOfficialAgentMigrationNotice(bool value);
    QString aiConnectionStatus() const { return m_aiConnectionStatus; }
    void setAiConnectionStatus(const QString& value);
    QString rewriteConnectionStatus() const { return m_rewriteConnectionStatus; }
    void setRewriteConnectionStatus(const QString& value);
    const std::optional<QString>& firebaseDataNamespace() const { return m_firebaseDataNamespace; }
    // The stored session is still being read at start: no account is known yet, nor its absence.
    bool isAwaitingStartupAccount() const { return m_awaitingStartupAccount; }
    void setFirebaseDataNamespace(const std::optional<QString>& value);

    // The connection settings' one-line result. A plain write of the message clears the
    // kind, even when the message is the one already shown.
    QString voiceWorkflowStatusMessage() const { return m_voiceWorkflowStatusMessage; }
    void setVoiceWorkflowStatusMessage(const QString& value);
    std::optional<ToastKind> voiceWorkflowStatusKind() const { return m_voiceWorkflowStatusKind; }
    void setVoiceWorkflowStatusKind(std::optional<ToastKind> value);
    void setVoiceWorkflowStatus(const QString& message, ToastKind kind);

    // Counters that make observers re-read state kept outside the hub. They start at 0 and
    // are never reset.
    int vozudiRidiStoreRevision() const { return m_vozudiRidiStoreRevision; }
    void noteVoiceCommandPreviewStoreWillChange();
    int castRevision() const { return m_castRevision; }
    void noteCastChanged();
    int homeSavingsRevision() const { return m_homeSavingsRevision; }
    void noteHomeSavingsChanged();

    // The scoped stores of the features. Each feature registers the stores it reads through,
    // so that an account change reaches all of them.
    void registerScopedStore(ScopedDefaultsDataStore* store);
    void registerScopedStore(ScopedFileDataStore* store);
    // Gives a resolved account scope to every registered scoped store. Reads nothing.
    void applyScopedFirebaseDataScope(const FirebaseLocalDataScope& scope);
    // Reloads every account-scoped value the user sees after a scope change, carrying the
    // onboarding decision of `previous` over to a workspace that records none.
    void reloadScopedUserData(const std::optional<ExpressionWorkspace>& previous);

    // Starts the custom-assistant synchronisation, replacing a running one. The handle of
    // the last one started is kept until the next call replaces it.
    void scheduleRemoteAgentSync();
    const std::optional<HubTaskHandle>& remoteAgentSyncTask() const { return m_remoteAgentSyncTask; }
    // Cancels the running custom-assistant synchronisation and forgets it.
    void cancelRemoteAgentSyncTask();

    // The termination sequence: flush every pending document, stop the watchdogs, suspend
    // the admission authority and end correction learning.
    void runTerminationSequence();

    // Whether the stored settings needed their shortcuts reset at this launch.
    bool shortcutsWereResetAtLaunch() const { return m_shortcutsWereReset; }

    // Stores the settings through the settings store. A credential that the secret store
    // refused is reported on the status line and in the error center with the settings
    // save failure text; the key stays in use, marked unsaved, and the next save retries it.
    void saveSettings(const AppSettings& settings);

signals:
    void isRecordingChanged();
    void shouldShowOfficialAgentMigrationNoticeChanged();
    void aiConnectionStatusChanged();
    void rewriteConnectionStatusChanged();
    void firebaseDataNamespaceChanged();
    void voiceWorkflowStatusMessageChanged();
    void voiceWorkflowStatusKindChanged();
    void vozudiRidiStoreRevisionChanged();
    void castRevisionChanged();
    void homeSavingsRevisionChanged();
    void remoteAgentSyncTaskChanged();
    void recentExpressionsChanged();
    // The backend write a save queued for an assistant ended: written, or failed with the text
    // the status line got. A write stopped on purpose (superseded, another account) says nothing.
    void customAgentUploadEnded(const QUuid& agentID, bool succeeded, const QString& message);
    void assistantSyncNoticeAdded();

private:
    void runStartupSequence();
    void installTerminationObserver();
    void runTerminationSequenceAfterFlush();
    void loadSettingsAtStartup();
    QCoro::Task<> applyStoredCredentials();
    QCoro::Task<> reportSettingsSave(QCoro::Task<Result<Done, SettingsStoreError>> save);
    void reportSettingsSaveFailure(const QString& description);
    void reportSettingsSaveFailureWhenStarted(const QString& description);
    void bindAccountDataScope();
    // Whether the sign-in service is still reading the stored session from the secret service;
    // when it is, the account's start-up steps wait for it (runAccountStartupSteps).
    bool awaitStoredAccountAtStartup();
    // The start-up steps that belong to the account: recovered deliveries, unknown outcomes,
    // the app-open event with the account's state, and the parked voice-command and cast tasks.
    // They run once, under the account the program started with, as soon as it is current.
    void recoverAccountWorkAtStartup();
    void presentAccountWorkAtStartup();
    void runAccountStartupSteps();
    void setFirstTexts();
    void startBackgroundWork();
    void startInputDeviceRepair();
    QString interfaceLanguageCode() const;
    void connectSections();
    void makeHotkeyRegistrar();
    void applyInterfaceLanguageChange(InterfaceLanguage previous);
    void workspaceDidChange(const ExpressionWorkspace& previous);
    bool isApplicationActive() const;
    void makeLifecycleServices();
    // A finished update check the user asked for: its outcome on the status line.
    void reportUpdateCheck(const VenkalUpdateCheckResult& result, bool interactive);
    void makeAccountServices();
    void makeSignInServices();
    void makeAdmissionPreparer();
    void startPermissionRefreshAtStartup();
    void runDeferredWorkspaceSteps(const ExpressionWorkspace& previous);
    void presentOfficialAgentMigrationNoticeIfNeeded(const ExpressionWorkspace& loaded);
    template <class Clear> bool withHistoryClearing(Clear clear);
    void presentCommonTextPalette(const QString& entrySource);
    void dismissCommonTextPalette();
    void copyCommonTextToPasteboard(const QString& text);
    // A snippet that may be in its field whole, in part or not at all (the field did not read
    // it back, the writer could not tell): said beside the field, with the snippet to compare
    // and copy.
    // A typing longer than a moment shows its progress in the status HUD and Escape stops it.
    void watchTypingProgress();
    void showTypingProgress();
    void endTypingProgress();
    QTimer* m_typingProgressTimer = nullptr;
    std::optional<quint32> m_typingEscapeHotkey;
    bool m_typingProgressShown = false;
    // The snippet in the fallback panel with the whole of it to copy, under what the person is told.
    void offerCommonTextInPanel(const QString& text, const VoiceDeliveryFeedbackPresentation& told, bool forTerminal = false);
    static QCoro::Task<void> captureCommonTextSource(QPointer<AppState> self, QUuid captureID, HubTaskHandle handle);
    // The snippet goes in by the dictation's writer: at the caret or over the selection, by
    // the road the application's profile gives (paste with the clipboard given back, typing,
    // the field's own editing), confirmed as a dictation is or by reading the field back.
    // `binding` pins the field the palette was opened over; without one, the source
    // application must still be frontmost.
    static QCoro::Task<void> insertCommonTextIntoSource(
        QPointer<AppState> self, QString text, RunningApplication source, std::optional<CommonTextSourceBinding> binding);
    // One delivery of the snippet's own through the writer, begun as a recording begins one.
    static QCoro::Task<DeliveryReceipt> deliverCommonText(QPointer<AppState> self, QString text);
    // The snippet's own result-time writeback and the one delivery it may carry out.
    struct CommonTextWriteback;
    // The file stores' problems (a link moved aside, an unreadable document left alone, a
    // write that failed) and those of the defaults document go to the error center. Those
    // found before the error center has loaded its own log wait for it: recording earlier
    // would write a one-entry log over the stored one.
    void wireStorageProblemReports();
    // `key`: the document's key, naming it when the problem names no file; empty for a
    // document named by its own file name (the defaults').
    void reportStorageProblem(const QString& key, const StorageProblem& problem);
    void makeExpressionWritebackEffectLedger();
    void tellEffectLedgerKeptAside(EffectLedgerKind kind, const DurableLedgerFile::KeptAside& kept);
    // Shows the notice once no other HUD is on screen: taking the screen from a panel would hide
    // it as its owner's hide does, and end the very command that found the damage.
    void showWhenNoHUDIsShown(std::function<void()> show);
    // The copies told, so that two ledgers of one file never tell one copy twice.
    QSet<QString> m_toldKeptAsideLedgers;
    // Start-up: each dictation an earlier run wrote into another application and never
    // accounted for (killed just after the paste) gets the history entry its ledger record
    // kept, once, when it belongs to the current account; then the record is claimed. A ledger
    // that cannot be read now is read again later (`attempt` counts the tries).
    void recoverDeliveredHistory(const QDateTime& runStartedAt, int attempt = 0);
    // Claims the sessions' kept history records once the history document is on disk.
    void claimDeliveredHistoryOnceWritten(const QList<QUuid>& sessionIDs);
    // A record of the ledger's own for words History could not write and no write recorded;
    // true once the ledger's file holds it.
    bool keepOfferedWordsForALaterStart(const QUuid& sessionID);
    void tellHistoryUnsavedInTheFallbackPanel(const QUuid& sessionID);
    static constexpr quint64 offeredWordsGeneration = ~quint64 { 0 };
    void claimDeliveredHistoryOnTheWayOut();
    QSet<QUuid> m_historyClaimsAwaitingTheirWrite;
    void makeTextInjectors();
    void errorLogLoaded();
    // The dictionary store, registered as a scoped store; the learning feature loads it.
    void makeVoiceRecordStores();
    bool storePersonalDictionary(const QList<PersonalDictionaryEntry>& entries);
    bool expressionRecordBelongsToCurrentAccount(const HomeWorkflowActivityProjectionScope& scope) const;

    Environment m_environment;
    HubServices m_services;

    std::unique_ptr<RuntimeStatusModel> m_runtimeStatus;
    std::unique_ptr<SettingsStore> m_settingsStore;
    std::unique_ptr<SettingsModel> m_settingsModel;
    std::unique_ptr<HubRecordingState> m_recording;
    std::unique_ptr<HubAccountState> m_account;
    std::unique_ptr<HubUserDataState> m_userData;
    std::unique_ptr<HubPanelState> m_panels;
    // The error log and the diagnostics documents belong to the installation, not to an
    // account: never registered as scoped stores.
    std::unique_ptr<ScopedFileDataStore> m_errorLogStore;
    std::unique_ptr<ScopedFileDataStore> m_diagnosticsDocumentStore;
    std::unique_ptr<ErrorCenterLog> m_errorCenter;
    std::shared_ptr<FileWritebackEffectLedger> m_expressionWritebackEffectLedger;
    std::shared_ptr<TextInjector> m_textInjector;
    std::shared_ptr<InMemoryCorrectionObservationAuthorizationRegistry> m_correctionObservationAuthorizationRegistry
        = std::make_shared<InMemoryCorrectionObservationAuthorizationRegistry>();
    std::shared_ptr<SystemPasteFocusCaptureCoordinator> m_systemPasteFocusCaptureCoordinator;
    std::shared_ptr<CommonTextWriteback> m_commonTextWriteback;
    std::shared_ptr<ExpressionPolishSourceContextCaptureCoordinator> m_expressionPolishSourceContextCaptureCoordinator;
    bool m_errorLogLoaded = false;
    std::vector<std::function<void()>> m_errorReportsBeforeErrorLog;
    // Brings the problems that the defaults and the file store find on their own threads to
    // this hub for as long as it lives.
    struct StorageProblemRelay;
    std::shared_ptr<StorageProblemRelay> m_storageProblemRelay;
    std::unique_ptr<ExpressionWorkspaceStore> m_workspaceStore;
    std::unique_ptr<ExpressionHistoryStore> m_historyStore;
    std::unique_ptr<PersonalDictionaryStore> m_personalDictionaryStore;
    std::unique_ptr<BasicExpressionWritebackFinalizationRegistry<DeliveryReceipt>> m_expressionWritebackFinalizationRegistry;
    class HotkeyHost;
    struct HotkeyHostDeleter {
        void operator()(HotkeyHost* host) const;
    };
    std::unique_ptr<HotkeyHost, HotkeyHostDeleter> m_hotkeyHost;
    std::unique_ptr<HotkeyRegistrar> m_hotkeyRegistrar;
    std::unique_ptr<InstallationIdentityStore> m_installationIdentityStore;
    std::unique_ptr<ConnectedAppTransportPreferenceStore> m_connectedAppTransportPreferences;
    std::shared_ptr<MCPClientManager> m_mcpClientManager;
    // The connector list's writers that wait on the keyring, one after the other.
    std::shared_ptr<VoiceWorkflowConnectorPersistQueue> m_connectorPersistQueue;
    std::shared_ptr<VoiceWorkflowOrchestrator> m_voiceWorkflowOrchestrator;
    std::shared_ptr<VoiceCommandPreviewStore> m_voiceCommandPreviewStore;
    std::shared_ptr<VoiceCommandTargetPreferenceStore> m_voiceCommandTargetPreferenceStore;
    class SignInHost;
    struct SignInHostDeleter {
        void operator()(SignInHost* host) const;
    };
    std::unique_ptr<SignInHost, SignInHostDeleter> m_signInHost;
    std::unique_ptr<HubIDTokenFront> m_idTokenFront;
    std::unique_ptr<HubSignInFlows> m_signInFlows;
    std::shared_ptr<AnalyticsService> m_analytics;
    std::unique_ptr<HubAnalyticsTrackers> m_analyticsTrackers;
    std::unique_ptr<VenkalUpdateController> m_updateController;
    class PrewarmTokenSource;
    struct PrewarmTokenSourceDeleter {
        void operator()(PrewarmTokenSource* source) const;
    };
    std::unique_ptr<PrewarmTokenSource, PrewarmTokenSourceDeleter> m_prewarmTokenSource;
    std::unique_ptr<PipelinePrewarmScheduler> m_prewarmScheduler;
    std::unique_ptr<PermissionsManager> m_permissionsManager;
    std::unique_ptr<PermissionRefresher> m_permissionRefresher;
    std::unique_ptr<HubLifecycleObservers> m_lifecycleObservers;
    class AccountChangeHost;
    struct AccountChangeHostDeleter {
        void operator()(AccountChangeHost* host) const;
    };
    std::unique_ptr<AccountChangeHost, AccountChangeHostDeleter> m_accountChangeHost;
    std::unique_ptr<HubAccountChange> m_accountChange;
    std::unique_ptr<QNetworkAccessManager> m_networkSession;
    BackendClientsHubService::Ingredients backendClientIngredients(bool withIDTokenRefresher);
    template <class Slot, class Make> Slot& lazyBackendClient(Slot& slot, Make make, bool withIDTokenRefresher);
    // The client of a backend prewarm route, made on this read; none when no service makes it.
    PrewarmableEndpoint* backendPrewarmEndpoint(PrewarmRoute route);
    BackendClientsHubService::Made<FirebaseSmartReplyService> m_firebaseSmartReplyService;
    BackendClientsHubService::Made<FirebaseCrossLanguageAudioService> m_firebaseCrossLanguageAudioService;
    BackendClientsHubService::Made<FirebaseSmartTranslateService> m_firebaseSmartTranslateService;
    BackendClientsHubService::Made<FirebaseProAssistantQueryService> m_firebaseProAssistantQueryService;
    std::shared_ptr<VoiceASRRouteDiagnosticsStore> m_voiceASRRouteDiagnosticsStore;
    std::shared_ptr<FirebaseVoiceWorkflowService> m_firebaseVoiceWorkflowService;
    std::shared_ptr<FirebaseVoiceWorkflowService> m_firebaseCastPlanningService;
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> m_voiceCommandPreviewRecoveryStore;
    std::shared_ptr<VoiceCommandPreviewEffectLedger> m_voiceCommandPreviewEffectLedger;
    std::shared_ptr<VoiceCommandPreviewEffectLedger> m_castEffectLedger;
    std::shared_ptr<FileVoiceCommandEffectLedger> m_voiceCommandEffectLedger;
    std::function<void(const QString& cause, const QString& filePath)> effectLedgerReport(const QString& title);
    // The learning feature's translation cards; none without the feature.
    TranslationLearningFeature* translationLearningFeature() const;
    // Marks the history entry of a voice translation with its target language.
    void storeTranslationTargetLanguage(const QUuid& entryID, TranslationTargetLanguage target);
    class HubTranslationLearningCards;
    struct HubTranslationLearningCardsDeleter {
        void operator()(HubTranslationLearningCards* cards) const;
    };
    std::unique_ptr<LearningCardRequests> m_learningCardLifecycle;
    std::unique_ptr<HubTranslationLearningCards, HubTranslationLearningCardsDeleter> m_translationLearningCards;
    BackendClientsHubService::Made<FirebaseExpressionPolishV2Service> m_firebaseExpressionPolishV2Service;
    std::shared_ptr<ExpressionPolishAudioService> m_expressionPolishAudioService;
    class AdmissionPreparerHost;
    struct AdmissionPreparerHostDeleter {
        void operator()(AdmissionPreparerHost* host) const;
    };
    std::unique_ptr<AdmissionPreparerHost, AdmissionPreparerHostDeleter> m_admissionPreparerHost;
    std::unique_ptr<RuntimeAdmissionPreparer> m_admissionPreparer;
    std::unique_ptr<HistoryModel> m_historyModel;

    std::vector<ScopedDefaultsDataStore*> m_scopedDefaultsStores;
    std::vector<ScopedFileDataStore*> m_scopedFileStores;

    bool m_isRecording = false;
    std::shared_ptr<VenkalHUDScreenContext> m_hudPlacementContext;
    struct StatusHUDDeleter {
        void operator()(StatusHUDController* hud) const;
    };
    mutable std::unique_ptr<StatusHUDController, StatusHUDDeleter> m_statusHUD;
    struct FallbackHUDDeleter {
        void operator()(VoiceInsertFallbackHUDController* hud) const;
    };
    mutable std::unique_ptr<VoiceInsertFallbackHUDController, FallbackHUDDeleter> m_voiceInsertFallbackHUD;
    struct WaitRegistryDeleter {
        void operator()(ContentActionWaitRegistry* registry) const;
    };
    std::unique_ptr<ContentActionWaitRegistry, WaitRegistryDeleter> m_contentActionWaits;
    bool m_shouldShowOfficialAgentMigrationNotice = false;
    QStringList m_assistantSyncNotices;
    QString m_aiConnectionStatus;
    QString m_rewriteConnectionStatus;
    std::optional<QString> m_firebaseDataNamespace;
    QString m_voiceWorkflowStatusMessage;
    std::optional<ToastKind> m_voiceWorkflowStatusKind;
    int m_vozudiRidiStoreRevision = 0;
    int m_castRevision = 0;
    int m_homeSavingsRevision = 0;
    std::optional<HubTaskHandle> m_remoteAgentSyncTask;
    mutable std::unique_ptr<CommonTextPaletteController> m_commonTextPalette;
    bool m_shortcutsWereReset = false;
    bool m_settingsWereRepaired = false;
    // While the start-up sequence runs, a settings save failure waits for its end, so that
    // the first texts of the status line do not hide it.
    bool m_runningStartupSequence = false;
    // The start-up's account steps wait for the stored session (see awaitStoredAccountAtStartup);
    // until it is read, an account the sign-in service reports is the one the program started
    // with, never a change of account.
    bool m_awaitingStartupAccount = false;
    // Those waiting for the parked work of the stored session's account to be listed.
    QList<std::function<void()>> m_startupParkedWorkWaiters;
    QDateTime m_startupTime;
    std::optional<QString> m_startupSettingsSaveFailure;
};

}  // namespace venkal
