// The Smart Actions flow's file picker on a real X server with openbox: the dialog is Qt's
// own, non-modal, and a file name typed into it becomes the draft's source. The flow runs on xcb in
// a child of the test program; the parent owns the desktop.

#include "tests/smart-actions/flow/smart_actions_flow_fixture.h"

#include "tests/support/desktop/selection_desktop_readers.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

namespace venkal::testing {
namespace {

TestDesktop* smartActionsFlowDesktop = nullptr;

class SmartActionsFlowDesktop : public SmartActionsFlowFixture {
protected:
    static void SetUpTestSuite()
    {
        if (!isXcbTestChild())
            smartActionsFlowDesktop = new TestDesktop(TestDesktop::Options { .windowManager = true, .accessibility = false });
    }
    static void TearDownTestSuite()
    {
        delete smartActionsFlowDesktop;
        smartActionsFlowDesktop = nullptr;
    }
    void SetUp() override
    {
        scriptsPicker = false;
        SmartActionsFlowFixture::SetUp();
    }
};

QFileDialog* smartActionsVisibleFileDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

TEST_F(SmartActionsFlowDesktop, APathTypedIntoTheDialogBecomesTheSource)
{
    if (!isXcbTestChild()) {
        const QString missing = TestDesktop::missingProgram({ QStringLiteral("xdotool") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        ASSERT_TRUE(smartActionsFlowDesktop->isRunning()) << smartActionsFlowDesktop->errorText().toStdString();
        runCurrentTestInXcbChild(smartActionsFlowDesktop->environment());
        return;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("agenda.txt"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("Agenda for the review.\n");
    }
    open(std::nullopt);
    const QUuid agentID = draft()->agentID;
    QCoro::Task<void> picking = flow->selectSmartProcessingInputFile(agentID);
    ASSERT_TRUE(waitUntil([] { return smartActionsVisibleFileDialog() != nullptr; }, "the file dialog"));
    QFileDialog* dialog = smartActionsVisibleFileDialog();
    EXPECT_FALSE(dialog->isModal()) << "the rest of the program keeps running";
    EXPECT_TRUE(hub->panels().isSmartProcessingFilePickerPresented());
    ASSERT_TRUE(waitUntil([&] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); }, "the dialog to map"));
    // The dialog lists its folder and completes what is typed as the listing arrives: a full path
    // typed while folders along it are still being read had the listing's selection rewrite the
    // field under load. Typed in a folder already listed, the name is all the keys there are.
    dialog->setDirectory(folder.path());
    const auto listed = [&] {
        const QList<QAbstractItemView*> views = dialog->findChildren<QAbstractItemView*>(QStringLiteral("listView"));
        return !views.isEmpty() && views.first()->model()->rowCount(views.first()->rootIndex()) > 0;
    };
    ASSERT_TRUE(waitUntil(listed, "the dialog to list the folder"));
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == dialog; }, "the dialog to take the keyboard"));
    auto* nameField = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(nameField && dialog->isAncestorOf(nameField)) << "the file name field has the keyboard";
    QProcess typing;
    typing.start(QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), QFileInfo(path).fileName() });
    ASSERT_TRUE(waitUntil([&] { return typing.state() == QProcess::NotRunning; }, "the name to be typed"));
    ASSERT_TRUE(waitUntil([&] { return nameField->text() == QFileInfo(path).fileName(); }, "the typed name in the field"))
        << nameField->text().toStdString();
    QProcess confirming;
    confirming.start(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Return") });
    ASSERT_TRUE(waitUntil([&] { return confirming.state() == QProcess::NotRunning; }, "Return"));
    resultOf(std::move(picking), "the pick and the load");
    ASSERT_TRUE(draft());
    EXPECT_EQ(draft()->sourceText, QStringLiteral("Agenda for the review."));
    EXPECT_EQ(draft()->attachmentLabel, QStringLiteral("agenda.txt"));
    EXPECT_FALSE(hub->panels().isSmartProcessingFilePickerPresented());
}

