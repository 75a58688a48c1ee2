#include "program/venkal_app.h"

#include "account/signin/firebase_auth_service.h"
#include "app/account/live_admission_hub_service.h"
#include "app/design/images/venkal_app_icon.h"
#include "app/design/venkal_typography.h"
#include "app/hub/app_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/design/hud/desktop_hud_focus_return.h"
#include "app/design/hud/status_hud_view_widget.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_controller.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_panel.h"
#include "voice-workflows/clarification/voice_workflow_candidate_hud_view_widget.h"
#include "app/hub/desktop_paste_receiver.h"
#include "program/startup_trace.h"
#include "dictation/writeback/desktop_pipeline_hub_service.h"
#include "home/home_data_service.h"
#include "app/lifecycle/system_audio_hub_service.h"
#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/builtin_model_secrets.h"
#include "app/settings/settings_model.h"
#include "app/shell/main_window.h"
#include "app/shell/menu-bar/menu_bar_view.h"
#include "app/shell/menu_bar_icon_model.h"
#include "app/shell/menu_bar_icon_renderer.h"
#include "app/shell/tarvo_palette.h"
#include "program/venkal_app_delegate.h"
#include "program/voice_command_preview_correction_context.h"
#include "program/voice_workflow_program_runs.h"
#include "program/voice_workflow_program_clarification.h"
#include "connectors/configuration/connector_configuration_hub_service.h"
#include "connectors/configuration/studio_connection_models.h"
#include "connectors/tool-catalog/voice_command_acceptance_export_step.h"
#include "dictation/hotkeys/desktop_hotkey_center.h"
#include "dictation/hotkeys/desktop_input_session.h"
#include "dictation/polish/clients/live_backend_clients_hub_service.h"
#include "studio/sheets/official_sheet_makers.h"
#include "voice-commands/backend/live_voice_command_backend_clients.h"
#include "dictation/recording/recording_control_service.h"
#include "audio/recording/audio_recorder.h"
#include "assistants/sync/custom_agent_remote_sync.h"
#include "discover/discover_flow_host.h"
#include "content-action-flows/hub/content_action_program_hub_service.h"
#include "content-action-flows/settings/content_action_settings_card.h"
#include "voice-command-flow/cast/cast_coordinator.h"
#include "content-actions/ledger/content_action_effect_ledger.h"
#include "catalog/official_parameter_labels.h"
#include "dictation/writeback/interaction_anchor_recording_service.h"
#include "insertion/selection/desktop_selection_readers.h"
#include "home/history/history_word_correction_planner.h"
#include "home/dashboard/home_page_host.h"
#include "studio/page/studio_agents_page.h"
#include "home/history/home_activity_detail_sheet_widget.h"
#include "learning/correction_learning_operations.h"
#include "dictation/routes/translation_learning_network_stream.h"
#include "learning/card-views/learning_card_desktop_speech.h"
#include "learning/card-views/learning_card_hud_controller.h"
#include "learning/cards/learning_card_display_environment.h"
#include "learning/cards/translation_learning_cards_feature.h"
#include "learning/learning_service.h"
#include "diagnostics/telemetry/diagnostics_service.h"
#include "assistants/common-texts/common_text_manager_sheet_widget.h"
#include "assistants/editor/agent_editor_sheet.h"
#include "content-action-flows/settings/content_action_settings_card.h"
#include "assistants/common-texts/common_text_palette_window.h"
#include "learning/views/correction_learning_views.h"
#include "learning/views/dictionary_sheets.h"
#include "insertion/selection/selected_text_reader.h"
#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "insertion/transport/paste_shortcut_key_resolver.h"
#include "platform/linux/x_input_focus_process.h"
#include "platform/session/desktop_session.h"
#include "platform/system/process/environment.h"
#include "smart-actions/writing-check/writing_check_accessibility_target.h"
#include "platform/linux/atspi/atspi_accessibility_observers.h"
#include "platform/linux/dbus_input_source_probe.h"
#include "platform/linux/atspi/atspi_secure_input_monitor.h"
#include "platform/linux/atspi/lazy_desktop_accessibility_client.h"
#include "platform/linux/logind_sleep_notices.h"
#include "platform/linux/system_lifecycle_notices.h"
#include "platform/linux/system_tray_item.h"
#include "dictation/pipeline/hub_voice_pipeline.h"
#include "dictation/pipeline/opaque_text_pasteboard_copy.h"
#include "platform/linux/x11/keyboard/system_command_keyboard_layout_provider.h"
#include "platform/linux/x11/windows/x11_window_states.h"
#include "platform/linux/x11/clipboard/x11_pasteboard.h"
#include "platform/linux/x11/prepared_for_display.h"
#include "voice-command-panel/voice_command_preview_panel_widget.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"
#include "platform/linux/x11/keyboard/xkb_keymap.h"
#include "platform/session/desktop_appearance.h"
#include "platform/system/process/after_first_window.h"
#include "platform/system/process/info_dictionary.h"
#include "platform/session/screen_environment.h"
#include "platform/session/single_instance.h"
#include "platform/session/workspace_notices.h"
#include "smart-actions/flow/smart_actions_flow.h"
#include "smart-actions/panel/smart_processing_hud_phase.h"
#include "voice-workflows/hud/voice_workflow_progress_presenter.h"
#include "smart-actions/assistant/professional_assistant_flow.h"
#include "smart-actions/reply/smart_reply_flow.h"
#include "smart-actions/smart_actions_panel_service.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/reply/smart_reply_hud_controller.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"
#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"
#include "voice-commands/effects/ledger/file_voice_command_effect_ledger.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"
#include "voice-commands/recovery/voice_command_preview_recovery_store.h"
#include "voice-command-flow/voice_command_preview_program_hub_service.h"
#include "voice-command-panel/hud/voice_command_preview_panel_controller.h"
#include "voice-command-panel/connect/vozudi_ridi_connection_settings_window.h"
#include "app/hub/hub_panel_state.h"
#include "voice-command-panel/connect/vozudi_ridi_connection_recovery_view.h"
#include "app/permissions/permissions_manager.h"
#include "connector-settings/studio/studio_app_connections_sheet.h"
#include "connector-settings/view/mcp_settings_form_section.h"
#include "connector-settings/view/mcp_settings_connector_operations.h"
#include "voice-command-flow/voice_command_preview_flow.h"
#include "diagnostics/page/diagnostics_page_widget.h"
#include "voice-lab/benchmark/benchmark_run_flow.h"
#include "voice-lab/capture/voice_lab_capture_controller.h"
#include "voice-lab/capture/voice_lab_folder_reveal.h"
#include "voice-lab/installer/install_preview_sheet_maker.h"
#include "voice-lab/workspace/benchmark_lab_widget.h"
#include "voice-lab/workspace/hub_benchmark_lab_host.h"
#include "audio/devices/audio_input_device_history_store.h"
#include "dictation/routes/recording_request_context.h"
#include "ui-kit/layout/once_on_screen.h"
#include "ui-kit/text/plain_text.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QLoggingCategory>
#include <QTimer>

