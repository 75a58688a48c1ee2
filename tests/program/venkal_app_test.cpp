#include "program/venkal_app.h"

#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/status_hud_panel.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/shell/main_window.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/tarvo_palette.h"
#include "program/voice_workflow_program_clarification.h"
#include "program/voice_workflow_program_runs.h"
#include "dictation/pipeline/hub_voice_pipeline.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/reply/smart_reply_hud_controller.h"
#include "smart-actions/smart_actions_panel_service.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "audio/recording/recording_temp_files.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"
#include "platform/session/single_instance.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-workflows/session/session_test_plans.h"
#include "voice-commands/effects/ledger/file_voice_command_effect_ledger.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_controller.h"
#include "voice-workflows/clarification/voice_workflow_clarification_flows.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"
#include "voice-workflows/diagnostics/voice_workflow_debug_timeline.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace venkal {
namespace {

QStringList& capturedWarnings()
{
    static QStringList warnings;
    return warnings;
}

void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        capturedWarnings().append(message);
}

// A recording file as a live recorder keeps it: open, with an exclusive lock.
class HeldRecording {
public:
    explicit HeldRecording(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
    }
    ~HeldRecording()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool lock() { return m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0; }

private:
    int m_fd;
};

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
}

// The application as it starts: the temporary directory holds what a crashed run left and
// what a live recorder still writes (the test main points the temporary directory at a
// fresh folder).
TEST(VenkalApp, StartupSweepsOrphanedRecordingsAndReportsAMissingTray)
{
    const QString temporary = QDir::tempPath();
    const QString bundleIdentifier = RecordingTempFiles::profileIdentifier();
    const QString orphan = RecordingTempFiles::newRecordingURL(temporary, bundleIdentifier);
    const QString upload = RecordingTempFiles::newTempFileURL(temporary, bundleIdentifier, QStringLiteral("upload"),
                                                              QStringLiteral("multipart"));
    const QString live = RecordingTempFiles::newRecordingURL(temporary, bundleIdentifier);
    // What another profile of this person left in the shared folder, and a file of the naming
    // before a profile's mark: neither is this start's to take.
    const QString otherProfiles = RecordingTempFiles::newRecordingURL(temporary,
        RecordingTempFiles::profileIdentifier(RecordingTempFiles::applicationBundleIdentifier(), temporary + QStringLiteral("/other")));
    const QString unmarked = RecordingTempFiles::newRecordingURL(temporary, RecordingTempFiles::applicationBundleIdentifier());
    for (const QString& file : { orphan, upload, otherProfiles, unmarked })
        ASSERT_TRUE(touch(file));
    HeldRecording held(live);
    ASSERT_TRUE(held.lock());

    SingleInstance instance;
    const auto claimed = instance.claim();
    ASSERT_TRUE(claimed);
    ASSERT_EQ(*claimed, SingleInstance::Role::primary);
    capturedWarnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
    {
        VenkalApp app(instance, {});
        // The tray item follows the window once the window is on the screen.
        const ::testing::AssertionResult trayBuilt = testing::waitUntil([&] { return app.hasTray(); }, "the tray item built");
        qInstallMessageHandler(previous);
        ASSERT_TRUE(trayBuilt);

        EXPECT_FALSE(QFile::exists(orphan));
        EXPECT_FALSE(QFile::exists(upload));
        // Its recorder holds it: not an orphan.
        EXPECT_TRUE(QFile::exists(live));
        EXPECT_TRUE(QFile::exists(otherProfiles));
        EXPECT_TRUE(QFile::exists(unmarked));

        const qsizetype trayNotices = capturedWarnings().filter(QStringLiteral("No system tray")).size();
        EXPECT_EQ(trayNotices, QSystemTrayIcon::isSystemTrayAvailable() ? 0 : 1) << capturedWarnings().join('\n').toStdString();
        bool mainWindowShown = false;
        for (QWidget* widget : QApplication::topLevelWidgets())
            mainWindowShown = mainWindowShown
                || (widget->objectName() == QLatin1String(VenkalApp::kMainWindowIdentifier) && widget->isVisible());
        EXPECT_TRUE(mainWindowShown);
    }
    qInstallMessageHandler(previous);
}

