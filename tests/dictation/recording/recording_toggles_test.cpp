// The toggles' refusals and restorations, the connected-app rules behind them, and a
// recording the system ends by itself.

#include "tests/dictation/recording/recording_control_fixture.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/errors/error_center_log.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/recording/recording_session.h"
#include "app/shell/tarvo_page.h"
#include "dictation/pipeline/failed_recording_store.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "platform/system/files/app_folders.h"
#include "dictation/recording/voice_connector_availability.h"
#include "tests/support/fixtures/discover_fixture.h"

#include <QJsonArray>

namespace venkal::testing {
namespace {

using Kind = StatusHUDController::Kind;
namespace availability = voice_connector_availability;

VoiceWorkflowConnectorConfig connectorOf(VoiceWorkflowConnectorKind kind, bool enabled = true)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = kind;
    connector.isEnabled = enabled;
    return connector;
}

ExpressionAgent customWorkflowAgent(bool appsEnabled, const QList<VoiceWorkflowConnectorKind>& allowedKinds)
{
    ExpressionAgent agent;
    agent.id = QUuid::createUuid();
    agent.name = QStringLiteral("Notes flow");
    agent.mode = ExpressionAgentMode::workflow;
    agent.origin = ExpressionAgentOrigin::custom;
    agent.workflowAppsEnabled = appsEnabled;
    agent.workflowAllowedConnectorKinds = allowedKinds;
    return agent;
}

TEST(VoiceConnectorAvailability, BlockAndListsFollowTheAssistantsAccess)
{
    const ExpressionAgent appsOff = customWorkflowAgent(false, { VoiceWorkflowConnectorKind::flomoMCP });
    const ExpressionAgent flomoOnly = customWorkflowAgent(true, { VoiceWorkflowConnectorKind::flomoMCP, VoiceWorkflowConnectorKind::flomoMCP });
    ExpressionAgent builtInWorkflow = customWorkflowAgent(false, {});
    builtInWorkflow.isBuiltIn = true;
    builtInWorkflow.origin = ExpressionAgentOrigin::coreBuiltin;
    const QList<VoiceWorkflowConnectorConfig> notionOn { connectorOf(VoiceWorkflowConnectorKind::notionAPI) };
    const QList<VoiceWorkflowConnectorConfig> allOff { connectorOf(VoiceWorkflowConnectorKind::flomoMCP, false) };

    const struct {
        const char* name;
        ExpressionAgent agent;
        QList<VoiceWorkflowConnectorConfig> saved;
        QString title;
        bool opensSettings;
    } blocks[] = {
        // App access switched off wins even with usable connectors, and opens nothing.
        { "apps off", appsOff, notionOn, QStringLiteral("Apps are off for this assistant"), false },
        // A built-in never gets the custom editor's block.
        { "built-in with connectors", builtInWorkflow, notionOn, QStringLiteral("No available app"), true },
        { "custom narrowed to none", flomoOnly, notionOn, QStringLiteral("No available app"), true },
        { "nothing enabled", flomoOnly, allOff, QStringLiteral("Connect an app first"), true },
    };
    for (const auto& row : blocks) {
        const auto block = availability::voiceWorkflowConnectorBlock(row.agent, row.saved, InterfaceLanguage::english);
        EXPECT_EQ(block.title, row.title) << row.name;
        EXPECT_EQ(block.shouldOpenSettings, row.opensSettings) << row.name;
    }
    EXPECT_EQ(availability::voiceWorkflowConnectorBlock(flomoOnly, allOff, InterfaceLanguage::english).detail,
        QStringLiteral("Connect Flomo or another app in Basic Settings first."));

    // Account connectors never reach a workflow; content actions keep only their own kinds.
    const QList<VoiceWorkflowConnectorConfig> saved { connectorOf(VoiceWorkflowConnectorKind::gmailAPI),
        connectorOf(VoiceWorkflowConnectorKind::appleReminders), connectorOf(VoiceWorkflowConnectorKind::flomoMCP),
        connectorOf(VoiceWorkflowConnectorKind::remoteMCP), connectorOf(VoiceWorkflowConnectorKind::notionAPI),
        connectorOf(VoiceWorkflowConnectorKind::appleNotes, false) };
    const auto kindsOf = [](const QList<VoiceWorkflowConnectorConfig>& list) {
        QList<VoiceWorkflowConnectorKind> kinds;
        for (const auto& connector : list)
            kinds << connector.kind;
        return kinds;
    };
    using K = VoiceWorkflowConnectorKind;
    EXPECT_EQ(kindsOf(availability::enabledVoiceWorkflowConnectors(saved, false, std::nullopt)),
        (QList<K> { K::appleReminders, K::flomoMCP, K::remoteMCP, K::notionAPI }));
    EXPECT_EQ(kindsOf(availability::enabledContentActionVoiceConnectors(saved, false, std::nullopt)),
        (QList<K> { K::flomoMCP, K::notionAPI }));
    EXPECT_EQ(kindsOf(availability::enabledVoiceWorkflowConnectors(saved, true, flomoOnly)), (QList<K> { K::flomoMCP }));
    EXPECT_TRUE(availability::enabledVoiceWorkflowConnectors(saved, true, appsOff).isEmpty());
    EXPECT_TRUE(availability::enabledVoiceWorkflowConnectors(saved, true, std::nullopt).isEmpty())
        << "an unknown assistant may use nothing";
}

class RecordingTogglesTest : public RecordingControlFixture {
protected:
    void addAgent(const ExpressionAgent& agent)
    {
        ExpressionWorkspace workspace = hub->userData().workspace();
        workspace.agents.append(agent);
        hub->userData().setWorkspace(workspace);
        ASSERT_TRUE(hub->expressionAgent(agent.id)) << "the workspace dropped the test's assistant";
    }
    void press(const QUuid& agentID)
    {
        control->toggleAgentRecording(agentID, QStringLiteral("hotkey"), QStringLiteral("global_hotkey"),
            VoiceCaptureInvocation::other);
        ManualRecordingClock::settle();
    }
};

TEST_F(RecordingTogglesTest, AnUnknownAssistantDoesNothing)
{
    const auto eventsBefore = analytics->events.size();
    press(QUuid::createUuid());
    EXPECT_EQ(driver->starts, 0);
    EXPECT_TRUE(statusHistory.isEmpty());
    EXPECT_EQ(analytics->events.size(), eventsBefore);
    EXPECT_FALSE(hub->hudPlacementContext()) << "an unknown assistant began a HUD operation";
    EXPECT_FALSE(hud().isVisible());
}

TEST_F(RecordingTogglesTest, AWorkflowAssistantWithoutAConnectorIsBlockedTheBuiltInOneRecords)
{
    const ExpressionAgent custom = customWorkflowAgent(true, { VoiceWorkflowConnectorKind::flomoMCP });
    addAgent(custom);
    press(custom.id);
    EXPECT_EQ(driver->starts, 0);
    EXPECT_EQ(hub->voiceWorkflowStatusMessage(), QStringLiteral("Connect Flomo or another app in Basic Settings first."));
    EXPECT_EQ(hub->userData().selectedTarvoPage(), TarvoPage::input);
    EXPECT_TRUE(hub->panels().voiceWorkflowConnectorSetupRequestID());
    ASSERT_FALSE(hub->errorCenter().appErrorLogEntries().isEmpty());
    EXPECT_EQ(hub->errorCenter().appErrorLogEntries().first().area, QStringLiteral("voice_workflow"));
    ASSERT_TRUE(hud().currentPresentation());
    EXPECT_EQ(hud().currentPresentation()->kind, Kind::error);
    EXPECT_EQ(hud().currentPresentation()->title, QStringLiteral("Connect an app first"));
    EXPECT_EQ(eventCount(QStringLiteral("agent_invoked")), 1);
    ASSERT_TRUE(hub->hudPlacementContext()) << "the press began no HUD operation";
    EXPECT_EQ(hud().placementContext(), hub->hudPlacementContext()) << "the status HUD is not pinned to the operation";

    // The built-in voice-command assistant records even with no connector at all.
    press(built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::voiceWorkflow));
    ASSERT_TRUE(waitUntil([&] { return hub->isRecording(); }, "the voice-command recording to start"));
    EXPECT_EQ(recording().session()->operation.kind(), VoiceCaptureOperation::Kind::voiceWorkflow);
}