#include <chrono>

Q_LOGGING_CATEGORY(lcApp, "venkal.app")

namespace venkal {

namespace {

// How long the main window at launch waits for the stored account's parked work to be listed.
constexpr std::chrono::milliseconds kParkedWorkListingBound { 3000 };
// How long what waits for the main window at launch waits for the window to be on the screen.
constexpr std::chrono::milliseconds kWindowOnScreenBound { 2000 };

// The build's identity service, or in an internal test run the loopback origin its test
// server took at run time.
FirebaseAuthTransport identityServiceTransport()
{
    FirebaseAuthTransport transport = FirebaseAuthTransport::compiledHosts();
    const auto handed = [](const QUrl& base) {
        return QUrl(loopback_test_origin::effective(base.toString(), loopback_test_origin::identityVariable));
    };
    transport.identityToolkitBase = handed(transport.identityToolkitBase);
    transport.secureTokenBase = handed(transport.secureTokenBase);
    return transport;
}

// A kept take sent after another task must not take the screen from a panel that waits for the
// person: a voice command's preview, a run's question, a Smart Actions draft or result.
template <typename Panel, typename Shown>
void holdKeptTakesWhileShown(AppState& hub, Panel& panel, Shown shown)
{
    addHubVoicePanelThatAwaitsThePerson(hub, panel, [weak = QPointer<Panel>(&panel), shown] { return weak && shown(*weak); },
        [weak = QPointer<Panel>(&panel)](QObject& context, std::function<void()> changed) {
            if (weak)
                QObject::connect(weak.data(), &Panel::presentationChanged, &context, std::move(changed));
        });
}

} // namespace

VenkalApp::VenkalApp(SingleInstance& instance, TarvoSheetFactories sheets, QObject* parent)
    : QObject(parent)
    , m_sheets(std::move(sheets))
    , m_lifecycle(std::make_unique<SystemLifecycleNotices>())
    , m_sleep(std::make_unique<LogindSleepNotices>())
    , m_auth(std::make_unique<FirebaseAuthService>(std::nullopt, nullptr, std::function<double()> {}, identityServiceTransport()))
    , m_delegate(std::make_unique<VenkalAppDelegate>())
{
    // A session that ends (a logout, a shutdown) waits for its programs: past this, whatever of
    // the way out still runs is cut short, as a kill would cut it, so that the process is gone
    // within two seconds of the signal.
    m_lifecycle->installTerminationSignalHandlers(std::chrono::milliseconds(1500));
    // What moves a learning card's place: desktop switches, sleep, locks, screens.
    LearningCardDisplayEnvironment::setSharedSources([sleep = QPointer<MachineSleepNotices>(m_sleep.get())] {
        return LearningCardDisplayEnvironment::Sources { sleep.data(), WorkspaceNotices::system(), ScreenEnvironment::system() };
    });
    VenkalCopy::installBackendCatalog();
    // Global shortcuts and the interaction monitors on the X display. While a password field
    // has the focus (secure input, followed on the accessibility bus) the gestures stay off,
    // and the text injector types nothing.
    m_secureInput = std::make_unique<AtspiSecureInputMonitor>();
    const std::function<bool()> secureInput = [monitor = m_secureInput.get()] { return monitor->isSecureInputActive(); };
    // The hub runs its whole start-up sequence here, before any window exists.
    AppState::Environment environment = AppState::systemEnvironment(m_lifecycle.get(), m_sleep.get(), m_auth.get());
    const std::shared_ptr<LazyDesktopAccessibilityClient> accessibility
        = std::dynamic_pointer_cast<LazyDesktopAccessibilityClient>(environment.accessibilityClient);
    if (accessibility) {
        environment.focusWorkspace = DesktopPasteReceiver::focusWorkspace(accessibility, {}, secureInput);
        // Correction observation's view of a written field: the bus's notices, the active
        // window, layout and input method changes.
        const auto probe = std::make_shared<DBusInputSourceProbe>();
        environment.inputSourceProbe = probe;
        AtspiAccessibilityObservers::Options observing;
        observing.bus = [accessibility] { return accessibility->accessibilityBus(); };
        observing.observeInputMethodChanges = [probe = std::weak_ptr<DBusInputSourceProbe>(probe)](std::function<void()> handler) {
            const std::shared_ptr<DBusInputSourceProbe> held = probe.lock();
            if (!held)
                return std::function<void()> {};
            const QMetaObject::Connection connection = QObject::connect(
                held.get(), &DBusInputSourceProbe::kindChanged, held.get(), [handler](CorrectionInputSourceKind) { handler(); });
            return std::function<void()>([connection] { QObject::disconnect(connection); });
        };
        environment.accessibilityObservers = std::make_shared<AtspiAccessibilityObservers>(std::move(observing));
    }
    HubServices services;
    services.audio = std::make_unique<SystemAudioHubService>(environment.defaults);
    m_input = std::make_unique<DesktopInputSession>();
    services.hotkeys = m_input->makeHotkeyCenter([monitor = m_secureInput.get()] { return monitor->isSecureInputActive(); });
    // The selection reader and the common-text read, held by the hub for the features.
    DesktopSelectionReaders::Options reading;
    reading.session = environment.desktopSession;
    reading.secureEventInput = secureInput;
    reading.pasteboard = std::make_shared<X11Pasteboard>();
    environment.pasteboard = reading.pasteboard;
    // The voice-command panels copy their content as plain text onto the same clipboard.
    VoiceCommandPreviewPanelWidget::setCopyWriter([pasteboard = reading.pasteboard](QString text) {
        return OpaqueTextPasteboardCopy::copy(pasteboard, std::move(text));
    });
    // One keyboard for the selection's copy and the result's typing.
    const std::shared_ptr<XTestSyntheticKeyboard> keyboard = PreparedForDisplay<XTestSyntheticKeyboard>::takeOr({}, [] {
        return std::make_shared<XTestSyntheticKeyboard>(XTestSyntheticKeyboard::registrationWith(XRawInputStream::shared()));
    });
    // A dead key the person left pending holds a typing back: the typed text would finish it.
    if (keyboard)
        keyboard->watchPersonKeys(XRawInputStream::shared());
    reading.keyboard = keyboard;
    // One client of the accessibility bus for the readers and the text injector.
    reading.accessibility = accessibility;
    // A writing check on a selection can write its suggestions back into the field it came
    // from: the field is captured with the selection.
    if (accessibility) {
        WritingCheckTargetEnvironment writingCheck;
        writingCheck.reading.accessibility = accessibility;
        const auto focus = std::make_shared<XInputFocusProcess>();
        writingCheck.reading.focusedProcess = [focus] { return focus->processId(); };
        writingCheck.reading.trusted = [accessibility] { return accessibility->mayBeReachable(); };
        writingCheck.reading.ownProcessID = QCoreApplication::applicationPid();
        // A field without text editing of its own is pasted over through the clipboard, which
        // is given back afterwards, or typed over where no paste can be made.
        writingCheck.reading.keyboard = keyboard;
        writingCheck.paste.pasteboard = reading.pasteboard;
        writingCheck.paste.keyResolver = std::make_shared<LogicalPasteShortcutKeyResolver>(
            std::make_shared<SystemCommandKeyboardLayoutProvider>(XkbKeymap::shared(QByteArray()), QByteArray()));
        writingCheck.paste.clipboardRead = PasteboardSnapshot::inProcessReadOperation(QByteArray(), false);
        writingCheck.frontmostApplication = [session = environment.desktopSession]() -> QCoro::Task<std::optional<RunningApplication>> {
            if (!session)
                co_return std::nullopt;
            auto lookup = session->frontmostApplication();
            co_return co_await std::move(lookup);
        };
        writingCheck.transactions = InputTransportTransactionCoordinator::shared();
        reading.captureWritingCheckTarget = [writingCheck]() -> QCoro::Task<std::shared_ptr<WritingCheckNativeTarget>> {
            auto capturing = AccessibilityWritingCheckTarget::capture(std::nullopt, writingCheck);
            co_return co_await std::move(capturing);
        };
    }
    const DesktopSelectionReaders readers = DesktopSelectionReaders::make(std::move(reading));
    StartupTrace::mark("desktop input and readers made");
    environment.selectedTextReader = readers.selectedText;
    environment.commonTextReader = readers.commonText;
    InteractionAnchorRecordingService::Dependencies anchors;
    anchors.intake = &m_input->intake();
    anchors.tracker = &m_input->tracker();
    anchors.ownProcessIdentifier = QCoreApplication::applicationPid();
    anchors.ownBundleIdentifier = InfoDictionary::main().bundleIdentifier();
    auto anchorService = std::make_unique<InteractionAnchorRecordingService>(std::move(anchors));
    // Shortcut presses start and stop recordings on the system recorder; the microphone is
    // asked of the hub's permissions manager.
    RecordingControlService::Dependencies recordingControl;
    recordingControl.driver = AudioRecorder::makeSystemDriver(environment.defaults);
    recordingControl.benchmarkDriver = AudioRecorder::makeSystemDriver(environment.defaults);
    recordingControl.defaults = environment.defaults;
    recordingControl.interactionAnchors = anchorService.get();
    auto control = std::make_unique<RecordingControlService>(std::move(recordingControl));
    RecordingControlService* controlService = control.get();
    services.recording = std::move(anchorService);
    services.recordingControl = std::move(control);
    services.admission = std::make_unique<LiveAdmissionHubService>();
    auto learning = std::make_unique<LearningService>();
    LearningService* learningService = learning.get();
    services.learning = std::move(learning);
    auto diagnostics = std::make_unique<DiagnosticsService>(DiagnosticsService::Options { m_sleep.get(), {} });
    DiagnosticsService* diagnosticsService = diagnostics.get();
    services.diagnostics = std::move(diagnostics);
    const std::shared_ptr<UserDefaults> benchmarkDefaults = environment.defaults;
    // The AI features' live backend clients; the hub makes each from these on its first read.
    services.backendClients = std::make_unique<LiveVoiceCommandBackendClientsHubService>();
    services.makeVoiceCommandPreviewRecoveryStore = [](std::shared_ptr<SecretStore> secrets) {
        using Keys = KeychainVoiceCommandPreviewRecoveryKeyProvider;
        return std::make_shared<FileVoiceCommandPreviewRecoveryStore>(FileVoiceCommandPreviewRecoveryStore::defaultSnapshotPath(),
            std::make_shared<Keys>(std::move(secrets), Keys::previewRecoveryService(), Keys::account()));
    };
    services.makeVoiceCommandPreviewEffectLedger
        = [](std::shared_ptr<SecretStore> secrets, HubServices::EffectLedgerReport report, HubServices::EffectLedgerKeptAside keptAside) {
              using Keys = KeychainVoiceCommandPreviewRecoveryKeyProvider;
              return std::make_shared<FileVoiceCommandPreviewEffectLedger>(FileVoiceCommandPreviewEffectLedger::defaultFilePath(),
                  std::make_shared<Keys>(std::move(secrets), Keys::previewEffectLedgerService(), Keys::account()), nullptr,
                  std::move(report), FileVoiceCommandPreviewEffectLedger::defaultLockWaitMilliseconds, std::move(keptAside));
          };
    services.makeCastEffectLedger
        = [](std::shared_ptr<SecretStore> secrets, HubServices::EffectLedgerReport report, HubServices::EffectLedgerKeptAside keptAside) {
              using Keys = KeychainVoiceCommandPreviewRecoveryKeyProvider;
              return std::make_shared<FileVoiceCommandPreviewEffectLedger>(FileVoiceCommandPreviewEffectLedger::defaultCastFilePath(),
                  std::make_shared<Keys>(std::move(secrets), Keys::castEffectLedgerService(), Keys::account()), nullptr,
                  std::move(report), FileVoiceCommandPreviewEffectLedger::defaultLockWaitMilliseconds, std::move(keptAside));
          };
    services.makeVoiceCommandEffectLedger = [](HubServices::EffectLedgerReport report, HubServices::EffectLedgerKeptAside keptAside) {
        return std::make_shared<FileVoiceCommandEffectLedger>(FileVoiceCommandEffectLedger::defaultFilePath(), nullptr,
            std::move(report), FileVoiceCommandEffectLedger::defaultLockWaitMilliseconds, std::move(keptAside));
    };
    // A preview store's request correction reads the connector executor's capabilities.
    services.wireVoiceCommandPreviewStore = wireVoiceCommandPreviewStore;
    // Result-time delivery writes into the focused field through the hub's injector.
    services.pipeline = std::make_unique<DesktopPipelineHubService>(&m_input->tracker(), keyboard);
    // The Home page's statistics and activity; the hub loads them in its start-up.
    auto home = std::make_unique<HomeDataService>(environment.defaults);
    HomeDataService* homeService = home.get();
    services.home = std::move(home);
    // The Smart Actions, professional-assistant, smart-reply and reply-intent panels.
    auto panels = std::make_unique<SmartActionsPanelService>(environment.showsHUDPanels, environment.screens);
    SmartActionsPanelService* panelService = panels.get();
    services.panels = std::move(panels);
    // The one Discover host: the official catalog's start-up sync and refresh, and every add,
    // edit and removal of official and custom items, from the Studio and the Smart Actions alike.
    auto discoverHost = std::make_unique<DiscoverFlowHost>();
    DiscoverFlowHost* discoverService = discoverHost.get();
    // The official sheets the content-action settings present come from the Studio, over the hub
    // (made after this) and the one Discover host.
    const official_sheet_makers::Services officialSheets = [this, discoverService] {
        return OfficialSheetServices { m_appState.get(), discoverService, m_input ? m_input->keyboardMap() : nullptr };
    };
    content_action_settings_card::setOfficialSheetMakers(
        official_sheet_makers::catalogPicker(officialSheets), official_sheet_makers::parameters(officialSheets));
    // The Smart Actions panel's flow: the built-in assistant's shortcut, its draft and its runs.
    SmartActionsFlow::Dependencies flowDependencies;
    flowDependencies.discover = discoverService;
    flowDependencies.panel = &panelService->smartTranslateHUD();
    flowDependencies.recordingControl = controlService;
    flowDependencies.replyIntentPanel = &panelService->smartReplyIntentPanel();
    // A spoken instruction's transcription as the voice workflows show their stages, over the
    // panel's draft of that assistant.
    auto flowForProgress = std::make_shared<SmartActionsFlow*>(nullptr);
    flowDependencies.showTranscribingProgress = [this, flowForProgress](const QUuid& agentID) {
        SmartActionsFlow* flow = *flowForProgress;
        if (!m_appState || !flow)
            return;
        VoiceWorkflowProgressPresenter::Dependencies progress = VoiceWorkflowProgressPresenter::hubDependencies(*m_appState);
        progress.activeSmartProcessingVoiceCommandDraftAgentID = [agentID] { return std::optional<QUuid>(agentID); };
        progress.updateSmartProcessingVoiceCommandHUDPhase = [flow](const SmartProcessingHUDPhase& phase, const QUuid& agent) {
            flow->updateSmartProcessingVoiceCommandHUDPhase(phase, agent);
        };
        VoiceWorkflowProgressPresenter(std::move(progress)).showVoiceWorkflowProgress(VoiceWorkflowHUDStage::transcribing());
    };
    auto smartActions = std::make_unique<SmartActionsFlow>(std::move(flowDependencies));
    SmartActionsFlow* smartActionsFlow = smartActions.get();
    *flowForProgress = smartActionsFlow;
    services.smartActionsFlow = std::move(smartActions);
    // The smart-reply panel's flow: a reply assistant's shortcut, its draft, run and copy.
    SmartReplyFlow::Dependencies replyDependencies;
    replyDependencies.panel = &panelService->smartReplyHUD();
    replyDependencies.recordingControl = controlService;
    auto smartReply = std::make_unique<SmartReplyFlow>(std::move(replyDependencies));
    SmartReplyFlow* smartReplyFlow = smartReply.get();
    services.smartReplyFlow = std::move(smartReply);
    // The professional assistant's flow: its shortcut, question panel, query and answer.
    ProfessionalAssistantFlow::Dependencies assistantDependencies;
    assistantDependencies.panel = &panelService->professionalAssistantHUD();
    assistantDependencies.recordingControl = controlService;
    auto assistant = std::make_unique<ProfessionalAssistantFlow>(std::move(assistantDependencies));
    ProfessionalAssistantFlow* professionalAssistantFlow = assistant.get();
    services.professionalAssistantFlow = std::move(assistant);
    // The connector list and the learned destinations; the hub loads them in its start-up.
    auto workflows = std::make_unique<LiveVoiceWorkflowHubService>(environment.defaults);
    LiveVoiceWorkflowHubService* workflowService = workflows.get();
    // The hub runs the export step inside its own construction; the export needs the finished
    // hub, so it runs one loop turn later.
    workflows->setAcceptanceCatalogExport([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_appState)
                    exportVoiceCommandAcceptanceCatalogIfRequested(*m_appState, QCoreApplication::arguments());
            },
            Qt::QueuedConnection);
    });
    // The one clarification panel of the process, and the destination chooser's list that the
    // status panel draws its candidate rows with.
    auto clarificationHUD = std::make_unique<VoiceWorkflowClarificationHUDController>(environment.screens);
    if (environment.showsHUDPanels)
        clarificationHUD->setPanelHost(std::make_unique<VoiceWorkflowClarificationHUDPanel>());
    workflowService->setClarificationHUD(std::move(clarificationHUD));
    StatusHUDViewWidget::setCandidateListFactory(
        [](const QList<StatusHUDController::CandidateRow>& rows, int selectedIndex, QWidget* parent) -> QWidget* {
            return VoiceWorkflowCandidateHUDViewWidget::forStatusPanel(rows, selectedIndex, parent);
        });
    services.voiceWorkflows = std::move(workflows);
    // The voice-command slot: a voice command's recording planned into a preview on the panel.
    auto voiceCommands = std::make_unique<VoiceCommandPreviewProgramHubService>(
        std::make_unique<VoiceCommandPreviewPanelController>(VoiceCommandPreviewPanelController::Dependencies {
            .showsWindow = environment.showsHUDPanels, .screens = environment.screens }));
    VoiceCommandPreviewProgramHubService* voiceCommandService = voiceCommands.get();
    // The connection settings window of a recovery: in front, the application activated.
    voiceCommandService->setConnectionSettingsWindows({
        [this](VoiceCommandPreviewFlow& flow, VozudiRidiConnectionRecoveryRequest request, VozudiRidiConnectionSettingsFocus::Option option,
            InterfaceLanguage language, std::function<void()> onClose) -> QWidget* {
            if (!m_connectionSettings)
                return nullptr;
            auto* window = new VozudiRidiConnectionSettingsWindow(
                flow, *m_connectionSettings, std::move(request), std::move(option), language, std::move(onClose));
            window->setAttribute(Qt::WA_DeleteOnClose);
            return window;
        },
        [](QWidget* window) {
            window->show();
            window->raise();
            window->activateWindow();
        },
        [](QWidget* window) { window->close(); },
    });
    // An offered recovery lifts the application: the panel in front, holding the keyboard.
    voiceCommandService->setApplicationActivation([voiceCommandService] {
        if (auto* panel = dynamic_cast<VoiceCommandPreviewPanelController*>(&voiceCommandService->panel()))
            panel->activate();
    });
    services.voiceCommandPreview = std::move(voiceCommands);
    // The connector operations the onboarding asks for.
    services.connectorConfiguration = std::make_unique<AppStateConnectorConfiguration>();
    // The content actions' effect ledger, gate and recovery, over the menu's parked voice-command
    // tasks and the account change's end of the old preview.
    auto contentActions = std::make_unique<ContentActionProgramHubService>(voiceCommandService->makeContentActionService(),
        std::make_shared<FileContentActionEffectLedger>(FileContentActionEffectLedger::defaultFilePath(), nullptr,
            [](const QString& cause, const QString& filePath) {
                // Names the file and the cause, never a record.
                qWarning("content-action effect ledger %s unavailable: %s", qPrintable(QFileInfo(filePath).fileName()),
                    qPrintable(cause));
            },
            FileContentActionEffectLedger::defaultLockWaitMilliseconds,
            // Used once the hub is made: told the one way every ledger's damaged file is.
            [this](const DurableLedgerFile::KeptAside& kept) {
                if (m_appState)
                    m_appState->effectLedgerKeptAsideReport(AppState::EffectLedgerKind::contentActions)(kept);
            }),
        environment.defaults, ContentActionProgramHubService::runStoreWriteInDoubt(workflowService->runStore()));
    ContentActionProgramHubService* contentActionService = contentActions.get();
    // Reviews in the Smart Actions panel; a write is the one tracked processing task.
    ContentActionFlow::Dependencies contentActionFlow;
    contentActionFlow.panel = &panelService->smartTranslateHUD();
    contentActionFlow.smartActions = smartActionsFlow;
    contentActionFlow.recordingControl = controlService;
    contentActionService->setFlowDependencies(std::move(contentActionFlow));
    // The cast: a preview panel of its own (a new one whenever the cast replaces it) and its
    // snapshot store in "Venkal/ContentCast", sealed with a key of its own.
    {
        using Keys = KeychainVoiceCommandPreviewRecoveryKeyProvider;
        ContentActionProgramHubService::CastParts castParts;
        castParts.makePanel = [showsWindow = environment.showsHUDPanels,
                                  screens = environment.screens]() -> std::unique_ptr<VoiceCommandPreviewHUDController> {
            return std::make_unique<VoiceCommandPreviewPanelController>(
                VoiceCommandPreviewPanelController::Dependencies { .showsWindow = showsWindow, .screens = screens });
        };
        castParts.recovery = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(CastCoordinator::recoveryFilePath(),
            std::make_shared<Keys>(environment.secrets, Keys::castRecoveryService(), Keys::account()));
        contentActionService->setCastParts(std::move(castParts));
    }
    services.contentActions = std::move(contentActions);
    OfficialParameterLabels::installAsErrorLabels();
    services.catalog = std::move(discoverHost);
    // The custom assistants' uploads, removals and reconciliation with the backend.
    CustomAgentRemoteSync::Dependencies assistantSyncDependencies;
    assistantSyncDependencies.firstRetryDelay = CustomAgentRemoteSync::effectiveFirstRetryDelay(
        Environment::value(QLatin1String(CustomAgentRemoteSync::testFirstRetryDelayVariable)),
        VenkalRuntimeFeatures::internalTestMode(), BackendOrigins::compiledIn().test);
    assistantSyncDependencies.hangingListingDelay = assistantSyncDependencies.firstRetryDelay;
    auto assistantSync = std::make_unique<CustomAgentRemoteSync>(std::move(assistantSyncDependencies));
    CustomAgentRemoteSync* assistantSyncService = assistantSync.get();
    services.assistants = std::move(assistantSync);
    const bool showsCommonTextPalette = environment.showsHUDPanels;
    ScreenEnvironment* const commonTextScreens = environment.screens;
    m_appState = std::make_unique<AppState>(std::move(environment), std::move(services));
    StartupTrace::mark("hub built");
    m_connectionSettings = std::make_unique<AppStateMCPSettingsConnectorOperations>(*m_appState);
    // The snippet palette's window follows the hub's palette.
    if (showsCommonTextPalette)
        new CommonTextPaletteWindow(m_appState->commonTextPalette(), commonTextScreens, this);
    controlService->attach(*m_appState);
    // The benchmark chooses its microphone as a dictation does, from the same quality history.
    m_benchmarkRun = std::make_unique<BenchmarkRunFlow>(makeHubBenchmarkRunHost(*m_appState, [benchmarkDefaults] {
        return RecordingRequestContext::audioInputSelectionForRecording(AudioInputDeviceHistoryStore(benchmarkDefaults).load());
    }));
    diagnosticsService->setBenchmarkRecordingCanceller([run = QPointer<BenchmarkRunFlow>(m_benchmarkRun.get())] {
        if (run)
            run->cancelBenchmarkRecording();
    });
    homeService->attach(*m_appState);
    panelService->attach(*m_appState);
    smartActionsFlow->attach(*m_appState);
    discoverService->attach(*m_appState);
    assistantSyncService->attach(*m_appState);
    smartReplyFlow->attach(*m_appState);
    professionalAssistantFlow->attach(*m_appState);
    workflowService->attach(m_appState->panels());
    // A workflow run's steps are written through the hub's connector executor.
    m_workflowRuns = std::make_unique<VoiceWorkflowProgramRuns>(*m_appState, *workflowService, controlService);
    // The connector executor made once the start has settled, not at its first write: with it the
    // desktop's notes finish what an earlier run's creates left to a stopped note store that woke
    // after that run had ended.
    QTimer::singleShot(0, this, [this] { m_appState->mcpClientManager(); });
    // A run's questions: the clarification panel, the status panel's confirmation and chooser.
    m_workflowClarification = std::make_unique<VoiceWorkflowProgramClarification>(
        *m_appState, *workflowService, m_workflowRuns->coordinator());
    voiceCommandService->attach(*m_appState);
    if (auto* panel = dynamic_cast<VoiceCommandPreviewPanelController*>(&voiceCommandService->panel()))
        holdKeptTakesWhileShown(*m_appState, *panel, [](const VoiceCommandPreviewPanelController& p) { return p.isVisible(); });
    // Shown while a question or a presentation is held, with or without a window.
    if (VoiceWorkflowClarificationHUDController* question = workflowService->clarificationHUD()) {
        holdKeptTakesWhileShown(*m_appState, *question,
            [](const VoiceWorkflowClarificationHUDController& p) { return p.currentPresentation().has_value(); });
    }
    for (SmartTranslateHUDController* panel : { &panelService->smartTranslateHUD(), &panelService->professionalAssistantHUD() }) {
        holdKeptTakesWhileShown(*m_appState, *panel,
            [](const SmartTranslateHUDController& p) { return p.displayedPresentation().has_value(); });
    }
    holdKeptTakesWhileShown(*m_appState, panelService->smartReplyHUD(),
        [](const SmartReplyHUDController& p) { return p.currentPresentation().has_value(); });
    contentActionService->attach(*m_appState);
    // A connection recovery the cast began is the cast's to finish.
    if (VoiceCommandPreviewFlow* flow = voiceCommandService->flow())
        flow->setCastCoordinator(contentActionService->castCoordinator());
    // An offered recovery's connect view, under the rows of the preview panel that asked for it
    // (the cast's or the voice command's); gone with the offer.
    connect(&m_appState->panels(), &HubPanelState::vozudiRidiConnectionRecoveryRequestChanged, this, [this, voiceCommandService] {
        VoiceCommandPreviewFlow* flow = voiceCommandService->flow();
        if (!flow)
            return;
        flow->showOfferedConnectionRecovery([this, flow](const VozudiRidiConnectionRecoveryRequest& offered) -> QWidget* {
            VozudiRidiConnectionRecoveryView::Services services;
            services.openPrivacySettings = [state = QPointer<AppState>(m_appState.get())](const QString& anchor) {
                return state && state->permissionsManager() && state->permissionsManager()->openPrivacySettings(anchor);
            };
            services.settings = m_connectionSettings.get();
            return new VozudiRidiConnectionRecoveryView(*flow, offered, flow->connectionSettingsFocus(offered).options,
                m_appState->settingsModel().value().interfaceLanguage, std::move(services));
        });
    });
    // A voice translation's learning card comes on the translation's own streamed answer.
    learningService->translationLearningCards().setStreamMaker(
        [](const TranslationLearningOptions& options) -> std::shared_ptr<TranslationLearningStream> {
            return TranslationLearningNetworkStream::make(options);
        });
    // Its card in the card HUD, made with the first card; read aloud by the desktop's speech service.
    LearningCardSpeech::setSharedEngine(&learningCardDesktopSpeechEngine);
    if (environment.showsHUDPanels) {
        learningService->translationLearningCards().setPresenterMaker(
            [session = environment.desktopSession](LearningCardPresenter::Callbacks callbacks) -> std::unique_ptr<LearningCardPresenter> {
                LearningCardHUDController::Environment hud;
                hud.display = &LearningCardDisplayEnvironment::shared();
                hud.focusReturn = makeDesktopHUDFocusReturn(session);
                auto controller = std::make_unique<LearningCardHUDController>(std::move(hud));
                controller->onShown = std::move(callbacks.onShown);
                controller->onInteraction = std::move(callbacks.onInteraction);
                return controller;
            });
    }
    // A history word fix is checked by the history's planner before correction learning stores it.
    learningService->correctionLearning().setHistoryWordCorrectionValidator(&HistoryWordCorrectionPlanner::validate);
    // Correction learning's card and the dictionary manager's own window; the main window's
    // manager sheet changes the dictionary through the same operations.
    CorrectionLearningOperations* operations = &learningService->correctionLearning();
    learningService->setCorrectionLearningPresenter(std::make_unique<CorrectionLearningViews>(*m_appState,
        [operations] { return dictionary_sheets::managerActions(*operations); }, CorrectionLearningViews::Options {}));
    m_sheets.dictionaryManager = dictionary_sheets::manager(
        [operations](AppState&) { return dictionary_sheets::managerActions(*operations); });
    m_sheets.dictionaryBootstrap = dictionary_sheets::glossary(
        [operations](AppState& state) { return dictionary_sheets::bootstrapActions(*operations, state); });
    // The Home page is the dashboard; its "View all" opens the full history.
    m_sheets.homeActivityDetail = home_activity_detail_sheet::maker();
    m_sheets.dashboardPage = home_page_host::pageMaker();
    // The Studio page over the one Discover host, with the official item sheets.
    StudioAgentsPageServices studio;
    studio.host = discoverService;
    studio.configuredConnections = [](const QList<VoiceWorkflowConnectorConfig>& connectors) {
        return StudioConnectionSummary(connectors).connectedAppCount;
    };
    studio_agents_page::addOfficialSheets(studio, *m_appState);
    m_sheets.agentsPage = studio_agents_page::pageMaker(std::move(studio));
    m_sheets.commonTextManager = common_text_manager_sheet::maker();
    // The Smart Actions editor embeds the content-action card, the Voice Translation editor the
    // learning extension's settings (the Studio's view, with its remove button).
    const auto learningExtensionSettings = official_sheet_makers::learningExtensionSettings(officialSheets);
    m_sheets.agentEditor = agent_editor_sheet::maker(AgentEditorEmbeddedViews { content_action_settings_card::maker(*smartActionsFlow),
        [learningExtensionSettings](AppState&, TranslationTargetLanguage current, QWidget* parent) {
            return learningExtensionSettings(current, DiscoverAnalytics::Surface::voiceTranslationEditor, true, parent);
        } });
    // The studio's App Connections sheet, from the root view's connector set-up request.
    m_sheets.studioAppConnections = studio_app_connections_sheet::maker();
    m_sheets.connectionSettingsSection = mcp_settings_form_section::maker();
    m_sheets.installPreview = install_preview_sheet::maker();
    m_sheets.diagnosticsPage = DiagnosticsPageWidget::pageMaker();
    // The internal voice testing workspace over the benchmark run. Each visit makes its own
    // corpus controller, which records with a driver of its own and picks its microphone as a
    // dictation does.
    m_sheets.benchmarkPage = BenchmarkLabWidget::pageMaker([this, benchmarkDefaults] {
        return makeHubBenchmarkLabHost(*m_appState, *m_benchmarkRun, [hub = m_appState.get(), benchmarkDefaults] {
            VoiceLabCaptureController::Dependencies dependencies;
            dependencies.driver = AudioRecorder::makeSystemDriver(benchmarkDefaults);
            dependencies.obtainMicrophoneAccess = [hub]() -> QCoro::Task<bool> {
                PermissionsManager* permissions = hub->permissionsManager();
                co_return permissions ? co_await permissions->requestMicrophoneAccessIfNeeded() : true;
            };
            dependencies.inputDeviceSelection = [benchmarkDefaults] {
                return RecordingRequestContext::audioInputSelectionForRecording(AudioInputDeviceHistoryStore(benchmarkDefaults).load());
            };
            dependencies.revealFolder = &revealFolderInFileManager;
            return std::make_unique<VoiceLabCaptureController>(
                VoiceLabCorpusStore(VoiceLabCorpusStore::defaultRootPath()), std::move(dependencies));
        });
    });
    VenkalTypography::registerThemeFonts();
    StartupTrace::mark("theme fonts registered");
    SelectedTextReader::logSelfSelection([] { return QStringLiteral("diagnostics enabled"); });

    connect(&instance, &SingleInstance::urlReceived, this, [this](const QUrl& url) { m_delegate->openURLs({url}); });
    connect(&instance, &SingleInstance::showRequested, this, &VenkalApp::showMainWindow);

    // Opened at every launch: without a tray host it is the only way in. It waits for the parked
    // work of the stored account to be listed (the session and the snapshots' key come from the
    // keyring), so that a person who looks at the tray or the Home page as the window appears
    // finds what an earlier run left; a keyring that waits for its unlock, or a listing slower than
    // the bound, holds it no longer.
    auto opened = std::make_shared<bool>(false);
    // The bound is stopped by the first opening: firing later for nothing, it would run code the
    // idle program no longer has in memory (the settle gives the program's pages back).
    auto* launchBound = new QTimer(this);
    launchBound->setSingleShot(true);
    const auto openAtLaunch = [this, opened, launchBound] {
        if (std::exchange(*opened, true))
            return;
        launchBound->stop();
        showMainWindow();
        StartupTrace::mark("main window shown");
        StartupTrace::threadNames("at the main window's first show");
        // What waited for the window starts once the window is on the screen: until the window
        // manager has mapped it, the threads' first work and the tray's would take the cores the
        // manager and the X server map it with. A window that is never exposed (mapped where
        // nothing shows it) holds them no longer than the bound.
        auto started = std::make_shared<bool>(false);
        auto* shownBound = new QTimer(this);
        shownBound->setSingleShot(true);
        const auto afterWindow = [this, started, shownBound] {
            if (std::exchange(*started, true))
                return;
            shownBound->stop();
            shownBound->deleteLater();
            AfterFirstWindow::release();
            StartupTrace::mark("threads held for the window started");
            // Every window of ours carries the application's icon (switcher, task bar): an
            // installed copy's from the icon theme by the desktop file's id, else the bundle's
            // pictures. The windows made so far take it as it is set, and the window manager
            // follows the property's change. Given once the main window is on the screen: every
            // picture up to 256 pixels decoded and sent to the X server (some 2 ms of the main
            // thread) would otherwise sit between the window's show and its map. The tray item
            // (its icon drawn, the desktop's tray asked over the bus) follows in the same turn.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QApplication::setWindowIcon(VenkalAppIcon::icon(QGuiApplication::desktopFileName()));
                    buildTray();
                    StartupTrace::mark("tray built");
                },
                Qt::QueuedConnection);
        };
        connect(shownBound, &QTimer::timeout, this, afterWindow);
        shownBound->start(kWindowOnScreenBound);
        onceOnScreen(*m_mainWindow, *this, afterWindow);
    };
    if (FirebaseAuthService* auth = m_appState->firebaseAuthService())
        connect(auth, &FirebaseAuthService::storedSessionWaiting, this, openAtLaunch, Qt::SingleShotConnection);
    connect(launchBound, &QTimer::timeout, this, openAtLaunch);
    launchBound->start(kParkedWorkListingBound);
    m_appState->whenStartupParkedWorkListed([self = QPointer<VenkalApp>(this), openAtLaunch] {
        if (self)
            openAtLaunch();
    });
}