// The main window of the VenkalApp started in this process.
QWidget* shownMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(VenkalApp::kMainWindowIdentifier))
            return widget;
    }
    return nullptr;
}

// A second start asks the first to show its window: a window the person minimized comes back
// (on a desktop without a tray it is otherwise hard to find), a maximized one stays maximized.
TEST(VenkalAppOwnProcess, ASecondStartBringsBackAMinimizedMainWindow)
{
    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    VenkalApp app(instance, {});
    QCoreApplication::sendPostedEvents();
    QWidget* window = shownMainWindow();
    ASSERT_NE(window, nullptr);
    for (const Qt::WindowStates before : { Qt::WindowStates(Qt::WindowMinimized), Qt::WindowMinimized | Qt::WindowMaximized }) {
        window->setWindowState(before);
        ASSERT_TRUE(window->isMinimized());
        emit instance.showRequested();
        EXPECT_FALSE(window->isMinimized());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->isMaximized(), before.testFlag(Qt::WindowMaximized));
    }
}

// The window a second start brings back is the active one, whichever window of the desktop had
// the keyboard: the person asked for it just now, minimized or only behind another.
TEST(VenkalAppOwnProcess, ASecondStartMakesTheMainWindowTheActiveOne)
{
    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    VenkalApp app(instance, {});
    QCoreApplication::sendPostedEvents();
    QWidget* window = shownMainWindow();
    ASSERT_NE(window, nullptr);
    QWidget elsewhere;
    elsewhere.setWindowTitle(QStringLiteral("Another application"));
    elsewhere.resize(240, 120);
    elsewhere.show();
    for (const bool minimized : { true, false }) {
        SCOPED_TRACE(minimized ? "minimized" : "behind another window");
        elsewhere.activateWindow();
        ASSERT_TRUE(testing::waitUntil([&] { return elsewhere.isActiveWindow(); }, "the other window active"));
        if (minimized)
            window->setWindowState(Qt::WindowMinimized);
        emit instance.showRequested();
        EXPECT_TRUE(testing::waitUntil([&] { return window->isActiveWindow(); }, "the main window active"));
    }
}

// The first window is shown before its page is made, so the page is made while the window
// manager maps the window; the page is in the window's first picture all the same, and it stays
// after an appearance change rebuilds the window's views.
class FirstPictureWatch final : public QObject {
public:
    std::optional<bool> pageAtShow;
    std::optional<bool> pageAtFirstPaint;

    static bool hasPage(QWidget* window)
    {
        auto* main = qobject_cast<MainWindow*>(window);
        QWidget* slot = main && main->rootView() ? main->rootView()->pageSlot() : nullptr;
        return slot && !slot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* window = widget ? widget->window() : nullptr;
        if (!window || window->objectName() != QLatin1String(VenkalApp::kMainWindowIdentifier))
            return false;
        if (event->type() == QEvent::Show && widget == window && !pageAtShow)
            pageAtShow = hasPage(window);
        if (event->type() == QEvent::Paint && !pageAtFirstPaint)
            pageAtFirstPaint = hasPage(window);
        return false;
    }
};

TEST(VenkalAppOwnProcess, TheFirstWindowIsShownBeforeItsPageIsMadeAndHasItInItsFirstPicture)
{
    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    FirstPictureWatch watch;
    qApp->installEventFilter(&watch);
    VenkalApp app(instance, {});
    const ::testing::AssertionResult painted
        = testing::waitUntil([&] { return watch.pageAtFirstPaint.has_value(); }, "the main window's first paint");
    qApp->removeEventFilter(&watch);
    ASSERT_TRUE(painted);
    ASSERT_TRUE(watch.pageAtShow.has_value());
    EXPECT_FALSE(*watch.pageAtShow);
    EXPECT_TRUE(*watch.pageAtFirstPaint);

    QWidget* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(VenkalApp::kMainWindowIdentifier))
            window = widget;
    }
    ASSERT_NE(window, nullptr);
    auto* main = qobject_cast<MainWindow*>(window);
    ASSERT_NE(main, nullptr);
    const TarvoRootViewWidget* before = main->rootView();
    emit TarvoPalette::shared().appearanceModeDidChange();
    EXPECT_NE(main->rootView(), before);
    EXPECT_TRUE(FirstPictureWatch::hasPage(window));
}