// A shortcut's labels belong to the invocation: the AI flow the recording begins is a voice
// capture with no entry source, and the assistant's identifier goes in lower case.
TEST_F(RecordingTogglesTest, AShortcutsRecordingRequestsItsFlowAsAVoiceCapture)
{
    const QUuid dictation = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::messagePolish);
    press(dictation);
    ASSERT_TRUE(waitUntil([&] { return hub->isRecording(); }, "the dictation to start"));
    const auto parametersOf = [&](const QString& name) {
        for (const auto& event : analytics->events)
            if (event.name == name)
                return event.parameters;
        ADD_FAILURE() << name.toStdString() << " was not logged";
        return AnalyticsEventParameters {};
    };
    const AnalyticsEventParameters invoked = parametersOf(QStringLiteral("agent_invoked"));
    ASSERT_TRUE(invoked.contains(QStringLiteral("surface")));
    EXPECT_EQ(invoked.at(QStringLiteral("surface")).text, QStringLiteral("global_hotkey"));
    EXPECT_EQ(invoked.at(QStringLiteral("entry_source")).text, QStringLiteral("hotkey"));
    const AnalyticsEventParameters requested = parametersOf(QStringLiteral("ai_flow_requested"));
    ASSERT_TRUE(requested.contains(QStringLiteral("surface")));
    EXPECT_EQ(requested.at(QStringLiteral("surface")).text, QStringLiteral("voice_capture"));
    EXPECT_FALSE(requested.contains(QStringLiteral("entry_source")));
    ASSERT_TRUE(requested.contains(QStringLiteral("agent_id")));
    EXPECT_EQ(requested.at(QStringLiteral("agent_id")).text, dictation.toString(QUuid::WithoutBraces).toLower());
}