VenkalApp::~VenkalApp() = default;

void VenkalApp::showMainWindow()
{
    bool pagesHeld = false;
    if (!m_mainWindow) {
        // The first window is shown before its page is made: the Home page's cards, their texts
        // laid out and the fonts they load (about 10 ms of the main thread) are made while the
        // window manager and the X server map the window, no longer before its map.
        m_mainWindow = std::make_unique<MainWindow>(*m_appState, QString::fromLatin1(kMainWindowIdentifier), true, m_sheets.withoutPages());
        pagesHeld = true;
    }
    // Whatever state the person left it in: a second start or the tray brings a minimized window
    // back, which on a desktop without a tray is otherwise hard to find, and one left on another
    // workspace comes to this one. A maximized one stays so.
    if (!pagesHeld && m_mainWindow->windowHandle())
        X11WindowStates::moveToCurrentDesktop(*m_mainWindow->windowHandle());
    const bool minimized = m_mainWindow->isMinimized();
    if (minimized)
        m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
    // A window shown here maps with the focus the window manager gives it (the launch's own
    // window, unless the person went on to another one meanwhile); one on the screen already is
    // brought forward, and one restored from minimized is activated as it comes back, since the
    // person asked for it just now.
    m_mainWindow->show();
    if (pagesHeld)
        m_mainWindow->givePagesBeforeFirstPicture(m_sheets);
    if (minimized)
        m_mainWindow->activateWindow();
    else
        m_mainWindow->bringForward();
    // The asking came over the instance socket or the tray's menu, with no input of ours the
    // manager could weigh: its own activation is refused as stealing the focus.
    if (!pagesHeld && m_mainWindow->windowHandle())
        X11WindowStates::activateAsAskedFor(*m_mainWindow->windowHandle());
}

