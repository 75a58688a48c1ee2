// A picked file as the draft's source: loading, refusals, the upload panel and its lifetime.

#include "tests/smart-actions/flow/smart_actions_flow_fixture.h"

#include "app/shell/runtime_status_model.h"
#include "dictation/writeback/interaction_anchor_monitors.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace venkal::testing {
namespace {

class SmartActionsFlowFilesTest : public SmartActionsFlowFixture {
protected:
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    QTemporaryDir files;
};

TEST_F(SmartActionsFlowFilesTest, APickedFileBecomesTheDraftsSource)
{
    open(std::nullopt);
    const QUuid agentID = draft()->agentID;
    pickedFile = file(QStringLiteral("notes.txt"), "Meeting notes for Friday.\n");
    resultOf(flow->selectSmartProcessingInputFile(agentID), "the picker and the load");
    EXPECT_EQ(pickerShows, 1);
    ASSERT_TRUE(draft());
    EXPECT_EQ(draft()->sourceText, QStringLiteral("Meeting notes for Friday."));
    EXPECT_EQ(draft()->textSource, AgentDraftTextSource::manual);
    EXPECT_EQ(draft()->sourceKind, ContentActionSourceKind::textFile);
    EXPECT_EQ(draft()->attachmentLabel, QStringLiteral("notes.txt"));
    EXPECT_EQ(status(), QStringLiteral("File content prepared on this computer."));
    EXPECT_FALSE(hub->panels().smartProcessingFileImportID());
    EXPECT_FALSE(hud().currentPresentation()) << "the upload panel is gone";
    ASSERT_TRUE(shown());
    EXPECT_TRUE(shown()->isMessagePreviewReadOnly) << "a loaded file is shown, not edited";
    EXPECT_TRUE(hotkeys->transientIdentifier(36, 0));

    // Submitting a file shows the upload panel, without an import, before the run.
    resultOf(flow->submitSelectedContentAction(smartActionsAgent()), "the submission");
    ASSERT_TRUE(runFinished());
    EXPECT_EQ(function.requests().size(), 1);
    EXPECT_EQ(function.requests().first().value("text").toString(), QStringLiteral("Meeting notes for Friday."));
}

TEST_F(SmartActionsFlowFilesTest, ARefusedFileWarnsAndKeepsTheSource)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        { "too.txt", QByteArray(int(ContentActionSourceProcessor::maximumFileBytes) + 1, 'a'),
            QStringLiteral("Files must be 5MB or smaller.") },
        { "binary.txt", QByteArray("a\0b", 3), QStringLiteral("This file is not readable plain text.") },
        { "archive.zip", QByteArray("PK\x03\x04") + QByteArray(40, '\x02'),
            QStringLiteral("Only PDF, TXT, Markdown, and image files are supported.") },
    };
    for (const Case& c : cases) {
        open(std::nullopt);
        flow->updateSmartTranslateText(QStringLiteral("kept"), draft()->agentID);
        resultOf(flow->loadSmartProcessingInputFile(file(QString::fromLatin1(c.name), c.bytes), draft()->agentID), c.name);
        ASSERT_TRUE(draft()) << c.name;
        EXPECT_EQ(draft()->sourceText, QStringLiteral("kept")) << c.name;
        EXPECT_EQ(draft()->warningMessage, c.message) << c.name;
        EXPECT_EQ(status(), c.message) << c.name;
        EXPECT_TRUE(shown()->isWarning) << c.name;
        EXPECT_EQ(shown()->hint, c.message) << c.name;
        EXPECT_FALSE(hub->panels().smartProcessingFileImportID()) << c.name;
        flow->dismissSmartTranslateDraft(false);
    }
}

TEST_F(SmartActionsFlowFilesTest, ClosingTheUploadPanelCancelsTheImportAndKeepsTheDraft)
{
    holdsFileReads = true;
    open(std::nullopt);
    const QUuid agentID = draft()->agentID;
    QCoro::Task<void> loading = flow->loadSmartProcessingInputFile(file(QStringLiteral("slow.txt"), "Late text"), agentID);
    ASSERT_TRUE(hud().currentPresentation());
    EXPECT_EQ(hud().currentPresentation()->detail, QStringLiteral("Reading slow.txt on this computer."));
    ASSERT_TRUE(hub->panels().smartProcessingFileImportID());
    EXPECT_EQ(hud().currentPresentation()->lifecycleID,
        QStringLiteral("content-import:") + hub->panels().smartProcessingFileImportID()->toString(QUuid::WithoutBraces).toUpper());

    hud().hide(StatusHUDController::DismissReason::manual);
    EXPECT_FALSE(hub->panels().smartProcessingFileImportID()) << "the dismissal cancels the import";
    if (auto wakeup = fileReadWakeup.lock())
        wakeup->resolve(true);
    resultOf(std::move(loading), "the dropped load");
    ASSERT_TRUE(draft());
    EXPECT_TRUE(draft()->sourceText.isEmpty()) << "the late result is dropped";
    EXPECT_FALSE(draft()->attachmentLabel);
}