TEST_F(RecordingTogglesTest, AnOfficialAssistantToAddAgainIsRefusedWhenIdleButItsPressStillStops)
{
    ExpressionAgent official;
    official.id = QUuid::createUuid();
    official.name = QStringLiteral("Press release");
    official.mode = ExpressionAgentMode::write;
    official.origin = ExpressionAgentOrigin::officialAgent;
    official.sourceOfficialAgentID = QStringLiteral("official-7");
    ExpressionWorkspace workspace = hub->userData().workspace();
    workspace.discover.added.insert(QStringLiteral("official-7"),
        testing::addedOfficialItem(QStringLiteral("official-7"), {}, true, true));
    hub->userData().setWorkspace(workspace);
    addAgent(official);

    press(official.id);
    EXPECT_EQ(status(), QStringLiteral("Needs to be added again"));
    ASSERT_TRUE(hud().currentPresentation());
    EXPECT_EQ(hud().currentPresentation()->detail, QStringLiteral("Add it again in Studio, under Mine, to use it."));
    EXPECT_EQ(eventCount(QStringLiteral("agent_invoked")), 0);
    EXPECT_EQ(driver->starts, 0);

    startRecording();
    press(official.id);
    ASSERT_TRUE(waitUntil([&] { return !hub->isRecording() && !recording().voiceProcessingTask(); },
        "the press to stop the recording"));
    EXPECT_EQ(takenFiles.size(), 1);
}

TEST_F(RecordingTogglesTest, ADeletedBuiltInIsRestoredAndRecords)
{
    const QUuid dictation = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::messagePolish);
    ExpressionWorkspace workspace = hub->userData().workspace();
    workspace.agents.removeIf([&](const ExpressionAgent& agent) { return agent.id == dictation; });
    hub->userData().setWorkspace(workspace);

    startRecording();
    EXPECT_EQ(recording().session()->agentID, dictation);
    EXPECT_TRUE(hub->expressionAgent(dictation));
}

