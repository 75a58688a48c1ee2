#include "dictation/pipeline/opaque_text_pasteboard_copy.h"
#include "tests/support/runner/build_tree.h"

#include "insertion/selection/pasteboard_snapshot.h"
#include "platform/linux/x11/clipboard/x11_pasteboard.h"
#include "tests/support/desktop/clipboard_owner_process.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/runner/test_wait.h"

#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace venkal {
namespace {

testing::TestDesktop* copyDesktop = nullptr;

// The helper program of this build, wherever the test program lies.
PasteboardSnapshot::ReadOperation copyTestHelperRead()
{
    return PasteboardSnapshot::helperReadOperation(venkal::testing::buildTreePath(QStringLiteral(VENKAL_CLIPBOARD_READER)));
}

// xclip in its own process, with our event loop running so that Qt can answer it.
QByteArray clipboardAsXclipReadsIt(const QStringList& extraArguments = {})
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
        QStringList { QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard") } + extraArguments);
    EXPECT_TRUE(testing::waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, "xclip reading the clipboard"));
    return xclip.readAllStandardOutput();
}

class OpaqueTextPasteboardCopyDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!testing::isXcbTestChild())
            copyDesktop = new testing::TestDesktop(testing::TestDesktop::Options { .windowManager = false, .accessibility = false });
    }
    static void TearDownTestSuite()
    {
        delete copyDesktop;
        copyDesktop = nullptr;
    }
};

// The copy over another program's clipboard, as any other X client then finds it.
TEST_F(OpaqueTextPasteboardCopyDesktopTest, AnotherClientPastesExactlyTheCopiedText)
{
    if (!testing::isXcbTestChild()) {
        ASSERT_TRUE(copyDesktop->isRunning()) << copyDesktop->errorText().toStdString();
        const QString missing = testing::TestDesktop::missingProgram({ QStringLiteral("xclip") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        testing::runCurrentTestInXcbChild(copyDesktop->environment());
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    auto pasteboard = std::make_shared<X11Pasteboard>();
    testing::ClipboardOwnerProcess owner({ QStringLiteral("--text"), QStringLiteral("user's text"), QStringLiteral("--html"),
                                             QStringLiteral("<b>user's text</b>") },
        QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
    ASSERT_TRUE(testing::waitUntil([&] { return pasteboard->changeCount() >= 1; }, "the owner change"));
    ASSERT_EQ(clipboardAsXclipReadsIt(), QByteArray("user's text"));

    const QString text = QStringLiteral("Dictated: naïve café – 你好 ✓\nsecond line");
    OpaqueTextPasteboardCopy::Options options;
    options.read = copyTestHelperRead();
    EXPECT_TRUE(testing::resultOf(OpaqueTextPasteboardCopy::copy(pasteboard, text, options)));

    EXPECT_EQ(clipboardAsXclipReadsIt(), text.toUtf8());
    const QString targets = QString::fromUtf8(clipboardAsXclipReadsIt({ QStringLiteral("-t"), QStringLiteral("TARGETS") }));
    EXPECT_TRUE(targets.contains(QStringLiteral("UTF8_STRING"))) << targets.toStdString();
    EXPECT_FALSE(targets.contains(QStringLiteral("text/html"))) << "plain text only: " << targets.toStdString();

    // Copying again over our own copy is one more change of owner, and still readable.
    EXPECT_TRUE(testing::resultOf(OpaqueTextPasteboardCopy::copy(pasteboard, QStringLiteral("second"), options)));
    EXPECT_EQ(clipboardAsXclipReadsIt(), QByteArray("second"));
}

} // namespace
} // namespace venkal