TEST_F(SmartActionsFlowFilesTest, TheUploadPanelsCancelClosesTheDraft)
{
    holdsFileReads = true;
    open(std::nullopt);
    QCoro::Task<void> loading
        = flow->loadSmartProcessingInputFile(file(QStringLiteral("slow.txt"), "Late text"), draft()->agentID);
    ASSERT_TRUE(hud().currentPresentation() && hud().currentPresentation()->onCancel);
    hud().currentPresentation()->onCancel();
    EXPECT_FALSE(draft());
    if (auto wakeup = fileReadWakeup.lock())
        wakeup->resolve(true);
    resultOf(std::move(loading), "the cancelled load");
    EXPECT_FALSE(draft());
}

TEST_F(SmartActionsFlowFilesTest, APickerAlreadyOpenOrACancelledPickerChangesNothing)
{
    open(std::nullopt);
    const QUuid agentID = draft()->agentID;
    hub->panels().setIsSmartProcessingFilePickerPresented(true);
    resultOf(flow->selectSmartProcessingInputFile(agentID), "the refused picker");
    EXPECT_EQ(pickerShows, 0);
    hub->panels().setIsSmartProcessingFilePickerPresented(false);
    pickedFile.reset();
    resultOf(flow->selectSmartProcessingInputFile(agentID), "the cancelled picker");
    EXPECT_EQ(pickerShows, 1);
    ASSERT_TRUE(draft());
    EXPECT_FALSE(hub->panels().isSmartProcessingFilePickerPresented());
    EXPECT_TRUE(panel.displayedPresentation()) << "the panel comes back";
}

class SmartActionsFlowPickerFocusTest : public SmartActionsFlowFilesTest {
protected:
    void SetUp() override
    {
        desktopSession = std::make_shared<ScriptedDesktopSession>();
        SmartActionsFlowFilesTest::SetUp();
    }
};

// The dialog takes the keyboard: afterwards the application the user was in gets it back,
// chosen file or not; Venkal itself in front is left alone.
TEST_F(SmartActionsFlowPickerFocusTest, TheApplicationInFrontBeforeTheDialogIsActivatedAgain)
{
    const RunningApplication editor { .processIdentifier = 4242, .bundleIdentifier = QStringLiteral("org.example.editor") };
    open(std::nullopt);
    const QUuid agentID = draft()->agentID;
    desktopSession->setFrontmostApplication(editor);
    pickedFile.reset();
    resultOf(flow->selectSmartProcessingInputFile(agentID), "the cancelled picker");
    ASSERT_EQ(desktopSession->activations().size(), 1);
    EXPECT_EQ(desktopSession->activations().first(), editor);

    pickedFile = file(QStringLiteral("notes.txt"), "Notes.\n");
    desktopSession->setRefusesActivation(true);
    resultOf(flow->selectSmartProcessingInputFile(agentID), "the picker and the load");
    EXPECT_EQ(desktopSession->activations().size(), 2);
    ASSERT_TRUE(draft());
    EXPECT_EQ(draft()->sourceText, QStringLiteral("Notes.")) << "a refused activation does not stop the load";

    desktopSession->setFrontmostApplication(RunningApplication { .processIdentifier = QCoreApplication::applicationPid() });
    resultOf(flow->selectSmartProcessingInputFile(agentID), "the picker over Venkal itself");
    EXPECT_EQ(desktopSession->activations().size(), 2);
}

// The real file dialog over a draft the user typed, with the hub's Escape monitor installed as
// the program installs it.
class SmartActionsFlowDialogEscapeTest : public SmartActionsFlowFilesTest {
protected:
    void SetUp() override
    {
        scriptsPicker = false;
        SmartActionsFlowFilesTest::SetUp();
    }
};

// A dialog of ours owns its Escape: pressed in the file dialog it closes the dialog, as Cancel
// does, and the draft behind it stays (the Escape monitor used to close the draft and leave the
// dialog open).
TEST_F(SmartActionsFlowDialogEscapeTest, EscapeInTheFileDialogClosesItAndKeepsTheDraft)
{
    InteractionAnchorMonitors::Dependencies dependencies;
    dependencies.takeEscape = [this] { return control->cancelActiveVoiceOperationViaEscape(QStringLiteral("event_monitor")); };
    InteractionAnchorMonitors monitors(std::move(dependencies));
    monitors.install();
    open(std::nullopt);
    const QUuid agentID = draft()->agentID;
    flow->updateSmartTranslateText(QStringLiteral("typed words"), agentID);
    ManualRecordingClock::settle();
    ASSERT_EQ(draft()->sourceText, QStringLiteral("typed words"));

    QCoro::Task<void> picking = flow->selectSmartProcessingInputFile(agentID);
    QPointer<QFileDialog> dialog;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible() && found->windowHandle())
                    dialog = found;
            }
            return !dialog.isNull();
        },
        "the file dialog"));
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
    const bool closed = bool(waitUntil([&] { return !dialog || !dialog->isVisible(); }, "Escape to close the dialog"));
    if (dialog && dialog->isVisible())
        dialog->reject();
    resultOf(std::move(picking), "the picker");
    EXPECT_TRUE(closed);
    ASSERT_TRUE(draft()) << "the draft behind the dialog stays";
    EXPECT_EQ(draft()->sourceText, QStringLiteral("typed words"));
    EXPECT_FALSE(hub->panels().isSmartProcessingFilePickerPresented());
}

} // namespace
} // namespace venkal::testing