// The microphone going away mid-recording, or the disk it is written to filling up, leaves what
// was said until then: it is processed as if the person had stopped there, and the processing
// HUD says why it stopped (the disk is never told as the microphone).
TEST_F(RecordingTogglesTest, TheSystemEndingTheRecordingProcessesWhatItRecordedAndSaysWhyOnTheHUD)
{
    struct Case {
        const char* name;
        int why;
        const char* told;
    };
    const Case cases[] = {
        { "the microphone gone", 0, "The microphone stopped. What you said until then is being processed." },
        { "the disk full", ENOSPC, "The recording stopped: the disk is full. What you said until then is being processed." },
        { "over the quota", EDQUOT, "The recording stopped: the disk is full. What you said until then is being processed." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Past the moment in which a press is still the last take's stop.
        clock->advance(10);
        startRecording();
        const QString file = *driver->currentFile();
        StatusHUDController::Presentation processing;
        const QMetaObject::Connection watching = QObject::connect(&hud(), &StatusHUDController::presentationChanged, [&] {
            const auto& shown = hud().currentPresentation();
            if (shown && shown->toast)
                processing = *shown;
        });
        takenFiles.clear();
        statusHistory.clear();
        const int interruptedBefore = eventCount(QStringLiteral("voice_capture_interrupted"));
        driver->interruptionError = c.why;
        driver->interrupt();
        ASSERT_TRUE(waitUntil([&] { return !takenFiles.isEmpty(); }, "the interrupted recording to be processed"));
        EXPECT_EQ(takenFiles, QStringList { file });
        EXPECT_TRUE(statusHistory.contains(QString::fromUtf8(c.told))) << statusHistory.join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(processing.toast) << "the person is told on screen, not only in the tray";
        EXPECT_EQ(processing.toast->message.toStdString(), c.told);
        EXPECT_FALSE(statusHistory.contains(QStringLiteral("Recording was interrupted by the system and has been canceled.")));
        EXPECT_EQ(eventCount(QStringLiteral("voice_capture_interrupted")), interruptedBefore + 1);
        ASSERT_TRUE(waitUntil([&] { return !hub->isRecording() && !recording().voiceProcessingTask(); }, "the processing to end"));
        QObject::disconnect(watching);
    }
}

// A take that ended by itself (the disk full) while the person still saw themselves recording:
// their stop, pressed a moment later, was meant for that take and starts no second one, by the
// dictation shortcut as by an assistant's; a press once the moment has passed starts a take.
TEST_F(RecordingTogglesTest, APressRightAfterATakeEndedByItselfStopsItAndStartsNoOther)
{
    const QUuid dictation = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::messagePolish);
    for (const bool byTheShortcut : { true, false }) {
        SCOPED_TRACE(byTheShortcut ? "the dictation shortcut" : "an assistant's shortcut");
        clock->advance(10);
        startRecording();
        takenFiles.clear();
        driver->interruptionError = ENOSPC;
        driver->interrupt();
        ASSERT_TRUE(waitUntil([&] { return !takenFiles.isEmpty(); }, "the ended take processed"));
        const int startsBefore = driver->starts;
        clock->advance(0.8);
        if (byTheShortcut) {
            control->toggleBaseRecording();
            ManualRecordingClock::settle();
        } else {
            press(dictation);
        }
        ASSERT_TRUE(waitUntil([&] { return !recording().voiceProcessingTask(); }, "the processing to end"));
        EXPECT_EQ(driver->starts, startsBefore) << "the stop of the ended take started a new one";
        EXPECT_FALSE(hub->isRecording());
        // Asked once: the next press is the person's new take.
        startRecording();
        EXPECT_EQ(driver->starts, startsBefore + 1);
        stopRecording();
    }
    // A press well after the end starts a take.
    clock->advance(10);
    startRecording();
    takenFiles.clear();
    driver->interrupt();
    ASSERT_TRUE(waitUntil([&] { return !takenFiles.isEmpty() && !recording().voiceProcessingTask(); }, "the ended take processed"));
    const int startsBefore = driver->starts;
    clock->advance(5);
    startRecording();
    EXPECT_EQ(driver->starts, startsBefore + 1);
    stopRecording();
}