// The program's paste receiver: the hub has its injector and both recording-start captures,
// and the pipeline's delivery slot gives a coordinator that writes through that injector, so
// a result is written into the focused field rather than offered in the fallback panel.
TEST(VenkalAppOwnProcess, TheProgramMakesTheInjectorAndFillsTheDeliverySlot)
{
    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    VenkalApp app(instance, {});
    AppState& hub = app.appState();
    EXPECT_NE(hub.textInjector(), nullptr);
    EXPECT_NE(hub.systemPasteFocusCaptureCoordinator(), nullptr);
    EXPECT_NE(hub.expressionPolishSourceContextCaptureCoordinator(), nullptr);
    ASSERT_NE(hub.services().pipeline, nullptr);
    const auto coordinator = std::dynamic_pointer_cast<ExpressionWritebackCoordinator>(
        hub.services().pipeline->makeExpressionWritebackCoordinator(hub, nullptr));
    ASSERT_NE(coordinator, nullptr);
    EXPECT_NE(coordinator->dependencies().writer, nullptr);
    EXPECT_NE(coordinator->dependencies().focusObserver, nullptr);
    EXPECT_EQ(coordinator->dependencies().effectLedger, hub.expressionWritebackEffectLedger());
}

// The notes a vault holds, wherever in it.
QStringList notesIn(const QString& vault)
{
    QStringList notes;
    QDirIterator it(vault, { QStringLiteral("*.md") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        notes.append(it.next());
    return notes;
}

// The session's vault over `folder`, as the one connector the hub lists.
VoiceWorkflowConnectorConfig vaultConnector(const QString& folder)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = session_test::connectorID;
    connector.kind = VoiceWorkflowConnectorKind::obsidianVault;
    connector.displayName = QStringLiteral("Vault");
    connector.endpointURLString = folder;
    return connector;
}

// A ready step that creates a note in the session's vault.
VoiceWorkflowPlanStep vaultNoteStep(const QString& id, int index)
{
    VoiceWorkflowPlanStep step = session_test::readyStep(id, index);
    step.kind = QStringLiteral("create_note");
    step.target = { session_test::serverID, QStringLiteral("Vault"), QStringLiteral("obsidian.create_note"), QStringLiteral("Obsidian") };
    return step;
}

// Ready note steps, one for each id, each with a title and a text of its own.
QList<VoiceWorkflowPlanStep> vaultNoteSteps(std::initializer_list<const char*> ids)
{
    QList<VoiceWorkflowPlanStep> steps;
    for (const QString id : ids) {
        VoiceWorkflowPlanStep step = vaultNoteStep(id, int(steps.size()));
        step.arguments.insert(QStringLiteral("title"), QStringLiteral("Note ") + id);
        step.arguments.insert(QStringLiteral("content"), QStringLiteral("Text of ") + id);
        steps.append(step);
    }
    return steps;
}

// The program's workflow runs: the coordinator the hub's features reach through the workflow
// service is the program's, over the service's run store, and its steps go through the hub's own
// connector executor into a real vault, once each.
TEST(VenkalAppOwnProcess, AWorkflowRunWritesEachStepOnceThroughTheHubsConnectorExecutor)
{
    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    VenkalApp app(instance, {});
    AppState& hub = app.appState();
    auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(hub.services().voiceWorkflows.get());
    ASSERT_NE(workflows, nullptr);
    VoiceWorkflowExecutionCoordinator& coordinator = app.workflowRuns().coordinator();
    EXPECT_EQ(workflows->executionCoordinator(), &coordinator);
    EXPECT_EQ(coordinator.host().runStore, &workflows->runStore());
    EXPECT_EQ(coordinator.host().panels, &hub.panels());
    EXPECT_EQ(coordinator.host().preferenceStore, &workflows->intentPreferenceStore());
    EXPECT_EQ(coordinator.host().debugTimeline, &app.workflowRuns().debugTimeline());

    QTemporaryDir vault;
    ASSERT_TRUE(vault.isValid());
    const VoiceWorkflowConnectorConfig connector = vaultConnector(vault.path());
    hub.panels().setVoiceWorkflowConnectors({ connector });
    const QList<VoiceWorkflowPlanStep> steps = vaultNoteSteps({ "a", "b" });
    const VoiceWorkflowExecutionSession session = session_test::legacySession(steps);
    coordinator.storeSession(session);
    testing::resultOf(coordinator.advanceVoiceWorkflowExecutionSession(session.runID));

    EXPECT_EQ(notesIn(vault.path()).size(), 2) << notesIn(vault.path()).join('\n').toStdString();
    for (const QString id : { "a", "b" }) {
        const auto entry = workflows->runStore().stepLedgerEntry(session.runID, id);
        ASSERT_TRUE(entry) << id.toStdString();
        EXPECT_EQ(entry->status, VoiceWorkflowPlanStepLedgerStatus::dispatched) << id.toStdString();
        EXPECT_EQ(entry->effectTerminal, VoiceCommandEffectTerminal::created) << id.toStdString();
        EXPECT_EQ(entry->connectorID, connector.id) << id.toStdString();
    }
    EXPECT_FALSE(coordinator.pendingSession());
    EXPECT_TRUE(hub.panels().voiceWorkflowWritePhase().isIdle());
    // Entered again, a finished run writes nothing more.
    coordinator.storeSession(session);
    testing::resultOf(coordinator.advanceVoiceWorkflowExecutionSession(session.runID));
    EXPECT_EQ(notesIn(vault.path()).size(), 2);
}

// The program's questions: a run whose step lacks its title asks in the process's clarification
// panel, the typed answer goes back through the program's flows, and the run goes on to write
// the step with it, once, through the hub's connector executor.
TEST(VenkalAppOwnProcess, ARunsFieldQuestionIsAskedInTheClarificationPanelAndTheAnswerWritesTheStep)
{
    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    VenkalApp app(instance, {});
    AppState& hub = app.appState();
    auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(hub.services().voiceWorkflows.get());
    ASSERT_NE(workflows, nullptr);
    VoiceWorkflowClarificationHUDController* panel = workflows->clarificationHUD();
    ASSERT_NE(panel, nullptr);
    VoiceWorkflowExecutionCoordinator& coordinator = app.workflowRuns().coordinator();
    EXPECT_TRUE(coordinator.host().renderFieldClarification);
    EXPECT_TRUE(coordinator.host().renderPlanConfirmation);
    EXPECT_TRUE(coordinator.host().renderCandidateSelection);
    EXPECT_TRUE(coordinator.host().presentRemainingAttention);

    QTemporaryDir vault;
    ASSERT_TRUE(vault.isValid());
    const VoiceWorkflowConnectorConfig connector = vaultConnector(vault.path());
    hub.panels().setVoiceWorkflowConnectors({ connector });
    VoiceWorkflowPlanStep step = vaultNoteStep(QStringLiteral("a"), 0);
    step.arguments.insert(QStringLiteral("content"), QStringLiteral("Milk, eggs"));
    step.fields = step.arguments;
    step.status = VoiceWorkflowPlanStepStatus::needsClarification;
    step.needsClarification = true;
    step.isDispatchable = false;
    step.decision = VoiceWorkflowStepDecision::clarifyField;
    step.unresolvedFields = { QStringLiteral("title") };
    VoiceWorkflowFieldClarification question;
    question.kind = QStringLiteral("field_input");
    question.field = QStringLiteral("title");
    question.prompt = QStringLiteral("What should the note be called?");
    question.valueFormat = QStringLiteral("text");
    step.clarification = question;
    const VoiceWorkflowExecutionSession session = session_test::legacySession({ step });
    coordinator.storeSession(session);
    testing::resultOf(coordinator.advanceVoiceWorkflowExecutionSession(session.runID));

    ASSERT_TRUE(hub.panels().pendingVoiceWorkflowFieldClarification());
    ASSERT_TRUE(panel->currentPresentation());
    EXPECT_EQ(panel->currentPresentation()->question, question.prompt);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(notesIn(vault.path()).isEmpty()) << "nothing is written before the answer";

    // Typed and submitted twice, as a double Return would: one answer, one write.
    const VoiceWorkflowClarificationHUDPresentation shown = *panel->currentPresentation();
    shown.onTextChange(QStringLiteral("Groceries"));
    shown.onSubmit();
    shown.onSubmit();
    ASSERT_TRUE(testing::waitUntil([&] { return !notesIn(vault.path()).isEmpty() && !coordinator.pendingSession(); },
        "the answered step to be written"));
    const QStringList notes = notesIn(vault.path());
    ASSERT_EQ(notes.size(), 1) << notes.join('\n').toStdString();
    EXPECT_TRUE(notes.first().contains(QStringLiteral("Groceries"))) << notes.first().toStdString();
    EXPECT_FALSE(hub.panels().pendingVoiceWorkflowFieldClarification());
    EXPECT_FALSE(panel->isVisible());
    const auto entry = workflows->runStore().stepLedgerEntry(session.runID, QStringLiteral("a"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->status, VoiceWorkflowPlanStepLedgerStatus::dispatched);
}

// What waits for the person in the program's panels holds a kept take in the line (it would
// take the screen from them) until the panel is done: a run's question, a Smart Actions draft,
// the professional assistant's panel, a smart reply.
TEST(VenkalAppOwnProcess, AKeptTakeInTheLineWaitsForEachPanelThatWaitsForThePerson)
{
    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    VenkalApp app(instance, {});
    AppState& hub = app.appState();
    auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(hub.services().voiceWorkflows.get());
    auto* smartActions = dynamic_cast<SmartActionsPanelService*>(hub.services().panels.get());
    ASSERT_NE(workflows, nullptr);
    ASSERT_NE(smartActions, nullptr);
    VoiceWorkflowClarificationHUDController* question = workflows->clarificationHUD();
    ASSERT_NE(question, nullptr);
    hub.statusHUD().hide(StatusHUDController::DismissReason::manual);
    hub.voiceInsertFallbackHUD().hide();

    struct Case {
        const char* name;
        std::function<void()> show;
        std::function<void()> done;
    };
    const Case cases[] = {
        { "a run's question",
            [&] {
                VoiceWorkflowClarificationHUDPresentation asked;
                asked.question = QStringLiteral("What should the note be called?");
                asked.cancelTitle = QStringLiteral("Cancel");
                asked.continueTitle = QStringLiteral("Continue");
                asked.lifecycleID = QStringLiteral("question");
                question->show(asked);
            },
            [&] { question->hide(); } },
        { "a Smart Actions draft",
            [&] {
                SmartTranslateHUDPresentation draft;
                draft.messageText = QStringLiteral("text");
                smartActions->smartTranslateHUD().show(draft);
            },
            [&] { smartActions->smartTranslateHUD().hide(); } },
        { "the professional assistant's result",
            [&] {
                SmartTranslateHUDPresentation result;
                result.mode = SmartTranslateHUDPresentation::Mode::result;
                result.translatedText = QStringLiteral("done");
                smartActions->professionalAssistantHUD().show(result);
            },
            [&] { smartActions->professionalAssistantHUD().hide(); } },
        { "a smart reply",
            [&] { smartActions->smartReplyHUD().show(SmartReplyHUDPresentation {}); },
            [&] { smartActions->smartReplyHUD().hide(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool sent = false;
        QObject line;
        whenHubVoiceIsIdle(hub, &line, [&] { sent = true; });
        ASSERT_TRUE(sent) << "the line is held with nothing on the screen";

        c.show();
        sent = false;
        whenHubVoiceIsIdle(hub, &line, [&] { sent = true; });
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        EXPECT_FALSE(sent) << "sent over the panel";

        c.done();
        EXPECT_TRUE(testing::waitUntil([&] { return sent; }, "the take sent once the panel is done"));
    }
}

// The status panel's questions in the program: a plan that must be confirmed waits there, Return
// pressed in the main window passes it by, and Return in the status panel's own window runs it.
TEST(VenkalAppOwnProcess, APlanConfirmationTakesReturnOnlyFromTheStatusPanelsWindow)
{
    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    VenkalApp app(instance, {});
    AppState& hub = app.appState();
    VoiceWorkflowExecutionCoordinator& coordinator = app.workflowRuns().coordinator();

    QTemporaryDir vault;
    ASSERT_TRUE(vault.isValid());
    const VoiceWorkflowConnectorConfig connector = vaultConnector(vault.path());
    hub.panels().setVoiceWorkflowConnectors({ connector });
    VoiceWorkflowPlanStep step = vaultNoteStep(QStringLiteral("a"), 0);
    step.arguments.insert(QStringLiteral("title"), QStringLiteral("Reading list"));
    step.arguments.insert(QStringLiteral("content"), QStringLiteral("Two books"));
    VoiceWorkflowExecutionSession session = session_test::legacySession({ step });
    session.requiresFullPlanConfirmation = true;
    coordinator.storeSession(session);
    testing::resultOf(coordinator.advanceVoiceWorkflowExecutionSession(session.runID));
    ASSERT_TRUE(hub.panels().pendingVoiceWorkflowPlanConfirmation());
    ASSERT_TRUE(hub.panels().voiceWorkflowSelectionKeyMonitor());

    auto* statusPanel = dynamic_cast<StatusHUDPanel*>(hub.statusHUD().panelHost());
    ASSERT_TRUE(statusPanel && statusPanel->panel());
    QWidget* mainWindow = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(VenkalApp::kMainWindowIdentifier))
            mainWindow = widget;
    }
    ASSERT_TRUE(mainWindow);
    QKeyEvent elsewhere(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(mainWindow, &elsewhere);
    QCoreApplication::processEvents();
    EXPECT_TRUE(hub.panels().pendingVoiceWorkflowPlanConfirmation()) << "the main window's Return is its own";
    EXPECT_TRUE(notesIn(vault.path()).isEmpty());

    QKeyEvent confirm(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(statusPanel->panel(), &confirm);
    ASSERT_TRUE(testing::waitUntil([&] { return notesIn(vault.path()).size() == 1 && !coordinator.pendingSession(); },
        "the confirmed plan to be written"));
    EXPECT_FALSE(hub.panels().pendingVoiceWorkflowPlanConfirmation());
    EXPECT_FALSE(hub.panels().voiceWorkflowSelectionKeyMonitor()) << "the keys are let go with the question";
}

// The destination chooser in the program: the app chosen with Return in the status panel is
// learned into the hub's preferences, and the run writes its step there.
TEST(VenkalAppOwnProcess, AChosenDestinationIsLearnedAndWrittenTo)
{
    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    VenkalApp app(instance, {});
    AppState& hub = app.appState();
    VoiceWorkflowExecutionCoordinator& coordinator = app.workflowRuns().coordinator();

    QTemporaryDir personal;
    QTemporaryDir work;
    ASSERT_TRUE(personal.isValid() && work.isValid());
    QList<VoiceWorkflowConnectorConfig> connectors;
    QList<VoiceWorkflowCandidate> candidates;
    for (const QTemporaryDir* vault : { &personal, &work }) {
        VoiceWorkflowConnectorConfig connector;
        connector.id = QUuid::createUuid();
        connector.kind = VoiceWorkflowConnectorKind::obsidianVault;
        connector.displayName = vault == &personal ? QStringLiteral("Personal") : QStringLiteral("Work");
        connector.endpointURLString = vault->path();
        connectors.append(connector);
        VoiceWorkflowCandidate candidate;
        candidate.serverID = connector.id.toString(QUuid::WithoutBraces);
        candidate.serverName = connector.displayName;
        candidate.toolName = QStringLiteral("obsidian.create_note");
        candidate.displayName = connector.displayName + QStringLiteral(" notes");
        candidate.safetyPolicy = VoiceWorkflowActionSafetyPolicy::personalCapture;
        candidates.append(candidate);
    }
    hub.panels().setVoiceWorkflowConnectors(connectors);
    VoiceWorkflowPlanStep step = session_test::readyStep(QStringLiteral("s"), 0);
    step.kind = QStringLiteral("create_note");
    step.requiresConfirmation = true;
    step.confirmationReasons = { QStringLiteral("ambiguous_destination") };
    step.routeCandidates = candidates;
    step.destinationBinding.reset();
    step.target = {};
    step.arguments.insert(QStringLiteral("title"), QStringLiteral("Standup"));
    step.arguments.insert(QStringLiteral("content"), QStringLiteral("Notes of the standup"));
    const VoiceWorkflowExecutionSession session = session_test::legacySession({ step });
    coordinator.storeSession(session);
    app.workflowClarification().flows().statusPanel().presentVoiceWorkflowCandidateSelection(session.runID,
        session.response.classificationResponse(step), candidates, session.startedAt, std::nullopt, session.response,
        step.id);
    ASSERT_TRUE(hub.panels().pendingVoiceWorkflowSelection());

    auto* statusPanel = dynamic_cast<StatusHUDPanel*>(hub.statusHUD().panelHost());
    ASSERT_TRUE(statusPanel && statusPanel->panel());
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(statusPanel->panel(), &down);
    QKeyEvent confirm(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(statusPanel->panel(), &confirm);
    ASSERT_TRUE(testing::waitUntil([&] { return notesIn(work.path()).size() == 1 && !coordinator.pendingSession(); },
        "the chosen vault to be written"));
    EXPECT_TRUE(notesIn(personal.path()).isEmpty());
    EXPECT_FALSE(hub.panels().pendingVoiceWorkflowSelection());
    bool learned = false;
    for (const MCPIntentPreference& preference : hub.panels().voiceWorkflowIntentPreferences())
        learned = learned || (preference.mcpServerID == candidates.at(1).serverID && preference.toolName == candidates.at(1).toolName);
    EXPECT_TRUE(learned) << "the hub shows the learned route";
}

// What the program's runs take of the hub besides the writer: the process's one effect ledger,
// the error center a failed retry is recorded in, the retry offer an error presenter hands on,
// and the account change that ends the pending run. A partly written plan is offered through the
// hub's error presenter, fails once while its connector is gone and then writes the rest into
// the vault as the tracked processing task.
TEST(VenkalAppOwnProcess, AWorkflowRetryRunsThroughTheHubsErrorPresenterErrorCenterAndAccountChange)
{
    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    VenkalApp app(instance, {});
    AppState& hub = app.appState();
    auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(hub.services().voiceWorkflows.get());
    ASSERT_NE(workflows, nullptr);
    VoiceWorkflowExecutionCoordinator& coordinator = app.workflowRuns().coordinator();
    EXPECT_EQ(coordinator.host().effectLedger, hub.voiceCommandEffectLedger());
    ASSERT_TRUE(coordinator.host().effectEnvironment);
    qputenv("VENKAL_INTERNAL_TEST_MODE", "0");
    EXPECT_EQ(coordinator.host().effectEnvironment(), QStringLiteral("live"));
    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    EXPECT_EQ(coordinator.host().effectEnvironment(), QStringLiteral("test"));
    qunsetenv("VENKAL_INTERNAL_TEST_MODE");
    EXPECT_TRUE(coordinator.host().idToken && coordinator.host().resolvePlan && coordinator.host().recordIntentPreference);

    QTemporaryDir vault;
    ASSERT_TRUE(vault.isValid());
    const VoiceWorkflowConnectorConfig connector = vaultConnector(vault.path());
    hub.panels().setVoiceWorkflowConnectors({ connector });
    const QList<VoiceWorkflowPlanStep> steps = vaultNoteSteps({ "a", "b", "c" });
    const VoiceWorkflowExecutionSession session = session_test::legacySession(steps);
    VoiceWorkflowRunStore::StepRecord written;
    written.runID = session.runID;
    written.stepID = QStringLiteral("a");
    written.stepIndex = 0;
    written.status = VoiceWorkflowPlanStepLedgerStatus::dispatched;
    written.at = hub.currentTime();
    workflows->runStore().recordStepStatus(written);

    VoiceWorkflowPlanRetryError retry;
    retry.underlying = std::make_shared<const CaughtError>(
        CaughtError(VoiceWorkflowClientError { VoiceWorkflowClientError::Case::connectorUnavailable }));
    retry.runID = session.runID;
    retry.response = std::make_shared<const VoiceWorkflowPlanResponse>(session.response);
    retry.steps = std::make_shared<const QList<VoiceWorkflowPlanStep>>(session.response.workflow.steps);
    retry.attentionSteps = std::make_shared<const QList<VoiceWorkflowPlanStep>>();
    retry.startedAt = session.startedAt;
    const qsizetype errorsBefore = hub.errorCenter().appErrorLogEntries().size();
    hub.presentErrorHUD(QStringLiteral("Write failed"), QStringLiteral("Connect it."), QStringLiteral("voice_workflow"),
        CaughtError(retry), {});
    ASSERT_TRUE(hub.panels().pendingVoiceWorkflowPlanRetry()) << "the error presenter hands the offer on";
    const auto offer = [&hub] { return *hub.statusHUD().currentPresentation(); };
    ASSERT_TRUE(hub.statusHUD().currentPresentation());
    EXPECT_EQ(offer().lifecycleID,
        QStringLiteral("voice_workflow_plan_retry_") + session.runID.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(hub.errorCenter().appErrorLogEntries().size(), errorsBefore + 1);

    // The connector is gone: the retry fails before a write, is recorded and offered again.
    hub.panels().setVoiceWorkflowConnectors({});
    ASSERT_EQ(offer().actions.size(), 2);
    offer().actions.last().handler();
    ASSERT_TRUE(testing::waitUntil([&] { return hub.errorCenter().appErrorLogEntries().size() == errorsBefore + 2; },
        "the failed retry in the error center"));
    ASSERT_TRUE(testing::waitUntil([&] { return !hub.recording().voiceProcessingTaskID(); }, "the retry's task ends"));
    ASSERT_TRUE(hub.panels().pendingVoiceWorkflowPlanRetry()) << "offered again";
    EXPECT_TRUE(notesIn(vault.path()).isEmpty());

    // Back: the retry writes only the two steps not written before.
    hub.panels().setVoiceWorkflowConnectors({ connector });
    ASSERT_TRUE(hub.statusHUD().currentPresentation());
    ASSERT_EQ(offer().actions.size(), 2);
    offer().actions.last().handler();
    const auto lastError = [&hub] {
        const auto& entries = hub.errorCenter().appErrorLogEntries();
        return entries.isEmpty() ? std::string() : (entries.first().title + QStringLiteral(": ") + entries.first().detail).toStdString();
    };
    ASSERT_TRUE(testing::waitUntil([&] { return notesIn(vault.path()).size() == 2; }, "the two notes")) << lastError();
    ASSERT_TRUE(testing::waitUntil([&] { return !hub.recording().voiceProcessingTaskID(); }, "the retry's task ends"));
    for (const QString id : { "b", "c" }) {
        const auto entry = workflows->runStore().stepLedgerEntry(session.runID, id);
        ASSERT_TRUE(entry) << id.toStdString();
        EXPECT_EQ(entry->status, VoiceWorkflowPlanStepLedgerStatus::dispatched) << id.toStdString();
    }
    EXPECT_FALSE(hub.panels().pendingVoiceWorkflowPlanRetry());

    // The account changes while a run waits: the hub's workflow service ends it.
    const VoiceWorkflowExecutionSession waiting = session_test::legacySession({ session_test::readyStep("z", 0) });
    coordinator.storeSession(waiting);
    ASSERT_TRUE(coordinator.pendingSession());
    hub.services().voiceWorkflows->invalidatePendingVoiceWorkflowForSessionChange();
    EXPECT_FALSE(coordinator.pendingSession());
}

// The runs' debug timeline goes into the hub's own diagnostics document and the log file, and
// only in internal test mode, which it asks at every call.
TEST(VenkalAppOwnProcess, TheWorkflowTimelineRecordsIntoTheHubOnlyInInternalTestMode)
{
    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    VenkalApp app(instance, {});
    AppState& hub = app.appState();
    VoiceWorkflowDebugTimeline& timeline = app.workflowRuns().debugTimeline();
    const QString document = QString::fromLatin1(VoiceWorkflowDebugTimeline::timelineDocument);
    const QUuid runID = QUuid::createUuid();

    qputenv("VENKAL_INTERNAL_TEST_MODE", "0");
    timeline.recordEvent(runID, QStringLiteral("marker_event_off"), std::nullopt);
    EXPECT_TRUE(hub.userData().diagnosticsDocuments().value(document).isEmpty());

    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    timeline.recordEvent(runID, QStringLiteral("marker_event_on"), std::nullopt);
    qunsetenv("VENKAL_INTERNAL_TEST_MODE");
    const QList<QVariantMap> entries = hub.userData().diagnosticsDocuments().value(document);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().value(QStringLiteral("event")).toString(), QStringLiteral("marker_event_on"));
    EXPECT_EQ(entries.first().value(QStringLiteral("run_id")).toString(), runID.toString(QUuid::WithoutBraces).toUpper());
    QFile log(VoiceWorkflowDebugTimeline::defaultLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QByteArray written = log.readAll();
    EXPECT_TRUE(written.contains("marker_event_on"));
    EXPECT_FALSE(written.contains("marker_event_off"));
}

}  // namespace
}  // namespace venkal
