// The Smart Actions panel with the real program on its private desktop: the shortcut opens it
// over the target's selection, Return translates at the test backend, the result card's copy
// reaches the desktop's CLIPBOARD, and the target application keeps the keyboard throughout
// (the panel never takes the focus).
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"

#include <QTest>

namespace venkal::testing {
namespace {

// What the test backend's "smart_translate" answers by default.
const QString kSmartActionsE2eAnswer = QStringLiteral("Translated by the test backend.");
const QString kSmartActionsE2eSelection = QStringLiteral("Bonjour tout le monde");

class SmartActionsEndToEnd : public E2eWindowTest {
protected:
    bool pressCopy()
    {
        return waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(*venkal, QStringLiteral("Copy"))) {
                    if (tree->doAction(node, { QStringLiteral("Press") }))
                        return true;
                }
                return false;
            },
            "the result card's Copy");
    }
};

TEST_F(SmartActionsEndToEnd, ASelectionIsTranslatedAtTheBackendAndCopiedWhileTheTargetKeepsTheKeyboard)
{
    const QString started = start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    TargetApp& target = session->target();
    ASSERT_TRUE(target.setText(QStringLiteral("singleLine"), kSmartActionsE2eSelection));
    const QString focused = session->focusTarget(QStringLiteral("singleLine"));
    ASSERT_TRUE(focused.isEmpty()) << focused.toStdString();
    ASSERT_TRUE(target.command({ { "command", "select" }, { "field", "singleLine" }, { "start", 0 },
        { "length", int(kSmartActionsE2eSelection.size()) } }))
        << target.errorText().toStdString();
    InputFocusSampler focus(session->desktop().displayName(), target.windowId());

    // The built-in Smart Actions assistant's shortcut: Shift and Super held together.
    ASSERT_GE(session->pressKey(QStringLiteral("Super_L+Shift_L")), 0);
    // Return is the panel's grabbed submit key once the draft holds the selection.
    ASSERT_TRUE(waitUntil(
        [&] { return session->venkal().output().contains("smart_translate_draft_open") && session->venkal().output().contains("selection_present=true"); },
        "the Smart Actions draft over the selection"))
        << session->venkal().output().right(4000).toStdString();
    QTest::qWait(300);
    ASSERT_GE(session->pressKey(QStringLiteral("Return")), 0);
    ASSERT_TRUE(waitUntil([&] { return session->backend().output().contains("smart_translate"); }, "the request at the backend"))
        << session->backend().output().right(3000).toStdString();
    ASSERT_TRUE(pressCopy()) << session->venkal().output().right(4000).toStdString();
    std::optional<QString> clipboard;
    EXPECT_TRUE(waitUntil(
        [&] {
            clipboard = session->readClipboard();
            return clipboard == kSmartActionsE2eAnswer;
        },
        "the answer on the CLIPBOARD"))
        << (clipboard ? clipboard->toStdString() : std::string("nothing"));

    focus.stop();
    EXPECT_GT(focus.sampleCount(), 0);
    EXPECT_TRUE(focus.strays().isEmpty()) << focus.strays().join(QStringLiteral("; ")).toStdString();
    // The selection was read, not typed over: the field holds what it held.
    EXPECT_EQ(target.lastFieldState(QStringLiteral("singleLine")).value_or(QJsonObject {}).value("text").toString(),
        kSmartActionsE2eSelection);
}

} // namespace
} // namespace venkal::testing