TEST_F(RecordingTogglesTest, TheSystemEndingTheRecordingWithoutAFileCancelsIt)
{
    startRecording();
    const QString file = *driver->currentFile();
    recording().setLastTranscript(QStringLiteral("earlier words"));
    driver->interrupt(false);
    ASSERT_TRUE(waitUntil([&] { return !hub->isRecording(); }, "the interruption to reach the hub"));
    EXPECT_FALSE(QFile::exists(file)) << "a recording cut off by the system must not stay on disk";
    EXPECT_TRUE(takenFiles.isEmpty());
    EXPECT_FALSE(recording().session());
    EXPECT_FALSE(recording().recordingAutoStopTask());
    EXPECT_FALSE(recording().recordingSilenceMonitorTask());
    EXPECT_FALSE(recording().voiceCancellationHotkeyID()) << "the Escape grab outlived the recording";
    EXPECT_TRUE(recording().lastTranscript().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("Recording was interrupted by the system and has been canceled."));
    EXPECT_FALSE(hud().isVisible());
    EXPECT_EQ(eventCount(QStringLiteral("voice_capture_interrupted")), 1);

    // A late second report of the same ending changes nothing.
    driver->interrupt(false);
    ManualRecordingClock::settle();
    EXPECT_EQ(eventCount(QStringLiteral("voice_capture_interrupted")), 1);
}

// The processing presentation says what the assistant does: by its mode when the workspace
// holds it (the built-in Smart Actions assistant, a translator by mode, reads as processing),
// else by the operation.
TEST_F(RecordingTogglesTest, TheProcessingHUDNamesWhatTheAssistantDoes)
{
    const auto agentOf = [](ExpressionAgentMode mode) {
        ExpressionAgent agent;
        agent.id = QUuid::createUuid();
        agent.name = QStringLiteral("Helper");
        agent.mode = mode;
        agent.origin = ExpressionAgentOrigin::custom;
        return agent;
    };
    const ExpressionAgent reply = agentOf(ExpressionAgentMode::reply);
    const ExpressionAgent translator = agentOf(ExpressionAgentMode::translate);
    const ExpressionAgent writer = agentOf(ExpressionAgentMode::write);
    const ExpressionAgent polisher = agentOf(ExpressionAgentMode::polish);
    for (const ExpressionAgent& agent : { reply, translator, writer, polisher })
        addAgent(agent);
    const QUuid smartActions = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::smartTranslate);
    ASSERT_TRUE(hub->expressionAgent(smartActions));

    const VoiceCaptureOperation dictation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual);
    const struct {
        const char* name;
        VoiceCaptureOperation operation;
        std::optional<QUuid> agentID;
        QString title;
        QString detail;
    } rows[] = {
        { "reply assistant", dictation, reply.id, u"Processing"_qs, u"Venkal is drafting a reply."_qs },
        { "translating assistant", dictation, translator.id, u"Translating"_qs, u"Venkal is translating the text."_qs },
        { "built-in smart actions", dictation, smartActions, u"Processing"_qs,
            u"Venkal is processing the current content."_qs },
        { "writing assistant", dictation, writer.id, u"Processing"_qs,
            u"Venkal is turning your notes into polished text."_qs },
        { "polishing assistant", VoiceCaptureOperation::aiSmartReply(SmartReplyStyle::business), polisher.id,
            u"Processing"_qs, u"Venkal is polishing your wording."_qs },
        { "smart reply without an assistant", VoiceCaptureOperation::aiSmartReply(SmartReplyStyle::business),
            QUuid::createUuid(), u"Processing"_qs, u"Venkal is drafting a reply."_qs },
        { "translation without an assistant", VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::english),
            std::nullopt, u"Translating"_qs, u"Venkal is translating the text."_qs },
        { "dictation without an assistant", dictation, std::nullopt, u"Processing"_qs,
            u"Venkal is polishing your wording."_qs },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        control->presentProcessingHUD(row.operation, row.agentID);
        ASSERT_TRUE(hud().currentPresentation());
        EXPECT_EQ(hud().currentPresentation()->kind, Kind::polishing);
        EXPECT_EQ(hud().currentPresentation()->title, row.title);
        EXPECT_EQ(hud().currentPresentation()->detail, row.detail);
        EXPECT_TRUE(hud().currentPresentation()->onCancel) << "processing can always be cancelled";
    }
}

