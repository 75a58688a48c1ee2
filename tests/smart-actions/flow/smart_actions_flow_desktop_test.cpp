// The Smart Actions flow's file picker on a real X server with openbox: the dialog is Qt's
// own, non-modal, and a path typed into it becomes the draft's source. The flow runs on xcb in
// a child of the test program; the parent owns the desktop.

#include "tests/smart-actions/flow/smart_actions_flow_fixture.h"

#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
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
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == dialog; }, "the dialog to take the keyboard"));
    QProcess typing;
    typing.start(QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), path });
    ASSERT_TRUE(waitUntil([&] { return typing.state() == QProcess::NotRunning; }, "the path to be typed"));
    QProcess confirming;
    confirming.start(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Return") });
    ASSERT_TRUE(waitUntil([&] { return confirming.state() == QProcess::NotRunning; }, "Return"));
    resultOf(std::move(picking), "the pick and the load");
    ASSERT_TRUE(draft());
    EXPECT_EQ(draft()->sourceText, QStringLiteral("Agenda for the review."));
    EXPECT_EQ(draft()->attachmentLabel, QStringLiteral("agenda.txt"));
    EXPECT_FALSE(hub->panels().isSmartProcessingFilePickerPresented());
}

} // namespace
} // namespace venkal::testing