constexpr char kSmartActionsDesktopTargetVariable[] = "VENKAL_SMART_ACTIONS_DESKTOP_TARGET_PID";

// The CLIPBOARD as another client of the display reads it; none when xclip found nothing.
std::optional<QString> smartActionsXclipClipboard()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") });
    // This process owns the selection: the event loop must run to serve it.
    if (!waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, "xclip to read the clipboard"))
        return std::nullopt;
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

// The selection of an application on the accessibility bus is read through the selection
// reader, translated at the test backend, and the copied result is what another client reads
// from the CLIPBOARD; the source application keeps the keyboard throughout.
TEST_F(SmartActionsFlowDesktop, ASelectionReadFromTheDesktopIsTranslatedAndItsCopyReachesTheClipboard)
{
    if (!isXcbTestChild()) {
        const QString missing = TestDesktop::missingProgram({ QStringLiteral("xclip") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        TestDesktop desktop(TestDesktop::Options { .windowManager = true, .accessibility = true });
        ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
        TargetApp target(desktop);
        ASSERT_TRUE(target.start()) << target.errorText().toStdString();
        ASSERT_TRUE(desktop.activateWindow(target.windowId()).succeeded());
        ASSERT_TRUE(target.setText(QStringLiteral("singleLine"), QStringLiteral("Bonjour tout le monde")));
        ASSERT_TRUE(target.focus(QStringLiteral("singleLine")));
        ASSERT_TRUE(target.command({ { "command", "select" }, { "field", "singleLine" }, { "start", 0 }, { "length", 21 } }));
        QProcessEnvironment environment = desktop.environment();
        environment.insert(QString::fromLatin1(kSmartActionsDesktopTargetVariable), QString::number(target.pid()));
        runCurrentTestInXcbChild(environment);
        return;
    }
    const std::int64_t targetPid = qEnvironmentVariableIntValue(kSmartActionsDesktopTargetVariable);
    ASSERT_TRUE(waitUntil([&] { return xcbFocusedProcessID() == std::optional<std::int64_t>(targetPid); }, "the target in front"));
    // The hub of this test is made again over the desktop's readers and clipboard.
    const DesktopSelectionReaders readers = selectionDesktopReaders();
    auto pasteboard = std::make_shared<X11Pasteboard>();
    hub.reset();
    trusted = true;
    scriptsCopy = false;
    prepareEnvironment = [&](AppState::Environment& environment) {
        environment.selectedTextReader = readers.selectedText;
        environment.pasteboard = pasteboard;
    };
    SmartActionsFlowFixture::SetUp();

    function.content = QStringLiteral("Hello everyone");
    open(std::nullopt);
    ASSERT_TRUE(draft());
    ASSERT_TRUE(waitUntil([&] { return draft() && !draft()->isResolvingSelection; }, "the selection read"));
    EXPECT_EQ(draft()->sourceText, QStringLiteral("Bonjour tout le monde"));
    EXPECT_EQ(draft()->sourceKind, ContentActionSourceKind::selectedText);

    resultOf(flow->submitSelectedContentAction(smartActionsAgent()), "the submission");
    ASSERT_TRUE(runFinished());
    ASSERT_EQ(function.requests().size(), 1);
    EXPECT_EQ(function.requests().first().value("text").toString(), QStringLiteral("Bonjour tout le monde"));
    ASSERT_TRUE(hub->panels().smartTranslateResult());

    std::optional<bool> copied;
    flow->copySmartTranslateResult(QStringLiteral("Copied."), [&](bool done) { copied = done; });
    ASSERT_TRUE(waitUntil([&] { return copied.has_value(); }, "the copy"));
    EXPECT_TRUE(*copied);
    EXPECT_EQ(smartActionsXclipClipboard(), std::optional<QString>(QStringLiteral("Hello everyone")));
    EXPECT_EQ(xcbFocusedProcessID(), std::optional<std::int64_t>(targetPid)) << "the source keeps the keyboard";
}

} // namespace
} // namespace venkal::testing