// A press that the double tap's gate swallows (a stop tapped 0.1-0.3 s after the gesture) ends
// the recording the gesture began: cancelled and told, not left running untold. With nothing
// recording it is only counted.
TEST_F(RecordingTogglesTest, ATapSwallowedRightAfterTheDoubleTapCancelsTheRecordingItBegan)
{
    startRecording();
    ASSERT_TRUE(hotkeys->reportPostActivationTapSuppressed(Hotkey::option)) << "the hub set no callback";
    ManualRecordingClock::settle();
    EXPECT_FALSE(hub->isRecording());
    EXPECT_EQ(eventCount(QStringLiteral("modifier_double_tap_activation_ignored")), 1);
    ASSERT_TRUE(hud().currentPresentation()) << "the panel says what became of the recording";
    EXPECT_EQ(hud().currentPresentation()->title, QStringLiteral("Input canceled."));

    hud().hide(StatusHUDController::DismissReason::manual);
    ASSERT_TRUE(hotkeys->reportPostActivationTapSuppressed(Hotkey::option));
    ManualRecordingClock::settle();
    EXPECT_EQ(eventCount(QStringLiteral("modifier_double_tap_activation_ignored")), 2);
    EXPECT_FALSE(hud().currentPresentation()) << "nothing to end, nothing shown";
}