void VenkalApp::releaseWindowsForExit()
{
    // Hidden while the hub they read is still alive: a hide reaches every visible widget.
    for (MainWindow* window : {m_settingsWindow.get(), m_mainWindow.get()}) {
        if (window)
            window->hide();
    }
    static_cast<void>(m_settingsWindow.release());
    static_cast<void>(m_mainWindow.release());
}

void VenkalApp::showSettingsWindow()
{
    if (!m_settingsWindow)
        m_settingsWindow = std::make_unique<MainWindow>(*m_appState, QStringLiteral("venkal-settings-window"), false, m_sheets);
    m_settingsWindow->show();
}

void VenkalApp::buildTray()
{
    // The menu model keeps the tray's menu current; "Settings..." opens the window.
    MenuBarView::Host host;
    host.openMainWindow = [this] { showMainWindow(); };
    // Quit ends the program as a termination signal does: a sheet that keeps its window open
    // while it asks (an unsaved token) would otherwise refuse the windows' close quit() asks for.
    host.quit = [] { QCoreApplication::exit(0); };
    m_menuBar = std::make_unique<MenuBarView>(*m_appState, std::move(host));
    m_tray = std::make_unique<SystemTrayItem>();
    // A primary click opens the same menu as a context click.
    m_menuBar->attach(*m_tray);
    // The icon follows the desktop theme's colours.
    qApp->installEventFilter(this);

    connect(m_appState.get(), &AppState::isRecordingChanged, this, &VenkalApp::refreshTray);
    connect(&m_appState->settingsModel(), &SettingsModel::valueChanged, this, &VenkalApp::refreshTray);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &VenkalApp::refreshTray);
    connect(&DesktopAppearance::shared(), &DesktopAppearance::colorSchemeChanged, this, &VenkalApp::refreshTray);
    refreshTray();
    m_tray->show();
    if (!SystemTrayItem::isAvailable()) {
        qCWarning(lcApp).noquote() << "No system tray on this desktop: Venkal is reached through its main window,"
                                   << "which opens now and again whenever Venkal is started once more";
    }
}

bool VenkalApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        refreshTray();
    return QObject::eventFilter(watched, event);
}

void VenkalApp::refreshTray()
{
    const MenuBarIconModel model {m_appState->isRecording(), m_appState->settingsModel().value().interfaceLanguage};
    // The tray sits in the desktop's panel: it follows the desktop's light or dark scheme.
    const QPalette desktop
        = MenuBarIconRenderer::desktopTheme(QGuiApplication::palette(), DesktopAppearance::shared().colorScheme());
    m_tray->setIcon(MenuBarIconRenderer::icon(model, TarvoPalette::shared().success(), desktop));
    m_menuBar->setMenuPalette(desktop);
    m_tray->setToolTip(plainToolTip(model.accessibilityLabel()));
    m_tray->setAccessibleLabel(model.accessibilityLabel());
}

}  // namespace venkal

#include "moc_venkal_app.cpp"