// A take begun over the fallback panel (an earlier take's words) and ended at once by the
// person (the tap the double tap's gate swallows, the chord pressed again on a silent moment) is
// told as cancelled, and once that notice has been read the panel is back with the same words
// and buttons. A notice another presentation replaces brings nothing back over it; a take that
// goes on to be processed leaves the panel to its own result.
TEST_F(RecordingTogglesTest, ATakeEndedAtOnceOverTheFallbackPanelIsToldAndGivesThePanelBack)
{
    const struct {
        const char* name;
        std::function<void()> end;
        bool noticeReadToItsEnd;
    } rows[] = {
        { "the tap swallowed after the double tap",
            [this] { ASSERT_TRUE(hotkeys->reportPostActivationTapSuppressed(Hotkey::option)); }, true },
        // The pipeline's early discard tells it through the same notice (this fixture hands the
        // stopped take on without a pipeline).
        { "pressed again on a silent moment",
            [this] {
                record(0.2, false);
                stopRecording();
                control->presentInputCancelledHUD(QStringLiteral("voice-input-cancelled:") + QUuid::createUuid().toString());
            },
            true },
        { "the notice replaced before it was read",
            [this] { ASSERT_TRUE(hotkeys->reportPostActivationTapSuppressed(Hotkey::option)); }, false },
    };
    // The last cancel's recorder lets its file go first; a start before that is refused.
    const auto recorderIdle = [&] {
        return waitUntil([&] { return control->recorder()->lifecycleState() == AudioRecorder::LifecycleState::idle; },
            "the recorder to be idle");
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(recorderIdle());
        VoiceInsertFallbackHUDController& panel = hub->voiceInsertFallbackHUD();
        VoiceInsertFallbackState offered;
        offered.id = QUuid::createUuid();
        offered.text = QStringLiteral("The earlier take's words.");
        recording().setVoiceInsertFallbackState(offered);
        VoiceInsertFallbackHUDController::Presentation earlier;
        earlier.title = QStringLiteral("Couldn't enter text");
        earlier.text = offered.text;
        int copies = 0;
        earlier.onCopy = [&copies] { ++copies; };
        panel.show(earlier);
        startRecording();
        ASSERT_FALSE(panel.isVisible()) << "the recording's HUD takes the panel's place";
        row.end();
        ManualRecordingClock::settle();
        EXPECT_FALSE(hub->isRecording());
        ASSERT_TRUE(hud().currentPresentation()) << "the end of the take answered nothing";
        EXPECT_EQ(hud().currentPresentation()->title, QStringLiteral("Input canceled."));
        if (row.noticeReadToItsEnd) {
            hud().hide(StatusHUDController::DismissReason::autoHide);
            ManualRecordingClock::settle();
            ASSERT_TRUE(panel.isVisible()) << "the earlier take's panel never came back";
            ASSERT_TRUE(panel.currentPresentation());
            EXPECT_EQ(panel.currentPresentation()->text, offered.text);
            ASSERT_TRUE(panel.currentPresentation()->onCopy);
            panel.currentPresentation()->onCopy();
            EXPECT_EQ(copies, 1) << "the panel came back without its buttons";
        } else {
            hud().show(StatusHUDController::Presentation { Kind::error, QStringLiteral("Something else") }, 2.0, true);
            ManualRecordingClock::settle();
            EXPECT_FALSE(panel.isVisible()) << "the panel came back over what replaced the notice";
        }
        panel.hide();
        hud().hide(StatusHUDController::DismissReason::manual);
        recording().setVoiceInsertFallbackState(std::nullopt);
    }

    // A take that goes on to its own result: the next start, cancelled while it is still under
    // way with nothing on screen, is told, and brings back no panel of before.
    VoiceInsertFallbackHUDController& panel = hub->voiceInsertFallbackHUD();
    VoiceInsertFallbackHUDController::Presentation earlier;
    earlier.title = QStringLiteral("Couldn't enter text");
    earlier.text = QStringLiteral("The earlier take's words.");
    ASSERT_TRUE(recorderIdle());
    panel.show(earlier);
    startRecording();
    record(1.0, true);
    stopRecording();
    panel.hide();
    hud().hide(StatusHUDController::DismissReason::manual);
    ASSERT_TRUE(recorderIdle());
    driver->startGate = std::make_shared<RecordingQueueGate>();
    control->toggleBaseRecording();
    ASSERT_TRUE(waitUntil([&] { return driver->startGate->arrived(); }, "the start under way"));
    control->toggleBaseRecording();
    driver->startGate->open();
    ASSERT_TRUE(recorderIdle());
    ASSERT_TRUE(hud().currentPresentation());
    EXPECT_EQ(hud().currentPresentation()->title, QStringLiteral("Input canceled."));
    hud().hide(StatusHUDController::DismissReason::autoHide);
    ManualRecordingClock::settle();
    EXPECT_FALSE(panel.isVisible()) << "a panel of before came back after a take of its own";
}

// The account going while the person speaks (a refused sign-in, a sign-out) ends the take, and
// keeps what was said for that account, to send once it is back; a cancel keeps nothing.
TEST_F(RecordingTogglesTest, ATakeEndedByItsAccountGoingIsKeptACancelledOneIsNot)
{
    const FailedRecordingStore local(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/local"));
    for (const bool accountWent : { true, false }) {
        SCOPED_TRACE(accountWent ? "the account went" : "cancelled");
        ManualRecordingClock::settle();
        startRecording();
        const QUuid id = recording().session()->id;
        record(1.0, true);
        if (accountWent)
            control->endRecordingForAccountChange();
        else
            control->cancelRecording();
        EXPECT_FALSE(hub->isRecording());
        if (accountWent) {
            ASSERT_TRUE(waitUntil([&] { return local.recording(id).has_value(); }, "the take kept"));
            EXPECT_EQ(local.kept().value(0).about.value(u"operation"_qs).toString(), u"aiVoiceInput"_qs);
        } else {
            ASSERT_TRUE(waitUntil([&] { return !driver->currentFile(); }, "the recorder's end"));
            EXPECT_FALSE(local.recording(id));
        }
        hud().hide(StatusHUDController::DismissReason::manual);
    }
    EXPECT_EQ(local.recordings().size(), 1);
}

} // namespace
} // namespace venkal::testing
